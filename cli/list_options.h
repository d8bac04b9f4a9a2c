#pragma once

#include <cstdio>
#include <string>

#include "base/regular_file.h"
#include "cli/command.h"

namespace quorvane::cli {

// The words shared by the commands that read a barcode list.
struct ListOptions {
  bool any_length = false;  // the 13-digit check is off
  std::string list;
  std::string output;  // -o, where the command takes one
  bool json = false;   // --json: one JSON document instead of the texts
  std::string record;  // --record FILE: a JSON line appended for the run
};

// The further options a command takes beside the list.
enum ListExtras : unsigned { kNoExtras = 0, kOutput = 1, kJson = 2, kRecord = 4 };

// Fills `options` from `args`; with `output_wanted`, -o FILE is required. Says what is wrong
// on `err` and returns false when the words do not fit.
bool ParseListOptions(Args args, ListOptions& options, std::FILE* err, unsigned extras = kNoExtras);

// How a command ends when the list was not taken: a rejected list (or a missing one, which the
// reader rejects in its own words) fails; a path that names no readable file is an I/O error.
Outcome ListRefusal(FileProblem problem);

}  // namespace quorvane::cli
