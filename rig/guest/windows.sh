#!/bin/bash
# The rig's scenarios with the Windows build of quorvane-cli under wine, in the guest's chroot
# into the host's root file system: wine's own HID stack (winebus over hidraw, hidclass, hid.dll,
# SetupAPI) meets the gadget. The source tree is at /tmp/rig-source (read-only), the host's
# work folder at /tmp/rig-work: the wine prefix made on the host, app/ (the exe and the
# cfgmgr32 stand-in) and udev unpacked.
#
#   windows.sh SCENARIO,SCENARIO,... VERBOSE
SOURCE=/tmp/rig-source
WORK=/tmp/rig-work
arg() {
  case $1 in
    rig.verbose) echo "$2" ;;
  esac
}
VERBOSE_WORD=$2
. $SOURCE/rig/guest/scenarios.sh
VERBOSE=$VERBOSE_WORD

# The scenarios call the CLI through RIG_CLI (under timeout: a program, not a function); the
# Windows one ends its lines with CR LF.
printf '#!/bin/sh\nexec wine /tmp/app/quorvane-cli.exe "$@"\n' > /tmp/wcli
chmod +x /tmp/wcli
RIG_CLI=/tmp/wcli
CLI_LIMIT=300
CRLF=1
# Wine makes one HID device per hidraw node, from its first collection: the vendor's comes first.
DEFAULT_SHAPE=vendor-first
LIST=$SOURCE/examples/barcodes.txt
DEVICE_PATH_RE='\\\\\?\\[Hh][Ii][Dd]#.*'
PORT_RE='.*'

export WINEPREFIX=/tmp/wp WINEDEBUG=-all WINEDLLOVERRIDES=cfgmgr32=n,b
# From tmpfs: the prefix is written to, and an exe run from the read-write share faults.
cp -a $WORK/prefix /tmp/wp
cp -a $WORK/app /tmp/app
# udevd for winebus's hot-plug monitor (wine asks udev for the nodes it adds and removes).
$WORK/udev-root/sbin/systemd-udevd --daemon > /dev/null 2>&1 || echo "RIG-NOTE udevd did not start"
# The prefix's first start in the guest takes its time (and brings winebus up late): once here,
# so that the scenarios' first command finds its device.
wine reg query 'HKLM\System\CurrentControlSet\Services\winebus' > /dev/null 2>&1
wineserver -w
echo "RIG-NOTE wine ready at $(cut -d' ' -f1 /proc/uptime)s"

# What wine's HID stack makes of a gadget, traced into the work folder (probe.log): not in the
# list, for looking into a failure (rig/run.sh --windows wine_probe).
scenario_wine_probe() {
  gadget_up 0x0110
  WINEDEBUG=+hid,+plugplay,+setupapi cli devices
  cp $OUT $WORK/probe.log
}

for name in ${1//,/ }; do
  run_scenario "$name"
  wineserver -k 2> /dev/null
  wineserver -w 2> /dev/null
done
