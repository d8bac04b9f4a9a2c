// The form a barcode list file comes in: the tab-separated 8-bit text the reader takes, text in
// UTF-8 or UTF-16 that it converts first, or something that is not text at all (what a
// spreadsheet saves in its own format).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// What a list's bytes say of their encoding.
enum class TextForm : std::uint8_t {
  kPlain,    // the code page: read byte for byte
  kUtf8Bom,  // EF BB BF
  kUtf16Le,  // FF FE
  kUtf16Be,  // FE FF
  kUtf8,     // no mark, but strict UTF-8 with at least one character beyond ASCII
};

// The form of `bytes`: a byte-order mark decides; without one, text that is strict UTF-8 (no
// overlong forms, no surrogates, nothing beyond U+10FFFF, no byte out of place) up to the first
// 0x1A, where the reader stops, and holds a multi-byte character is UTF-8; anything else is the
// code page.
TextForm FormOf(std::string_view bytes);

// A file that is no text at all, by what its first bytes tell.
enum class NotText : std::uint8_t {
  kXlsx,      // a zip whose first entry is an Office Open XML part
  kOds,       // a zip whose first entry is an OpenDocument spreadsheet's mimetype
  kZip,       // another zip: a spreadsheet too, most likely
  kXls,       // an OLE compound file
  kNulBytes,  // a NUL before the first 0x1A, without a UTF-16 mark
};
std::optional<NotText> NotTextForm(std::string_view bytes);

// Both in one reading of the bytes, as the list reader asks: the form is kPlain when the file is
// no text.
struct ListForm {
  std::optional<NotText> not_text;
  TextForm form = TextForm::kPlain;
};
ListForm FindListForm(std::string_view bytes);

// A short name of that form, for JSON: "xlsx", "ods", "xlsx or ods", "xls", "NUL bytes".
const char* NotTextName(NotText form);

// The encoding of a converted list is damaged: where, counted in bytes from the start of the
// file (the mark included) from 0.
struct EncodingDamage {
  enum class Kind : std::uint8_t {
    kUtf16CutShort,  // the UTF-16 text ends in the middle of a character
    kLoneSurrogate,  // a UTF-16 surrogate without its partner
    kNotUtf8,        // after a UTF-8 mark, a byte that is not UTF-8
  };
  Kind kind = Kind::kNotUtf8;
  std::size_t offset = 0;
};

// A character of a converted list that the program's code page cannot hold, where it stands
// (lines and columns from 1, columns in characters).
struct UnmappableCharacter {
  int line = 0;
  int column = 0;
  std::string character;  // in UTF-8
  std::uint32_t code = 0;
};

// A list in UTF-8 or UTF-16 in the program's code page: the text, or where its encoding is
// damaged, or the first character the code page cannot hold. A kPlain list is returned as it
// is; a kUtf8 list is converted up to its first 0x1A.
struct ConvertedList {
  std::string text;
  std::optional<EncodingDamage> damage;
  std::optional<UnmappableCharacter> unmappable;
};
ConvertedList ConvertToCodePage(std::string_view bytes, TextForm form);

// What the file's form suggests where a list was refused, in a line for the operator: a
// spreadsheet file itself, UTF-16 text without its byte-order mark, a comma-separated export.
// Nothing when its form tells nothing.
std::optional<std::string> FormHint(std::string_view bytes);

}  // namespace quorvane
