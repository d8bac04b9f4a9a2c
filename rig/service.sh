#!/usr/bin/env bash
# The shipped station service on a booted Debian guest: a root made with debootstrap from
# Debian's packages (systemd, udev and what the package depends on) boots under QEMU with
# systemd as its first process; there the guest installs the .deb as an administrator would,
# enables quorvane-station, plugs a USB HID gadget in through dummy_hcd and delivers signed lists
# into the inbox (rig/guest/service.sh tells the steps). Prints "pass  service" or
# "FAIL  service: reasons" and exits non-zero on a failure.
#
#   rig/service.sh [DEB]       the package, by default build/quorvane_*_amd64.deb ('make package')
#   rig/service.sh --packages  installs the Debian packages it needs on this machine, and ends
#
# RIG_WORK names the work folder (default build/rig), RIG_BUILD the build folder whose bin/
# holds quorvane-rig-device (default build), RIG_TIMEOUT bounds the guest's run in seconds
# (default 600); RIG_VERBOSE=1 shows the guest's console.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${RIG_BUILD:-$ROOT/build}
WORK=${RIG_WORK:-$ROOT/build/rig}
TIMEOUT=${RIG_TIMEOUT:-600}
SUDO=$([ "$(id -u)" = 0 ] || echo sudo)
say() { echo "rig: $*" >&2; }

. rig/kernel.sh
PACKAGES=(qemu-system-x86 cpio xz-utils debootstrap minisign kmod)
if [ "${1:-}" = --packages ]; then
  rig_packages "${PACKAGES[@]}"
  exit 0
fi
DEB=${1:-$(ls -t build/quorvane_*_amd64.deb 2>/dev/null | head -1)}
[ -n "$DEB" ] && [ -f "$DEB" ] || { say "no package: run 'make package' first"; exit 2; }
DEB=$(realpath "$DEB")
[ -x "$BUILD/bin/quorvane-rig-device" ] || { say "run 'make build' first"; exit 2; }

rig_packages "${PACKAGES[@]}"
rig_kernel

# The guest's root, made once and kept as a tarball: Debian's minimal base with systemd, udev
# and the package's dependencies. What a station without a screen never loads (the GL drivers
# Qt's packages pull in, documentation, translations, the downloaded packages) is left out to
# keep the guest small.
deps=$(dpkg-deb -f "$DEB" Depends | tr ',' '\n' | sed 's/(.*)//; s/[[:space:]]//g' | grep . |
       sort | paste -sd, -)
include=systemd,systemd-sysv,udev,kmod,$deps
SUITE=$(. /etc/os-release && echo "$VERSION_CODENAME")
# The mirror this machine's apt uses, else Debian's own; RIG_MIRROR names another.
MIRROR=${RIG_MIRROR:-$(awk '/^URIs:/ && $2 ~ /\/debian\/?$/ {print $2; exit}' \
                           /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)}
