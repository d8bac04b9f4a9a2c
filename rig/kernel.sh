# Sourced by the rig's scripts: Debian's packages the rig needs on this machine (rig_packages
# PACKAGE...) and Debian's kernel with the modules the guests load (rig_kernel, which sets KVER
# and leaves the kernel in $WORK/kernel-$KVER: vmlinux and modules/*.ko).

RIG_MODULES=(usb-common usbcore udc-core dummy_hcd configfs libcomposite usb_f_hid hid
             hid-generic usbhid virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev
             virtio_pci netfs fscache 9pnet 9pnet_virtio 9p)

rig_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  say "installing ${missing[*]}"
  # Another step may be installing at the same time (CI runs rig-service beside the fleet test).
  $SUDO apt-get update -qq -o DPkg::Lock::Timeout=600
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
}

# The kernel linux-image-amd64 depends on, uncompressed: it boots through its PVH entry, and
# decompressing under TCG costs seconds.
rig_kernel() {
  local kpkg m image offset
  mkdir -p "$WORK/dl"
  kpkg=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-/ {print $2; exit}')
  KVER=${kpkg#linux-image-}
  [ -f "$WORK/kernel-$KVER/vmlinux" ] && [ -f "$WORK/kernel-$KVER/modules/9p.ko" ] && return 0
  say "fetching $kpkg"
  (cd "$WORK/dl" && ls "${kpkg}"_*.deb >/dev/null 2>&1 || apt-get download -q "$kpkg" 2>/dev/null)
  rm -rf "$WORK/kernel-$KVER.tmp" && mkdir -p "$WORK/kernel-$KVER.tmp/modules"
  local patterns=(./boot/vmlinuz-*)
  for m in "${RIG_MODULES[@]}"; do
    case $m in
      hid) patterns+=('*/drivers/hid/hid.ko') ;;
      9p) patterns+=('*/fs/9p/9p.ko') ;;
      *) patterns+=("*/$m.ko") ;;
    esac
  done
  dpkg-deb --fsys-tarfile "$WORK/dl/${kpkg}"_*.deb |
    tar -x -C "$WORK/kernel-$KVER.tmp" --wildcards "${patterns[@]}"
  find "$WORK/kernel-$KVER.tmp/lib" -name '*.ko' -exec mv {} "$WORK/kernel-$KVER.tmp/modules/" \;
  image="$WORK/kernel-$KVER.tmp/boot/vmlinuz-$KVER"
  offset=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$image" | head -1 | cut -d: -f1)
  tail -c +$((offset + 1)) "$image" | xz -dc > "$WORK/kernel-$KVER.tmp/vmlinux" 2>/dev/null || true
  [ -s "$WORK/kernel-$KVER.tmp/vmlinux" ] || { say "cannot unpack the kernel"; exit 2; }
  rm -rf "$WORK/kernel-$KVER" && mv "$WORK/kernel-$KVER.tmp" "$WORK/kernel-$KVER"
}
