#!/usr/bin/env bash
# The Ansible collection against twelve shops on this machine (ansible_connection=local), each
# with its own state folder and one to three simulated devices. One device of shop07 fails:
# the batch gate must stop the rollout after shop07's batch and leave the last batch untouched;
# once mended, --limit shop07 finishes it, a full run loads the rest, and a further full run
# changes nothing. A watching station then takes the lists deliver.yml puts in its inbox,
# refuses one signed by no trusted key, and rolls back. Runs in a mount namespace of its own, where /etc/quorvane is a fresh tmpfs:
# the signing key is installed there by install.yml, as on a station, and nothing of it stays.
#
#   fleet/test/run.sh BUILD_DIR        (as root)
set -euo pipefail
BUILD=$(realpath "$1")
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "${QUORVANE_FLEET_NS:-}" ]; then
  created=""
  [ -d /etc/quorvane ] || { mkdir /etc/quorvane; created=1; }
  status=0
  QUORVANE_FLEET_NS=1 unshare --mount --propagation private \
    sh -c 'mount -t tmpfs quorvane-fleet /etc/quorvane && exec "$0" "$@"' "$0" "$@" || status=$?
  [ -z "$created" ] || rmdir /etc/quorvane
  exit $status
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
CLI=$BUILD/bin/quorvane-cli
SIM=$BUILD/lib/libquorvane-hidsim.so
PLAYBOOKS=$ROOT/fleet/ansible/playbooks
export ANSIBLE_CONFIG=$ROOT/fleet/test/ansible.cfg ANSIBLE_LOCAL_TEMP=$WORK/ansible-local \
  ANSIBLE_REMOTE_TEMP=$WORK/ansible-remote ANSIBLE_COLLECTIONS_PATH=$WORK/collections

fail() {
  [ ! -f "$WORK/last.log" ] || tail -60 "$WORK/last.log" >&2
  echo "fleet-test: $*" >&2
  exit 1
}
step() { echo "=== fleet-test: $*"; }

# The collection as an administrator gets it: built, and installed into a collections path.
ansible-galaxy collection build --output-path "$WORK" "$ROOT/fleet/ansible" >/dev/null
ansible-galaxy collection install --offline -p "$WORK/collections" "$WORK"/quorvane-fleet-*.tar.gz >/dev/null

# Head office: a key pair and the signed list.
minisign -G -W -p "$WORK/head-office.pub" -s "$WORK/head-office.key" >/dev/null
cp "$ROOT/examples/barcodes.txt" "$WORK/price-list.txt"
minisign -S -W -s "$WORK/head-office.key" -m "$WORK/price-list.txt" -t "price list 12" >/dev/null

