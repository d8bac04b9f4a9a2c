#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: Quorvane
# MIT License (see the collection's LICENSE)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: report
short_description: Gate a rollout on the records its stations kept
version_added: 1.1.0
description:
  - Reads the record files gathered from many stations with C(quorvane-cli report) and tells,
    per station and in all, how many devices hold the list. It counts only evidence (a device
    holds the list by a load or verify of it that ended ok, with no later line undoing it).
  - Two thresholds are kept apart, as rollout engines do. I(min_done) is the share of the devices
    that must hold the list, I(max_silent) the share of the stations that may send nothing
    (a PC switched off). A station that refused the list or found no device always stops the
    gate.
  - With I(gate) the task fails when the gate does not pass, with the stations that stopped it
    in one short line; without it the task only tells (C(passed)).
author:
  - Quorvane team (@quorvane)
options:
  records:
    description: Record files, or folders read through for them (a folder per station).
    type: list
    elements: path
    required: true
  list_sha256:
    description: The list reported on; the newest the records name where none is given.
    type: str
  expect_stations:
    description: The stations that should have sent records; one that sent none is silent.
    type: list
    elements: str
    default: []
  min_done:
    description: The share of the devices, in percent, that must hold the list.
    type: float
    default: 100
  max_silent:
    description: The share of the stations, in percent, that may send nothing.
    type: float
    default: 0
  allow_damaged:
    description: Let the gate pass where records are cut short or damaged.
    type: bool
    default: false
  html:
    description: Also write the report as one self-contained web page to this file.
    type: path
  gate:
    description: Fail the task when the gate does not pass.
    type: bool
    default: true
  cli:
    description: The command line program on the host the task runs on.
    type: str
    default: quorvane-cli
notes:
  - "Runs where the records were gathered, usually the controller (C(delegate_to: localhost))."
attributes:
  check_mode:
    support: full
    description: Only reads; the page named by I(html) is not written in check mode.
  diff_mode:
    support: none
    description: Not supported.
"""

EXAMPLES = r"""
- name: Gate the next batch on this batch's records
  quorvane.fleet.report:
    records: ["/srv/records/shop-01", "/srv/records/shop-02"]
    expect_stations: [shop-01, shop-02]
    min_done: 95
    max_silent: 10
    html: /srv/records/rollout.html
  delegate_to: localhost
  run_once: true
"""

RETURN = r"""
passed:
  description: Whether the gate passes.
  returned: always
  type: bool
verdict:
  description: The gate's word, C(ok), C(incomplete), C(below-threshold), C(no-evidence) or C(damaged).
  returned: always
  type: str
shortfalls:
  description: What keeps each station that has not done the list from it, a line a station.
  returned: always
  type: list
  elements: str
  sample: ["shop-07: 1 of 2 devices do not hold the list (1-2: The device stopped answering.)"]
failing_stations:
  description: The names of the stations the shortfalls name.
  returned: always
  type: list
  elements: str
report:
  description: The program's whole JSON report.
  returned: always
  type: dict
msg:
  description: The totals and the stations that stopped the gate, in one line.
  returned: always
  type: str
"""

import json

from ansible.module_utils.basic import AnsibleModule


def command(params, check_mode):
    argv = [params["cli"], "report", "--json", "--min-done", str(params["min_done"]),
            "--max-silent", str(params["max_silent"])]
    if params["allow_damaged"]:
        argv.append("--allow-damaged")
    if params["list_sha256"]:
        argv += ["--list-sha256", params["list_sha256"]]
    if params["expect_stations"]:
        argv += ["--expect-stations", ",".join(params["expect_stations"])]
    if params["html"] and not check_mode:
        argv += ["--html", params["html"]]
    return argv + params["records"]


def totals(report):
    percent = report.get("done_percent")
    if percent is None:
        return "No device has a record of the list"
    return "%d of %d devices hold the list (%.1f %%)" % (report["done"], report["devices"], percent)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            records=dict(type="list", elements="path", required=True),
            list_sha256=dict(type="str"),
            expect_stations=dict(type="list", elements="str", default=[]),
            min_done=dict(type="float", default=100),
            max_silent=dict(type="float", default=0),
            allow_damaged=dict(type="bool", default=False),
            html=dict(type="path"),
            gate=dict(type="bool", default=True),
            cli=dict(type="str", default="quorvane-cli"),
        ),
        supports_check_mode=True,
    )
    params = module.params
    rc, out, err = module.run_command(command(params, module.check_mode))
    try:
        report = json.loads(out)
    except ValueError:
        module.fail_json(msg=(err.strip() or "quorvane-cli report printed no report"), rc=rc)
    if rc not in (0, 1):
        module.fail_json(msg=err.strip() or "quorvane-cli report failed", rc=rc, report=report)
    passed = rc == 0
    shortfalls = report.get("shortfalls") or []
    failing = [s["station"] for s in report.get("stations") or [] if s.get("state") != "done"]
    msg = totals(report)
    if not passed:
        msg += "; the gate stops the rollout (%s): %s" % (report.get("result"), "; ".join(shortfalls))
    elif shortfalls:
        msg += "; not done: " + "; ".join(shortfalls)
    result = dict(changed=False, passed=passed, verdict=report.get("result"), shortfalls=shortfalls,
                  failing_stations=failing, report=report, msg=msg)
    if params["gate"] and not passed:
        module.fail_json(**result)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
