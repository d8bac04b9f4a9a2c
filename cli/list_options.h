#pragma once

#include <cstdio>
#include <string>

#include "cli/command.h"

namespace quorvane::cli {

// The words shared by the commands that read a barcode list.
struct ListOptions {
  bool any_length = false;  // the 13-digit check is off
  std::string list;
  std::string output;  // -o, where the command takes one
};

// Fills `options` from `args`; with `output_wanted`, -o FILE is required. Says what is wrong
// on `err` and returns false when the words do not fit.
bool ParseListOptions(Args args, ListOptions& options, std::FILE* err, bool output_wanted = false);

}  // namespace quorvane::cli
