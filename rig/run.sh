#!/usr/bin/env bash
# The rig: runs the real quorvane-cli, linked against Debian's hidapi, in a QEMU guest where a
# USB HID gadget on dummy_hcd meets the real usbhid and hidraw. Prints one line per scenario
# and "N passed, N failed"; exits non-zero when any scenario failed or gave no verdict.
#
#   rig/run.sh [SCENARIO...]            all scenarios when none is named
#   rig/run.sh --windows [SCENARIO...]  the Windows build (build-windows/bin/quorvane-cli.exe)
#                                       under wine's HID stack, in the scenarios that apply
#
# RIG_WORK names the work folder (default build/rig), RIG_BUILD the build folder whose bin/
# holds quorvane-cli and quorvane-rig-device (default build), RIG_LEAVE_OUT scenarios to leave
# out of the default list, RIG_TIMEOUT bounds the guest's whole run in seconds (default 600);
# RIG_VERBOSE=1 shows every scenario's output.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${RIG_BUILD:-$ROOT/build}
WORK=${RIG_WORK:-$ROOT/build/rig}
WINDOWS=
[ "${1:-}" = --windows ] && { WINDOWS=1; shift; }
TIMEOUT=${RIG_TIMEOUT:-$([ -n "$WINDOWS" ] && echo 1800 || echo 600)}
SUDO=$([ "$(id -u)" = 0 ] || echo sudo)

ALL=(devices_application devices_loader devices_direct load_application load_loader load_direct
     erase verify_and_read update_sectors followed_by_port restart_without_reply keyboard_reports other_report_id
     long_reports stops_answering write_stalls unplugged two_same_serial loader_other_serial
     mouse_before_vendor mouse_keyboard_loader station_load_all station_one_unplugged
     station_watch station_watch_loader station_one_stays)
# Under wine: the scenarios of one device, in the vendor-first layout (README, "The Windows
# build on wine's HID stack", tells which are left out and why).
WINDOWS_ALL=(devices_application devices_loader devices_direct load_application load_loader
             load_direct erase verify_and_read restart_without_reply other_report_id long_reports
             stops_answering write_stalls unplugged loader_other_serial station_one_stays)
# station_load_all and station_watch pass under wine as well, at about 50 s each: they run when
# named, and the default list (and CI) leaves them out.
[ -n "$WINDOWS" ] && ALL=("${WINDOWS_ALL[@]}")
# RIG_LEAVE_OUT names scenarios the default list leaves out (CI leaves out station_one_stays,
# whose device waits a minute in vain for its loader).
if [ -n "${RIG_LEAVE_OUT:-}" ]; then
  kept=()
  for s in "${ALL[@]}"; do
    case " $RIG_LEAVE_OUT " in *" $s "*) ;; *) kept+=("$s") ;; esac
  done
  ALL=("${kept[@]}")
