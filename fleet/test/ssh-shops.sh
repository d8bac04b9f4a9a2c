#!/usr/bin/env bash
# Three shops over SSH, each in a network namespace of its own with its own sshd, and the
# controller in another; addresses only inside them (10.77.N.0/30), all made and removed here.
# The link to one shop is taken down while its load runs: that host ends UNREACHABLE and the
# others finish. Once the link is back, a re-run finishes it, and no device is written twice.
#
# Called by run.sh (as root, in its mount namespace) with WORK, CLI, SIM, PLAYBOOKS set.
set -euo pipefail
fail() {
  [ ! -f "$WORK/ssh/last.log" ] || tail -40 "$WORK/ssh/last.log" >&2
  echo "fleet-test (ssh): $*" >&2
  exit 1
}
S=$WORK/ssh
mkdir -p "$S" /run/sshd
export ANSIBLE_SSH_CONTROL_PATH_DIR=$S/cp
ssh-keygen -q -t ed25519 -N '' -f "$S/id" && cp "$S/id.pub" "$S/authorized_keys"
ssh-keygen -q -t ed25519 -N '' -f "$S/host"

pids=()
# Everything in the namespaces goes with them: sshd's sessions and ssh's persistent masters
# outlive their listener and would carry a later run's connections over the old links.
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for ns in qv-ctl qv-shop1 qv-shop2 qv-shop3; do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
  done
}
trap cleanup EXIT
ip netns add qv-ctl
ip -n qv-ctl link set lo up
inventory=$S/shops.yml
{
  echo "ssh_shops:"
  echo "  hosts:"
} >"$inventory"
for n in 1 2 3; do
  ip netns add "qv-shop$n"
  ip -n "qv-shop$n" link set lo up
  ip link add "qv-c$n" netns qv-ctl type veth peer name "qv-s$n" netns "qv-shop$n"
  ip -n qv-ctl addr add "10.77.$n.1/30" dev "qv-c$n"
  ip -n "qv-shop$n" addr add "10.77.$n.2/30" dev "qv-s$n"
  ip -n qv-ctl link set "qv-c$n" up
  ip -n "qv-shop$n" link set "qv-s$n" up
  cat >"$S/sshd$n.conf" <<CONF
ListenAddress 10.77.$n.2
HostKey $S/host
AuthorizedKeysFile $S/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PidFile $S/sshd$n.pid
Subsystem sftp internal-sftp
CONF
  ip netns exec "qv-shop$n" /usr/sbin/sshd -D -e -f "$S/sshd$n.conf" 2>"$S/sshd$n.log" &
  pids+=($!)
  mkdir -p "$S/shop$n/state"
  # shop3's devices answer slowly: its load is under way when its link goes down.
  delay=""
  [ "$n" != 3 ] || delay="delay=60"
  cat >>"$inventory" <<HOST
    sshshop$n:
      ansible_host: 10.77.$n.2
      quorvane_state_dir: $S/shop$n/state
      quorvane_list_dir: $S/shop$n/lists
      quorvane_environment:
        LD_PRELOAD: $SIM
        HIDSIM_DEVICES: "2"
        HIDSIM_FLASH: $S/shop$n/flash1
        HIDSIM_2_FLASH: $S/shop$n/flash2
        HIDSIM_FAULT: "$delay"
HOST
done
cat >>"$inventory" <<VARS
  vars:
    ansible_user: root
    ansible_ssh_private_key_file: $S/id
    ansible_python_interpreter: $(command -v python3)
    ansible_ssh_common_args: >-
      -o ConnectTimeout=3 -o ServerAliveInterval=1 -o ServerAliveCountMax=2
      -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR
    quorvane_cli: $CLI
VARS
for _ in $(seq 1 50); do
  [ -f "$S/sshd1.pid" ] && [ -f "$S/sshd2.pid" ] && [ -f "$S/sshd3.pid" ] && break
  sleep 0.1
done

play() {
  ip netns exec qv-ctl ansible-playbook -i "$inventory" -e quorvane_hosts=ssh_shops \
    -e quorvane_controller_cli="$CLI" -e quorvane_list="$WORK/price-list.txt" \
    -e quorvane_records="$S/records" -e quorvane_job=price-list-12 "$PLAYBOOKS/load.yml" \
    >"$S/last.log" 2>&1
}
# The link to shop3 goes down once its load is under way.
(
  for _ in $(seq 1 600); do
    pgrep -f -- "--station-name sshshop3" >/dev/null && break
    sleep 0.1
  done
  sleep 1
  ip -n qv-ctl link set qv-c3 down
) &
cutter=$!
! play || fail "the run with a link down passed"
wait "$cutter"
grep -qE "^sshshop3 +:.*unreachable=1" "$S/last.log" || fail "sshshop3 did not end UNREACHABLE"
for n in 1 2; do
  grep -qE "^sshshop$n +:.*unreachable=0" "$S/last.log" || fail "sshshop$n was cut off too"
  for k in 1 2; do
    "$CLI" inspect --flash "$S/shop$n/flash$k" --lookup 4010433218190 >/dev/null ||
      fail "sshshop$n's device $k was not loaded"
  done
done
# The load on shop3 finishes on its own side, whatever became of its link.
for _ in $(seq 1 300); do
  pgrep -f -- "--station-name sshshop3" >/dev/null || break
  sleep 0.1
done

ip -n qv-ctl link set qv-c3 up
play || fail "the re-run with the link back failed"
grep -qE "^sshshop3 +:.*failed=0" "$S/last.log" || fail "sshshop3 was not finished"
# Every device of every shop was written once: its load lines say so.
python3 - "$S" <<'PY' || fail "a device was written twice"
import json, sys, collections
written = collections.Counter()
for n in (1, 2, 3):
    for line in open(f"{sys.argv[1]}/shop{n}/state/records.jsonl"):
        record = json.loads(line)
        if record["command"] == "load" and record["outcome"] == "loaded" and not record["skipped"]:
            written[(n, record["device_key"])] += 1
assert len(written) == 6 and set(written.values()) == {1}, written
PY
echo "fleet-test (ssh): one link down ended its host UNREACHABLE, the others finished; the re-run finished it, no device written twice"
