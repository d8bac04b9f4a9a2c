// The program's code page (GBK, the device's) and UTF-8: conversions both ways, exact or not.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quorvane {

// The program's texts are 8-bit in its code page, GBK (where the device's tools come from), on
// every system: the device shows GBK, whatever code page the computer runs in.
// Converts such a text to UTF-8, or says that it is not text in the code page.
Result<std::string> CodePageToUtf8Exactly(std::string_view text);
// The same, but a text that does not convert is returned as it is.
std::string CodePageToUtf8(std::string_view text);

// The other way: a UTF-8 text (a name the system or a device told) in the program's code page,
// for a log entry. A character the code page cannot hold becomes '?'; bytes that are not UTF-8
// are kept as they are.
std::string Utf8ToCodePage(std::string_view text);

// The same for a whole text that must convert exactly: nothing when a character has no place in
// the code page or the text is not UTF-8, with `failed_at` (when given) set to the offset in
// `text` of the first such character.
std::optional<std::string> Utf8ToCodePageExactly(std::string_view text,
                                                 std::size_t* failed_at = nullptr);

// The name of the program's code page, for the operator: "GBK".
std::string CodePageName();

}  // namespace quorvane