# The shops: shopNN with 1 + NN % 3 devices; shop07's second device refuses a write mid-load.
inventory=$WORK/shops.yml
{
  echo "shops:"
  echo "  hosts:"
  for n in $(seq -w 1 12); do
    devices=$((1 + 10#$n % 3))
    echo "    shop$n:"
    echo "      quorvane_state_dir: $WORK/shop$n/state"
    echo "      quorvane_list_dir: $WORK/shop$n/lists"
    echo "      quorvane_environment:"
    echo "        LD_PRELOAD: $SIM"
    echo "        HIDSIM_DEVICES: \"$devices\""
    echo "        HIDSIM_FLASH: $WORK/shop$n/flash1"
    echo "        HIDSIM_TRACE: $WORK/shop$n/trace1"
    for k in $(seq 2 "$devices"); do
      echo "        HIDSIM_${k}_FLASH: $WORK/shop$n/flash$k"
      echo "        HIDSIM_${k}_TRACE: $WORK/shop$n/trace$k"
    done
    [ "$n" != 07 ] || echo "        HIDSIM_2_FAULT: refuse@12"
  done
  echo "  vars:"
  echo "    ansible_connection: local"
  echo "    ansible_python_interpreter: $(command -v python3)"
  echo "    quorvane_cli: $CLI"
} >"$inventory"
for n in $(seq -w 1 12); do mkdir -p "$WORK/shop$n/state"; done

play() {
  ansible-playbook -i "$inventory" -e quorvane_controller_cli="$CLI" \
    -e quorvane_list="$WORK/price-list.txt" -e quorvane_records="$WORK/records" \
    -e quorvane_job=price-list-12 "$@" 2>&1 | tee -a "$WORK/ansible.log"
}
# "shop07 : ok=9 changed=1 unreachable=0 failed=1 ..." from a run's recap.
recap() { grep -E "^$1 +:" "$WORK/last.log" | tail -1; }
changed_hosts() { grep -E "^shop[0-9]+ +:" "$WORK/last.log" | grep -vc "changed=0" || true; }
holds_list() {
  "$CLI" inspect --flash "$1" --lookup 4010433218190 >/dev/null 2>&1
}

step "install.yml (its keys only) puts the head office's key where every station reads it"
ansible-playbook -i "$inventory" -l shop01 -e "{\"quorvane_trusted_keys\": [\"$WORK/head-office.pub\"]}" \
  --tags keys "$PLAYBOOKS/install.yml" >"$WORK/last.log" 2>&1 || { cat "$WORK/last.log"; fail "install.yml failed"; }
[ -f /etc/quorvane/trusted-keys/head-office.pub ] || fail "the key was not installed"
# An unsigned list is refused now, on every station of this machine.
printf 'Barcode\tName\r\n5012345678900\tPen\r\n' >"$WORK/unsigned.txt"
if HIDSIM_FLASH=$WORK/unsigned-flash LD_PRELOAD=$SIM "$CLI" load --state-dir "$WORK/scratch" \
  "$WORK/unsigned.txt" >"$WORK/unsigned.log" 2>&1; then
  fail "an unsigned list was loaded"
fi
grep -q "This list is not signed by a key this station trusts." "$WORK/unsigned.log" ||
  fail "the refusal does not say why: $(cat "$WORK/unsigned.log")"

step "check mode touches no device, keeps no record, and tells what a run would do"
play --check -e quorvane_serial=12 --limit shop01,shop12 "$PLAYBOOKS/load.yml" >"$WORK/last.log" ||
  fail "check mode failed"
for n in 01 12; do ! holds_list "$WORK/shop$n/flash1" || fail "check mode wrote shop$n"; done
[ ! -e "$WORK/shop01/lists/price-list.txt" ] || fail "check mode left the list in place"
[ "$(changed_hosts)" = 2 ] || fail "check mode did not tell every shop as to change"
touched=$(grep -l '^> ' "$WORK"/shop01/trace* "$WORK"/shop12/trace* 2>/dev/null || true)
[ -z "$touched" ] || fail "check mode sent reports to devices: $touched"
[ ! -e "$WORK/shop01/state/records.jsonl" ] || fail "check mode kept a record"
[ ! -e "$WORK/records" ] || fail "check mode gathered records as evidence"
# A list the stations would refuse (signed by a key they do not trust) fails, as a run would.
mkdir "$WORK/foreign"
minisign -G -W -p "$WORK/foreign/key.pub" -s "$WORK/foreign/key" >/dev/null
cp "$WORK/price-list.txt" "$WORK/foreign/price-list.txt"
minisign -S -W -s "$WORK/foreign/key" -m "$WORK/foreign/price-list.txt" >/dev/null
if play --check -e quorvane_list="$WORK/foreign/price-list.txt" --limit shop01 "$PLAYBOOKS/load.yml" \
  >"$WORK/last.log"; then
  fail "check mode passed a list no station trusts"
fi
grep -q '"msg": "The station refuses the list: Signed by key [0-9A-F]*, which this station does not trust."' \
  "$WORK/last.log" || fail "check mode did not say why"

step "the rollout in batches of four stops at shop07's batch"
if play -e quorvane_serial=4 "$PLAYBOOKS/load.yml" >"$WORK/last.log"; then
  cat "$WORK/last.log"; fail "the rollout went through a failed device"
fi
recap shop07 | grep -q "failed=1" || { cat "$WORK/last.log"; fail "shop07 did not fail"; }
# The failure is shop07's own, in one short line; its batch's report is told all the same.
for n in 05 06 08; do recap shop$n | grep -q "failed=0" || fail "shop$n was blamed for shop07"; done
grep -q 'fatal: \[shop07\]: FAILED! => {.*"msg": "1 of 2 devices failed; ' "$WORK/last.log" ||
  fail "shop07's failure is not told in one line"
grep -q "the gate stops the rollout (below-threshold): shop07: 1 of 2 devices do not hold the list" \
  "$WORK/last.log" || fail "the batch's report does not name shop07"
for n in 01 02 03 04 05 06 08; do
  holds_list "$WORK/shop$n/flash1" || fail "shop$n of the first two batches was not loaded"
done
for n in 09 10 11 12; do
  ! holds_list "$WORK/shop$n/flash1" || fail "shop$n of the third batch was loaded"
  ! grep -qs '"command":"load"' "$WORK/shop$n/state/records.jsonl" ||
    fail "a load ran on shop$n of the third batch"
done
"$CLI" report --json --min-done --expect-stations shop05,shop06,shop07,shop08 \
  "$WORK/records/shop05" "$WORK/records/shop06" "$WORK/records/shop07" "$WORK/records/shop08" \
  >"$WORK/report.json" && fail "the report passed the failed batch"
python3 - "$WORK/report.json" <<'PY' || fail "the report does not name shop07's failure"
import json, sys
report = json.load(open(sys.argv[1]))
assert report["failed"] == 1 and report["result"] == "below-threshold", report
shop07 = [s for s in report["stations"] if s["station"] == "shop07"][0]
assert shop07["failed"] == 1, shop07
PY

step "mended, --limit shop07 finishes it"
sed -i '/HIDSIM_2_FAULT/d' "$inventory"
play -e quorvane_serial=4 --limit shop07 "$PLAYBOOKS/load.yml" >"$WORK/last.log" ||
  { cat "$WORK/last.log"; fail "the run on shop07 failed"; }
holds_list "$WORK/shop07/flash2" || fail "shop07's second device was not loaded"
recap shop07 | grep -q "changed=1" || { cat "$WORK/last.log"; fail "shop07 was not told as changed"; }

step "a full run loads the last batch; the next changes nothing and touches no device"
play -e quorvane_serial=4 "$PLAYBOOKS/load.yml" >"$WORK/last.log" ||
  { cat "$WORK/last.log"; fail "the full run failed"; }
[ "$(changed_hosts)" = 4 ] || { cat "$WORK/last.log"; fail "not just the last batch changed"; }
rm -f "$WORK"/shop*/trace*
play -e quorvane_serial=4 -e quorvane_report_html="$WORK/report.html" "$PLAYBOOKS/load.yml" \
  >"$WORK/last.log" || { cat "$WORK/last.log"; fail "the second full run failed"; }
[ "$(changed_hosts)" = 0 ] || { cat "$WORK/last.log"; fail "a second full run changed something"; }
# Every device is on its station's record as holding the list: not one report reached one, so
# none was restarted into its loader.
touched=$(grep -l '^> ' "$WORK"/shop*/trace* 2>/dev/null || true)
[ -z "$touched" ] || fail "the second full run sent reports to devices on record: $touched"
for n in $(seq -w 1 12); do
  for flash in "$WORK/shop$n"/flash*; do holds_list "$flash" || fail "$flash does not hold the list"; done
done
"$CLI" report --min-done --expect-stations "$(seq -f 'shop%02g' -s , 1 12)" "$WORK/records" ||
  fail "the whole fleet's report does not pass"

step "the last batch's web page, in a real browser"
# shop13, expected, sent nothing: the page shows a red row beside the green ones.
"$CLI" report --html "$WORK/fleet.html" --min-done 100 --max-silent 34 \
  --expect-stations shop09,shop12,shop13 "$WORK/records/shop09" "$WORK/records/shop12" \
  >/dev/null || fail "one silent shop of three did not pass a gate that lets 34 % be silent"
chromium --headless --no-sandbox --disable-gpu --dump-dom "file://$WORK/fleet.html" \
  >"$WORK/fleet.dom" 2>/dev/null || fail "chromium could not open the page"
python3 - "$WORK/fleet.dom" <<'PY' || fail "the page does not show the rollout"
import re, sys
dom = open(sys.argv[1]).read()
assert 'List: price-list.txt - "price list 12" (SHA-256 ' in dom, dom[:2000]
rows = re.findall(r'<tr class="([a-z-]+)"><td>([^<]+)</td><td class="state">([^<]+)</td>', dom)
assert ("done", "shop09", "Done") in rows and ("not-done", "shop13", "Sent nothing") in rows, rows
assert "The gate passes" in dom and "3 stations, 1 not done" in dom, dom
PY
grep -q 'class="done"' "$WORK/report.html" || fail "load.yml wrote no web page of the report"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1100,420 \
  --screenshot="$WORK/fleet.png" "file://$WORK/fleet.html" >/dev/null 2>&1 ||
  fail "chromium took no screenshot of the page"
[ -z "${QUORVANE_FLEET_SHOT:-}" ] || cp "$WORK/fleet.png" "$QUORVANE_FLEET_SHOT"

step "the gate counts only evidence"
# Nothing gathered is no evidence; a station's last line cut short is damage; a line that claims
# another station in a station's file is not counted for it; an erase after the load undoes it.
mkdir -p "$WORK/gate/empty" "$WORK/gate/cut/shop01" "$WORK/gate/erased/shop02"
list_sha256=$(sha256sum "$WORK/price-list.txt" | cut -d' ' -f1)
gate() { "$CLI" report --json --min-done --list-sha256 "$list_sha256" "$@"; }
gate "$WORK/gate/empty" >"$WORK/gate.json" && fail "the gate passed on no records"
grep -q '"result": "no-evidence"' "$WORK/gate.json" || fail "no records is not no-evidence"
{ cat "$WORK/records/shop01/records.jsonl"; printf '{"station":"shop01","command":"lo'; } \
  >"$WORK/gate/cut/shop01/records.jsonl"
gate "$WORK/gate/cut" >/dev/null && fail "the gate passed a station whose last line is cut short"
gate --allow-damaged "$WORK/gate/cut" >/dev/null || fail "--allow-damaged did not let it pass"
# shop02's first device erased afterwards, on a copy of the station's state and of its flash.
cp -r "$WORK/shop02/state" "$WORK/gate/state02"
cp "$WORK/shop02/flash1" "$WORK/gate/flash02"
HIDSIM_FLASH="$WORK/gate/flash02" LD_PRELOAD="$SIM" \
  "$CLI" erase --yes --station-name shop02 --state-dir "$WORK/gate/state02" >/dev/null ||
  fail "the erase of shop02's device failed"
cp "$WORK/gate/state02/records.jsonl" "$WORK/gate/erased/shop02/records.jsonl"
gate "$WORK/gate/erased" >"$WORK/gate.json" && fail "the gate passed a device erased after its load"
grep -q '"why": "erased afterwards"' "$WORK/gate.json" || fail "the erase is not told: $(cat "$WORK/gate.json")"

step "deliver.yml re-arms a watching station; refusals fail the host in the station's words; a rollback"
# shop01 runs the station service's command on its two devices, which hold price list 12.
inbox=$WORK/shop01/inbox
mkdir -m 700 "$inbox"
events=$WORK/watch01.jsonl
env LD_PRELOAD="$SIM" HIDSIM_DEVICES=2 HIDSIM_FLASH="$WORK/shop01/flash1" \
  HIDSIM_2_FLASH="$WORK/shop01/flash2" "$CLI" watch --json --inbox "$inbox" \
  --state-dir "$WORK/shop01/state" --station-name shop01 >"$events" 2>&1 &
watching=$!
# Waits until the station's events hold `count` lines matching `pattern`.
wait_for() {
  for _ in $(seq 1 300); do
    [ "$(grep -c "$1" "$events" || true)" -ge "$2" ] && return 0
    kill -0 "$watching" 2>/dev/null || fail "the station ended: $(tail -5 "$events")"
    sleep 0.2
  done
  fail "the station never told $2 of $1: $(tail -5 "$events")"
}
deliver_play() {
  ansible-playbook -i "$inventory" -l shop01 -e quorvane_inbox="$inbox" \
    -e quorvane_controller_cli="$CLI" -e quorvane_answer_timeout=30 "$@" "$PLAYBOOKS/deliver.yml" \
    >"$WORK/last.log" 2>&1
}
deliver() { deliver_play "$@" || { cat "$WORK/last.log"; fail "deliver.yml failed"; }; }
# A delivery the station refuses fails the host with the station's words.
deliver_refused() {
  ! deliver_play "${@:2}" || { cat "$WORK/last.log"; fail "deliver.yml passed a refused delivery"; }
  grep -q "The station refused the delivery .*$1" "$WORK/last.log" ||
    { cat "$WORK/last.log"; fail "the refusal is not told in the station's words ($1)"; }
  recap shop01 | grep -q "failed=1" || fail "the refusal did not fail shop01"
}
wait_for '"event":"waiting"' 1
sed -e 's/Ballpoint pen, blue/Ballpoint pen, gray/' "$ROOT/examples/barcodes.txt" >"$WORK/price-list-13.txt"
minisign -S -W -s "$WORK/head-office.key" -m "$WORK/price-list-13.txt" -t "price list 13" >/dev/null
deliver -e quorvane_list="$WORK/price-list-13.txt"
wait_for '"event":"rearmed"' 1
wait_for '"event":"job-ended".*"result":"ok"' 2
grep -q '"event":"rearmed".*"signed_by":"' "$events" || fail "the delivery's signature was not told"
# A list signed by no trusted key: its signature is that of another list.
sed -e 's/Ballpoint pen, blue/Ballpoint pen, red/' "$ROOT/examples/barcodes.txt" >"$WORK/price-list-14.txt"
deliver_refused "signed it" -e quorvane_list="$WORK/price-list-14.txt" \
  -e quorvane_signature="$WORK/price-list-13.txt.minisig"
wait_for '"event":"delivery-refused"' 1
# A rollback to a list the station does not keep.
deliver_refused "no kept list" -e quorvane_rollback="$(printf '%064d' 0)"
wait_for '"event":"delivery-refused"' 2
sleep 1
[ "$(grep -c '"event":"rearmed"' "$events")" = 1 ] || fail "a refused delivery re-armed the station"
# Price list 12 delivered again, then a rollback to 13, which the station keeps.
deliver -e quorvane_list="$WORK/price-list.txt"
wait_for '"event":"rearmed"' 2
wait_for '"event":"job-ended".*"result":"ok"' 4
deliver -e quorvane_rollback="$(sha256sum "$WORK/price-list-13.txt" | cut -c1-64)"
wait_for '"rollback":true' 1
wait_for '"event":"job-ended".*"result":"ok"' 6
# The list the station is armed with, delivered again, is no change: nothing reaches its inbox.
deliver -e quorvane_list="$WORK/price-list-13.txt"
recap shop01 | grep -q "changed=0" || { cat "$WORK/last.log"; fail "an armed list was delivered again"; }
kill -INT "$watching"
wait "$watching" || true
[ -e "$inbox/price-list-14.sha256.refused" ] || fail "the refused delivery was not left for a look"
step "three shops over SSH, one link cut mid-run"
WORK=$WORK CLI=$CLI SIM=$SIM PLAYBOOKS=$PLAYBOOKS "$ROOT/fleet/test/ssh-shops.sh"
echo "fleet-test: passed"
