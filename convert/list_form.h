#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The form a barcode list file comes in: the tab-separated 8-bit text the reader takes, or what
// a spreadsheet saved instead.
namespace quorvane {

// What the first bytes of a list say of its encoding.
enum class TextForm : std::uint8_t {
  kPlain,    // no byte-order mark: read byte for byte
  kUtf8Bom,  // EF BB BF
  kUtf16Le,  // FF FE
  kUtf16Be,  // FE FF
};
TextForm FormOf(std::string_view bytes);

// A character of a converted list that the program's code page cannot hold, where it stands
// (lines and columns from 1, columns in characters).
struct UnmappableCharacter {
  int line = 0;
  int column = 0;
  std::string character;  // in UTF-8
  std::uint32_t code = 0;
};

// A list with a byte-order mark in the program's code page: the text, or the first character
// it cannot hold (a malformed UTF-16 or UTF-8 sequence counts as one, with code 0xFFFD).
struct ConvertedList {
  std::string text;
  std::optional<UnmappableCharacter> unmappable;
};
ConvertedList ConvertToCodePage(std::string_view bytes, TextForm form);

// What the file's form suggests where a list was rejected, in a line for the operator: a
// comma-separated export, UTF-16 text without its byte-order mark, a spreadsheet file itself.
// Nothing when its form tells nothing.
std::optional<std::string> FormHint(std::string_view bytes);

}  // namespace quorvane