fi
SCENARIOS=("$@")
[ ${#SCENARIOS[@]} -gt 0 ] || SCENARIOS=("${ALL[@]}")

say() { echo "rig: $*" >&2; }

. rig/kernel.sh
# Debian's own packages: QEMU, a static busybox for the guest, cpio for its initramfs.
rig_packages qemu-system-x86 busybox-static cpio xz-utils
for tool in "$BUILD/bin/quorvane-cli" "$BUILD/bin/quorvane-rig-device"; do
  [ -x "$tool" ] || { say "$tool is missing: run 'make build' first"; exit 2; }
done
EXE=$ROOT/build-windows/bin/quorvane-cli.exe
if [ -n "$WINDOWS" ] && [ ! -f "$EXE" ]; then
  say "$EXE is missing: run 'make windows' first"
  exit 2
fi
rig_kernel

# The initramfs: busybox, the modules, /init and the scenarios, the two programs with the
# shared libraries they link (Debian's libhidapi-hidraw among them) and the GBK converter.
say "initramfs"
ROOTFS="$WORK/root"
rm -rf "$ROOTFS"
mkdir -p "$ROOTFS"/{bin,proc,sys,dev,tmp,rig,lib/modules,lib64,lib/x86_64-linux-gnu/gconv}
cp /bin/busybox "$ROOTFS/bin/"
cp "$WORK/kernel-$KVER/modules/"*.ko "$ROOTFS/lib/modules/"
cp rig/guest/init "$ROOTFS/init"
cp rig/guest/scenarios.sh "$ROOTFS/rig/"
cp "$BUILD/bin/quorvane-cli" "$BUILD/bin/quorvane-rig-device" "$ROOTFS/rig/"
cp examples/barcodes.txt "$ROOTFS/barcodes.txt"
for lib in $(ldd "$BUILD/bin/quorvane-cli" "$BUILD/bin/quorvane-rig-device" |
             awk '/=>/ {print $3} /ld-linux/ {print $1}' | sort -u); do
  case $lib in
    /lib64/*) cp -L "$lib" "$ROOTFS/lib64/" ;;
    *) cp -L "$lib" "$ROOTFS/lib/x86_64-linux-gnu/" ;;
  esac
done
GCONV=/usr/lib/x86_64-linux-gnu/gconv
cp "$GCONV/GBK.so" "$GCONV/gconv-modules" "$ROOTFS/lib/x86_64-linux-gnu/gconv/"
[ -d "$GCONV/gconv-modules.d" ] && cp -r "$GCONV/gconv-modules.d" "$ROOTFS/lib/x86_64-linux-gnu/gconv/"
chmod +x "$ROOTFS/init"
(cd "$ROOTFS" && find . | cpio -o -H newc --quiet | gzip -1) > "$WORK/initramfs.cpio.gz"

# The Windows build: wine's prefix, udev and the CLI beside its cfgmgr32 stand-in, made on the
# host and shared with the guest, which runs wine in a chroot into the host's root file system.
machine=(-accel tcg -smp 1 -m 512)
shares=()
if [ -n "$WINDOWS" ]; then
  rig/windows/setup.sh "$WORK/windows" "$EXE"
  machine=(-accel tcg,thread=multi -smp 2 -m 4G)
  share() { echo "local,path=$1,mount_tag=$2,security_model=none,multidevs=remap${3:+,$3}"; }
  shares=(-virtfs "$(share / hostroot readonly=on)" -virtfs "$(share "$ROOT" source readonly=on)"
          -virtfs "$(share "$WORK/windows" work)")
fi

# One boot for the batch. The verdicts come from the serial console, never from QEMU's status.
say "booting the guest for ${#SCENARIOS[@]} scenarios${WINDOWS:+ (the Windows build under wine)}"
list=$(IFS=,; echo "${SCENARIOS[*]}")
started=$(date +%s)
set +e
timeout -s KILL "$TIMEOUT" qemu-system-x86_64 -M pc "${machine[@]}" -nodefaults \
  -no-user-config -nographic -serial stdio -net none -no-reboot "${shares[@]}" \
  -kernel "$WORK/kernel-$KVER/vmlinux" -initrd "$WORK/initramfs.cpio.gz" \
  -append "console=ttyS0 quiet loglevel=3 panic=-1 rig.scenarios=$list rig.verbose=${RIG_VERBOSE:-0} rig.windows=${WINDOWS:-0}" \
  < /dev/null |
  tr -d '\r' > "$WORK/guest.log"
set -e
took=$(($(date +%s) - started))

grep -E '^RIG-(OUTPUT|DEVICE|NOTE)' "$WORK/guest.log" >&2 || true
passed=0
failed=0
for name in "${SCENARIOS[@]}"; do
  line=$(grep -E "^RIG-RESULT $name (PASS|FAIL)" "$WORK/guest.log" | tail -1 || true)
  if [ -z "$line" ]; then
    echo "FAIL  $name: no verdict (the guest stopped before it)"
    failed=$((failed + 1))
  elif [[ $line == "RIG-RESULT $name PASS"* ]]; then
    echo "pass  $name (${line##* })"
    passed=$((passed + 1))
  else
    echo "FAIL  $name: ${line#RIG-RESULT $name FAIL }"
    failed=$((failed + 1))
  fi
done
grep -q '^RIG-END' "$WORK/guest.log" || say "the guest did not finish its batch (see $WORK/guest.log)"
echo "$passed passed, $failed failed (guest run ${took}s)"
[ "$failed" = 0 ]
