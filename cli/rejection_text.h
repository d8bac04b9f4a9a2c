// A refused list told on the command line: the figures and what the file's form suggests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/language.h"
#include "convert/barcode_list.h"

namespace quorvane::cli {

// What the log's text of a rejection leaves the operator guessing: the figures (the file's size
// and the limit, the line and its barcode, the two lines of a duplicate, the count and the
// limit), then what the file's form suggests. Lines for a terminal in `language`, none when
// nothing is to add.
std::vector<std::string> RejectionLines(const ListRejection& rejection,
                                        const Language& language = {});

// Those lines as one, in English, for a rejection's "plain" in JSON and records; empty when
// there are none.
std::string RejectionPlain(const ListRejection& rejection);

// Prints those lines on `out` in `language`, each indented by two spaces.
void TellRejection(std::FILE* out, const ListRejection& rejection, const Language& language = {});

// The same for JSON: {"line", "value", "limit", "hint"}, each null where it does not apply.
// "value" is the barcode, the character, the figure over its limit, the byte where an encoding
// is damaged, or the form of a file that is no text ("xlsx", "ods", "xls", ...).
nlohmann::json RejectionJson(const ListRejection& rejection);

}  // namespace quorvane::cli
