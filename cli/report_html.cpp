/*
 * Builds the rollout report as one HTML page in a string, with its style inside, so the page needs
 * no other file. ReportHtml first gathers the reasons of the stations that fall short, then writes
 * the title, the totals, the gate's verdict where asked, and one Row per station. Station names,
 * reasons, times and the list's title pass through Escaped on their way into the page; ListTitle
 * itself returns plain text.
 */
#include "cli/report_html.h"

#include <cstdio>
#include <map>
#include <string_view>

namespace quorvane::cli {
namespace {

using records::FleetReport;
using records::StationCount;

// Works through the input once, character by character, so the ampersand of a replacement is not
// escaped again: a<b&c becomes a&lt;b&amp;c. Other bytes pass unchanged, which leaves UTF-8 text
// whole.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The class names are shared with the code below: Row writes done, not-done, state and why, and
// ReportHtml writes list, totals, verdict, passed and stopped. A name changed on one side only
// loses its styling. Cells do not wrap, except the reason.
const char* kStyle =
    "body{font-family:sans-serif;margin:2em;color:#222}"
    "h1{font-size:1.4em;margin-bottom:.2em}.list{color:#555;margin-top:0}"
    ".totals{font-size:1.1em;margin:1em 0}.verdict{font-weight:bold;padding:.3em .6em}"
    ".passed{background:#d7f0d2}.stopped{background:#f6d4d1}"
    "table{border-collapse:collapse;width:100%}th,td{text-align:left;padding:.4em .6em;"
    "border-bottom:1px solid #ccc;vertical-align:top;white-space:nowrap}th{background:#eee}"
    "td.why{white-space:normal}"
    "tr.done td.state{background:#2e7d32;color:#fff}"
    "tr.not-done td.state{background:#c62828;color:#fff}";

std::string Percent(const FleetReport& report) {
  // Without a percentage there is nothing to divide by or show, so a sentence takes the place of
  // the figures.
  const auto percent = report.DonePercent();
  if (!percent) return "no device has a record of the list";
  char text[96];
  std::snprintf(text, sizeof text, "%zu of %zu devices hold the list (%.1f %%)", report.done,
                report.devices, *percent);
  return text;
}

// The station's state word (StationCount::State) as the page shows it.
const char* StateWords(std::string_view state) {
  if (state == "damaged") return "Damaged records";
  if (state == "silent") return "Sent nothing";
  if (state == "failed") return "Failed";
  // A state with no words of its own shows as not done, so an unfamiliar one is not taken for
  // success; Row picks its class by the same test.
  return state == "done" ? "Done" : "Not done";
}

// The words are settled in rising priority: the sentence for a complete station, then the reason
// from the shortfalls if there is one, then the fixed sentence for a silent station, which
// replaces even a given reason.
std::string Row(const StationCount& count, const std::map<std::string, std::string>& why) {
  const std::string_view state = count.State();
  const bool done = state == "done";
  const auto reason = why.find(count.station);
  const std::size_t devices = count.devices.size();
  std::string words = devices == 1 ? "Its device holds the list"
                                   : "All " + std::to_string(devices) + " devices hold the list";
  if (reason != why.end()) words = reason->second;
  if (state == "silent") words = "Sent no record of the list";
  return std::string("<tr class=\"") + (done ? "done" : "not-done") + "\"><td>" +
         Escaped(count.station) + "</td><td class=\"state\">" + StateWords(state) + "</td><td>" +
         std::to_string(count.done) + " of " + std::to_string(count.devices.size()) +
         "</td><td class=\"why\">" + Escaped(words) + "</td><td>" +
         Escaped(count.last_time.empty() ? "none" : count.last_time) + "</td></tr>\n";
}

}  // namespace

// Falls back step by step: no hash gives a fixed phrase, a hash without a name is shown in full,
// and a named list gets only the first 16 characters of it. A list spring.csv with the comment
// Week 12 reads: spring.csv - "Week 12" (SHA-256 0123456789abcdef...). HTML callers must escape
// the result.
std::string ListTitle(const FleetReport& report) {
  if (report.list_sha256.empty()) return "(none named in the records)";
  if (report.list_name.empty()) return report.list_sha256;
  const std::string hash = "SHA-256 " + report.list_sha256.substr(0, 16) + "...";
  std::string title = report.list_name;
  if (!report.list_comment.empty()) title += " - \"" + report.list_comment + "\"";
  return title + " (" + hash + ")";
}

std::string ReportHtml(const FleetReport& report, const records::GateVerdict& verdict, bool gated) {
  // Keyed by station, so several shortfalls of one station would leave the last reason and count
  // once in the total of stations not done.
  std::map<std::string, std::string> why;
  for (const records::Shortfall& shortfall : records::Shortfalls(report)) {
    why[shortfall.station] = shortfall.why;
  }
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<title>Rollout report</title><style>";
  page += kStyle;
  page += "</style></head><body>\n<h1>Rollout report</h1>\n<p class=\"list\">List: " +
          Escaped(ListTitle(report)) + "</p>\n";
  page += "<p class=\"totals\">" + Escaped(Percent(report)) + "; " +
          std::to_string(report.stations.size()) + " stations, " + std::to_string(why.size()) +
          " not done.";
  // The verdict is read only when gated is true; otherwise the page does not mention a gate.
  if (gated) {
    page += std::string(" <span class=\"verdict ") +
            (verdict.passed ? "passed\">The gate passes" : "stopped\">The gate stops the rollout") +
            " (" + verdict.result + ")</span>";
  }
  page += "</p>\n";
  page +=
      "<table>\n<tr><th>Station</th><th>State</th><th>Devices holding the list</th>"
      "<th>Why</th><th>Last record</th></tr>\n";
  for (const StationCount& count : report.stations) page += Row(count, why);
  page += "</table>\n</body></html>\n";
  return page;
}

}  // namespace quorvane::cli
