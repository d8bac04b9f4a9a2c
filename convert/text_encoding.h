// Reading UTF-8 and UTF-16 strictly: where a text stops being what it claims to be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// The offset in `text` of the first byte that does not begin a strict UTF-8 character (an
// overlong form, a surrogate, a code point past U+10FFFF, a continuation byte out of place or a
// sequence cut short all count); none when the whole text is UTF-8.
std::optional<std::size_t> FirstNonUtf8(std::string_view text);

// What one reading of a file's bytes finds before its first 0x1A, where the list reader stops.
struct ByteSurvey {
  std::size_t end = 0;  // the offset of the first 0x1A, or the size
  bool nul = false;     // a NUL before `end` (the survey stops at the first)
  bool high = false;    // a byte of 0x80 or more before `end`, or before the NUL
};
ByteSurvey SurveyBytes(std::string_view bytes);

// UTF-16 as UTF-8, or the first place where it is not UTF-16.
struct Utf16Text {
  enum class Problem : std::uint8_t {
    kNone,
    kCutShort,       // the text ends in the middle of a character (an odd byte, or a lead
                     // surrogate at the very end)
    kLoneSurrogate,  // a surrogate without its partner
  };
  std::string utf8;
  Problem problem = Problem::kNone;
  std::size_t offset = 0;  // in the UTF-16 bytes, where the character with the problem starts
};
Utf16Text Utf16ToUtf8(std::string_view bytes, bool big_endian);

}  // namespace quorvane