MIRROR=${MIRROR:-http://deb.debian.org/debian}
TARBALL=$WORK/dl/debian-$SUITE-root.tar
if [ ! -f "$TARBALL" ] || [ "$(cat "$TARBALL.packages" 2>/dev/null)" != "$include" ]; then
  say "making the guest's root with debootstrap ($SUITE: $include)"
  made=$WORK/debian.tmp
  rm -rf "$made"
  $SUDO debootstrap --variant=minbase --include="$include" "$SUITE" "$made" "$MIRROR" \
    > "$WORK/debootstrap.log" 2>&1 || { say "debootstrap failed: see $WORK/debootstrap.log"; exit 2; }
  $SUDO rm -rf "$made"/var/cache/apt/archives/*.deb "$made"/var/lib/apt/lists/* \
    "$made"/usr/share/doc/* "$made"/usr/share/man/* "$made"/usr/share/locale/* \
    "$made"/usr/lib/x86_64-linux-gnu/dri "$made"/usr/lib/x86_64-linux-gnu/libLLVM-* \
    "$made"/usr/lib/x86_64-linux-gnu/libz3.so.*
  $SUDO tar -C "$made" -cf "$TARBALL" .
  echo "$include" > "$TARBALL.packages"
  $SUDO rm -rf "$made"
fi

# The lists, signed with a key made for the rig: the example, and the example with its first
# barcode twice, which the station's checks refuse although its signature is good.
KEYS=$WORK/service-keys
if [ ! -f "$KEYS/rig.key" ]; then
  mkdir -p "$KEYS"
  minisign -G -W -p "$KEYS/rig.pub" -s "$KEYS/rig.key" > /dev/null
fi
LISTS=$WORK/service-lists
rm -rf "$LISTS" && mkdir -p "$LISTS"
cp examples/barcodes.txt "$LISTS/price-list.txt"
{ cat examples/barcodes.txt; sed -n 2p examples/barcodes.txt; } > "$LISTS/twice.txt"
for list in price-list twice; do
  minisign -S -s "$KEYS/rig.key" -m "$LISTS/$list.txt" -t "rig $list" > /dev/null
done
cp "$KEYS/rig.pub" "$LISTS/"

# The initramfs is the whole root: systemd starts from it (rdinit), so no disk is needed.
say "the guest's root"
GUEST=$WORK/service-root
$SUDO rm -rf "$GUEST" && mkdir -p "$GUEST"
$SUDO tar -C "$GUEST" -xf "$TARBALL"
mods=$GUEST/usr/lib/modules/$KVER/kernel/rig
$SUDO mkdir -p "$mods" "$GUEST/rig"
$SUDO cp "$WORK/kernel-$KVER/modules/"*.ko "$mods/"
$SUDO depmod -b "$GUEST" "$KVER" 2>/dev/null
$SUDO cp "$DEB" "$GUEST/rig/quorvane.deb"
$SUDO cp "$BUILD/bin/quorvane-rig-device" rig/guest/scenarios.sh rig/guest/service.sh \
  "$GUEST/rig/"
$SUDO cp -r "$LISTS" "$GUEST/rig/lists"
$SUDO cp rig/guest/rig-service.service "$GUEST/etc/systemd/system/"
$SUDO ln -sf ../rig-service.service "$GUEST/etc/systemd/system/multi-user.target.wants/"
echo guest | $SUDO tee "$GUEST/etc/hostname" > /dev/null
# The console is the verdicts' own: no login prompt on it, nothing that waits for a network.
for unit in serial-getty@ttyS0.service getty@tty1.service apt-daily.timer \
            apt-daily-upgrade.timer systemd-networkd-wait-online.service; do
  $SUDO ln -sf /dev/null "$GUEST/etc/systemd/system/$unit"
done
(cd "$GUEST" && $SUDO find . | $SUDO cpio -o -H newc --quiet | gzip -1) > "$WORK/service-initramfs.cpio.gz"
$SUDO rm -rf "$GUEST"

say "booting the Debian guest"
started=$(date +%s)
set +e
timeout -s KILL "$TIMEOUT" qemu-system-x86_64 -M pc -accel tcg -smp 1 -m 1536 -nodefaults \
  -no-user-config -nographic -serial stdio -net none -no-reboot \
  -kernel "$WORK/kernel-$KVER/vmlinux" -initrd "$WORK/service-initramfs.cpio.gz" \
  -append "console=ttyS0 rdinit=/lib/systemd/systemd loglevel=3 systemd.show_status=0 panic=-1 rig.verbose=${RIG_VERBOSE:-0}" \
  < /dev/null | tr -d '\r' > "$WORK/service.log"
set -e
took=$(($(date +%s) - started))
[ "${RIG_VERBOSE:-0}" = 1 ] && cat "$WORK/service.log" >&2
grep -E '^RIG-(OUTPUT|NOTE)' "$WORK/service.log" >&2 || true
line=$(grep -E '^RIG-RESULT service (PASS|FAIL)' "$WORK/service.log" | tail -1 || true)
if [ -z "$line" ]; then
  echo "FAIL  service: no verdict (the guest stopped before it; see $WORK/service.log)"
  exit 1
elif [[ $line == "RIG-RESULT service PASS"* ]]; then
  echo "pass  service (${line##* }; guest run ${took}s)"
else
  echo "FAIL  service: ${line#RIG-RESULT service FAIL }"
  exit 1
fi
