#!/bin/bash
# In the Debian guest of rig/service.sh, started by systemd once the system is up
# (rig-service.service). As an administrator would: installs the package, copies its group
# rule, trusts the rig's key, names the station and enables quorvane-station, all before any
# USB HID device was ever plugged in. Then a gadget is plugged in and lists are delivered into
# the inbox: the example (the gadget ends holding it), the example with a barcode twice (refused
# by the list's checks: the service keeps running and keeps its list) and the example again
# (the armed list: nothing changes). Prints "RIG-RESULT service PASS|FAIL ..." and "RIG-END" on
# the console, then powers the guest off.
exec > /dev/ttyS0 2>&1
export PATH=/rig:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8
arg() {
  for a in $(cat /proc/cmdline); do
    case $a in $1=*) echo "${a#*=}"; return ;; esac
  done
}
. /rig/scenarios.sh
INBOX=/var/lib/quorvane/inbox
STATE=/var/lib/quorvane
JOURNAL=/tmp/station.journal

station_journal() { journalctl -u quorvane-station -o cat --no-pager > $JOURNAL 2>&1; }
journal_has() { station_journal; grep -qF -- "$1" $JOURNAL; }
# wait_for SECONDS COMMAND...: until COMMAND succeeds; false once the time is up.
wait_for() {
  local left=$1
  shift
  until "$@"; do
    left=$((left - 1))
    [ $left -gt 0 ] || return 1
    sleep 1
  done
}
count_in_journal() { station_journal; grep -cF -- "$1" $JOURNAL; }
# deliver NAME: the list, its signature, and last its manifest (made aside, then renamed in).
deliver() {
  cp /rig/lists/$1.txt /rig/lists/$1.txt.minisig $INBOX/
  (cd /rig/lists && sha256sum $1.txt) > $INBOX/.$1.sha256.part
  mv $INBOX/.$1.sha256.part $INBOX/$1.sha256
}

service_test() {
  echo "RIG-NOTE service: system up after $(cut -d' ' -f1 /proc/uptime) s"
  DEBIAN_FRONTEND=noninteractive dpkg -i /rig/quorvane.deb > /tmp/dpkg.log 2>&1 ||
    { fail "dpkg -i: $(tail -3 /tmp/dpkg.log | tr '\n' ' ')"; return; }
  cp /usr/share/doc/quorvane/examples/71-quorvane-plugdev.rules /etc/udev/rules.d/
  udevadm control --reload
  install -d -m 0755 /etc/quorvane/trusted-keys
  install -m 0644 /rig/lists/rig.pub /etc/quorvane/trusted-keys/head-office.pub
  echo QUORVANE_STATION=guest-shop > /etc/quorvane/station.env
  systemctl enable --now quorvane-station > /tmp/enable.log 2>&1 ||
    { fail "enable: $(tr '\n' ' ' < /tmp/enable.log)"; return; }
  wait_for 60 journal_has '"event":"waiting"' || fail "the station does not wait for a list"

  # The exposure systemd rates the installed, running unit at.
  exposure=$(systemd-analyze security quorvane-station 2>/dev/null |
             sed -n 's/.*Overall exposure level[^:]*: *\([0-9.]*\).*/\1/p')
  echo "RIG-NOTE service: exposure $exposure"
  awk "BEGIN { exit !(\"$exposure\" != \"\" && $exposure <= 2.0) }" ||
    fail "exposure '$exposure', above 2.0"

  # The first scanner ever plugged in: the USB and HID modules load now, as they would.
  modprobe dummy_hcd num=1 && modprobe usb_f_hid && modprobe usbhid && modprobe hid-generic ||
    fail "modprobe"
  mountpoint -q /sys/kernel/config || mount -t configfs none /sys/kernel/config
  rm -f /tmp/flash1.bin
  station_device 1 application
  udevadm settle
  node=$(hidraw_on 0 | head -1)
  echo "RIG-NOTE service: $node $(stat -c '%U:%G %a' "$node" 2>&1)"

  deliver price-list
  wait_for 300 journal_has '"event":"job-ended"' || fail "no job ended within 300 s"
  grep -F '"event":"job-ended"' $JOURNAL | grep -qF '"result":"ok"' ||
    fail "the job did not end ok: $(grep -F '"event":"job-ended"' $JOURNAL | cut -c1-300)"
  grep -qF '"station":"guest-shop"' $STATE/records.jsonl 2>/dev/null ||
    fail "no record line of station guest-shop"

  deliver twice
  wait_for 60 test -e $INBOX/twice.sha256.refused || fail "the bad delivery was not refused"
  journal_has '"event":"delivery-refused"' || fail "no delivery-refused"
  sleep 3
  [ "$(systemctl is-active quorvane-station)" = active ] || fail "the service is not running"
  [ "$(systemctl show -p NRestarts --value quorvane-station)" = 0 ] ||
    fail "the service restarted $(systemctl show -p NRestarts --value quorvane-station) times"

  deliver price-list
  wait_for 60 journal_has '"event":"delivery-unchanged"' || fail "no delivery-unchanged"
  [ "$(count_in_journal '"event":"job-started"')" = 1 ] ||
    fail "a delivery of the armed list started a job"
  [ "$(systemctl is-active quorvane-station)" = active ] || fail "the service ended"
  # The device side keeps its flash in its file once it is stopped.
  device_stop
  expect_station_flash 1 yes
}

start=$(cut -d' ' -f1 /proc/uptime)
WHY=
service_test
device_stop
took=$(awk "BEGIN { printf \"%.1f\", $(cut -d' ' -f1 /proc/uptime) - $start }")
if [ -n "$WHY" ] || [ "$(arg rig.verbose)" = 1 ]; then
  station_journal
  sed 's/^/RIG-OUTPUT service | /' $JOURNAL | grep -v '"event":"progress"' | tail -30
  sed 's/^/RIG-OUTPUT device | /' /tmp/device1.log 2>/dev/null | tail -5
  ls -la $STATE/ 2>&1 | sed 's/^/RIG-OUTPUT state | /'
  cut -c1-300 $STATE/records.jsonl 2>&1 | sed 's/^/RIG-OUTPUT records | /' | tail -5
fi
if [ -z "$WHY" ]; then
  echo "RIG-RESULT service PASS ${took}s"
else
  echo "RIG-RESULT service FAIL ${took}s${WHY}"
fi
echo "RIG-END"
systemctl poweroff -ff
