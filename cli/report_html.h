// The fleet report as one self-contained web page for the people who follow a rollout: the
// totals and the gate's verdict at the top, then a row per station, green where it is done and
// red where it is not, with the reason in plain words and the time of its last record. No
// script, no file beside it; every name from the records is escaped.
//
//   const std::string page = ReportHtml(report, Judge(report, gate), gate.min_done.has_value());
#pragma once

#include <string>

#include "records/fleet_report.h"

namespace quorvane::cli {

// The list as people know it: "price-list.txt — “Autumn prices” (SHA-256 0123abcd…)", from
// what the records tell; the hash alone where they tell no name.
std::string ListTitle(const records::FleetReport& report);

// `gated`: a threshold was set, and the page tells whether the gate passes.
std::string ReportHtml(const records::FleetReport& report, const records::GateVerdict& verdict,
                       bool gated);

}  // namespace quorvane::cli
