#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: Quorvane
# MIT License (see the collection's LICENSE)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: load
short_description: Load a barcode list into the devices of a station
version_added: 1.1.0
description:
  - Loads the barcode list I(list) into every barcode device present at the station, with
    C(quorvane-cli load --all --skip-same), and keeps one line per device in the station's record.
  - Reading a device restarts it into its loading mode, where it waits until someone presses its
    button twice. By default a device the station's own record says holds the list (its seat's
    latest line wrote or verified this list, with the same serial) is left alone and stays in
    service; set I(verify_devices) to read every device.
  - The record's limit is that a device swapped at its seat for another of the same serial, or
    written on another machine, is taken for the one on record.
  - In check mode no device is sent anything and no record is kept; the list is checked as the
    station would check it (a list the station would refuse fails the task), and each device is
    told as recorded, to be written, or unknown (a real run reads it).
author:
  - Quorvane team (@quorvane)
options:
  list:
    description:
      - The list on the station. Its signature, where one is required, is I(list) with C(.minisig).
    type: path
    required: true
  cli:
    description: The command line program on the station.
    type: str
    default: quorvane-cli
  state_dir:
    description: The station's state folder, which holds its record.
    type: path
  station:
    description: The station's name in its record lines; the host name where none is given.
    type: str
  job:
    description: The campaign the record lines name.
    type: str
  verify_devices:
    description:
      - Read every device, those on record as holding the list too (each is restarted into its
        loading mode).
    type: bool
    default: false
  trusted_keys:
    description: Public keys the list must be signed by, beyond those the station trusts.
    type: list
    elements: path
    default: []
notes:
  - Supports check mode, in which no device is touched.
attributes:
  check_mode:
    support: full
    description: No device is sent anything; the plan is told per device.
  diff_mode:
    support: none
    description: Not supported.
"""

EXAMPLES = r"""
- name: Load the price list into every device of the station
  quorvane.fleet.load:
    list: /var/lib/quorvane/lists/price-list.txt
    job: price-list-12
  environment:
    QUORVANE_STATE_DIR: /var/lib/quorvane
"""

RETURN = r"""
devices:
  description:
    - One entry per device. C(name) is its seat, C(serial) its serial number, C(result) how its
      job ended (C(done), C(skipped), C(recorded), C(failed) and so on) or, in check mode, C(plan)
      (C(recorded), C(write) or C(unknown)).
  returned: always
  type: list
  elements: dict
  sample: [{"name": "1-1", "serial": "A1B2C3", "result": "done", "plain": ""}]
list_sha256:
  description: The SHA-256 of the list's bytes.
  returned: when the list was read
  type: str
  sample: 4f9d8901d0fd6755831df9cd8485bd786a4466210f0e24d0219f8ba7b05a74d7
document:
  description: The program's whole JSON document.
  returned: when the program printed one
  type: dict
msg:
  description: What happened, in one plain line.
  returned: always
  type: str
  sample: "3 devices: 1 written, 2 left alone on the record."
"""

import json

from ansible.module_utils.basic import AnsibleModule


def command(params, check_mode):
    argv = [params["cli"], "load", "--all", "--json"]
    argv += ["--dry-run"] if check_mode else ["--skip-same"]
    if not params["verify_devices"]:
        argv.append("--skip-recorded")
    for key in params["trusted_keys"]:
        argv += ["--trusted-key", key]
    for option, name in (("--state-dir", "state_dir"), ("--station-name", "station"), ("--job", "job")):
        if params[name]:
            argv += [option, params[name]]
    return argv + [params["list"]]


def ending(device):
    if device.get("result") != "ok":
        return device.get("result") or "failed"
    if device.get("recorded"):
        return "recorded"
    return "skipped" if device.get("skipped") else "done"


def device_entry(device, check_mode):
    if check_mode:
        return {"name": device.get("name"), "serial": device.get("serial"),
                "plan": device.get("plan"), "touched": device.get("touched")}
    found = device.get("device") or {}
    return {"name": device.get("name"), "serial": found.get("serial"),
            "result": ending(device), "plain": device.get("plain") or ""}


def summary(devices, check_mode):
    key = "plan" if check_mode else "result"
    counts = {}
    for device in devices:
        counts[device[key]] = counts.get(device[key], 0) + 1
    words = ", ".join("%d %s" % (n, word) for word, n in sorted(counts.items()))
    lead = "A load would find" if check_mode else "Loaded"
    return "%s %d devices: %s." % (lead, len(devices), words or "none")


def failure(document, devices, stderr):
    failed = [d for d in devices if d.get("result") not in ("done", "skipped", "recorded")]
    if failed:
        first = failed[0]
        return "%d of %d devices failed; %s: %s" % (
            len(failed), len(devices), first["name"], first.get("plain") or first.get("result"))
    document = document or {}
    plain = document.get("plain") or document.get("value")
    if isinstance(plain, list):
        plain = " ".join(plain)
    if plain and document.get("result") == "rejected":
        return "The station refuses the list: " + plain
    return plain or (stderr.strip().splitlines() or ["the station's program failed"])[-1]


def main():
    module = AnsibleModule(
        argument_spec=dict(
            list=dict(type="path", required=True),
            cli=dict(type="str", default="quorvane-cli"),
            state_dir=dict(type="path"),
            station=dict(type="str"),
            job=dict(type="str"),
            verify_devices=dict(type="bool", default=False),
            trusted_keys=dict(type="list", elements="path", default=[], no_log=False),
        ),
        supports_check_mode=True,
    )
    check_mode = module.check_mode
    rc, out, err = module.run_command(command(module.params, check_mode))
    try:
        document = json.loads(out) if out.strip() else None
    except ValueError:
        document = None
    devices = [device_entry(d, check_mode) for d in (document or {}).get("devices") or []]
    result = dict(changed=bool(document and document.get("changed")), devices=devices, rc=rc)
    if document is not None:
        result["document"] = document
        if document.get("list_sha256"):
            result["list_sha256"] = document["list_sha256"]
    if rc != 0:
        module.fail_json(msg=failure(document, devices, err), stderr=err, **result)
    module.exit_json(msg=summary(devices, check_mode), **result)


if __name__ == "__main__":
    main()
