#!/usr/bin/env bash
# ansible-test's validate-modules check over the collection's modules, offline: ansible-test
# itself would make a virtual environment from pip's registry, so its checker runs here on
# Debian's Python and packages (python3-voluptuous), from a copy of the collection laid out as
# ansible_collections/quorvane/fleet. What tests/sanity/ignore-2.14.txt lists is passed over,
# as ansible-test passes it over.
#
#   fleet/test/validate-modules.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
COLLECTION=$ROOT/fleet/ansible
CHECKER=/usr/lib/python3/dist-packages/ansible_test/_util/controller/sanity/validate-modules/validate.py
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/ansible_collections/quorvane"
cp -r "$COLLECTION" "$WORK/ansible_collections/quorvane/fleet"
cd "$WORK/ansible_collections/quorvane/fleet"
version=$(awk '/^version:/ {print $2}' galaxy.yml)
status=0
ANSIBLE_COLLECTIONS_PATH=$WORK /usr/bin/python3 "$CHECKER" --format json --arg-spec \
  --collection ansible_collections/quorvane/fleet --collection-version "$version" \
  plugins/modules/*.py >"$WORK/found.json" || status=$?
[ "$status" = 0 ] || [ "$status" = 3 ] || { echo "validate-modules could not run" >&2; exit 1; }
/usr/bin/python3 - "$WORK/found.json" tests/sanity/ignore-2.14.txt <<'PY'
import json, sys
found = json.load(open(sys.argv[1]))
ignored = set()
for line in open(sys.argv[2]):
    words = line.split("#")[0].split()
    if len(words) == 2 and words[1].startswith("validate-modules:"):
        ignored.add((words[0], words[1].split(":", 1)[1]))
errors = [(path, e) for path, result in sorted(found.items()) for e in result["errors"]
          if (path, e["code"]) not in ignored]
for path, e in errors:
    print("%s:%s:%s: %s: %s" % (path, e.get("line", 0), e.get("column", 0), e["code"], e["msg"]))
print("validate-modules: %d modules, %d errors" % (len(found), len(errors)))
sys.exit(1 if errors else 0)
PY
