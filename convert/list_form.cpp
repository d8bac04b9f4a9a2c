#include "convert/list_form.h"

#include "base/code_page.h"
#include "base/translatable.h"
#include "base/utf8.h"

namespace quorvane {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// UTF-16 as UTF-8; where a unit pair is malformed, the offset in the UTF-8 text where it
// stands (the replacement character is written there).
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian, std::optional<std::size_t>& bad) {
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<std::uint32_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    std::uint32_t code = unit(i);
    if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (code >= 0xD800 && code < 0xE000) {
      if (!bad) bad = out.size();
      code = kReplacement;
    }
    AppendUtf8(out, code);
  }
  if (i < bytes.size() && !bad) bad = out.size();  // an odd byte at the end
  return out;
}

// The code point of the UTF-8 sequence at `at`, and its length.
std::uint32_t DecodeAt(std::string_view text, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (at + length > text.size() || (length == 1 && lead >= 0x80)) {
    length = 1;
    return kReplacement;
  }
  std::uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) {
      length = 1;
      return kReplacement;
    }
    code = (code << 6) | (next & 0x3F);
  }
  return code;
}

UnmappableCharacter Where(std::string_view text, std::size_t at) {
  UnmappableCharacter where;
  where.line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++where.line;
      line_start = i + 1;
    }
  }
  where.column = 1;
  for (std::size_t i = line_start; i < at;) {
    std::size_t length = 1;
    DecodeAt(text, i, length);
    i += length;
    ++where.column;
  }
  std::size_t length = 1;
  where.code = at < text.size() ? DecodeAt(text, at, length) : kReplacement;
  AppendUtf8(where.character, where.code);
  return where;
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

}  // namespace

TextForm FormOf(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return TextForm::kUtf8Bom;
  if (StartsWith(bytes, "\xFF\xFE")) return TextForm::kUtf16Le;
  if (StartsWith(bytes, "\xFE\xFF")) return TextForm::kUtf16Be;
  return TextForm::kPlain;
}

ConvertedList ConvertToCodePage(std::string_view bytes, TextForm form) {
  ConvertedList converted;
  std::optional<std::size_t> bad;
  std::string utf8;
  switch (form) {
    case TextForm::kPlain:
      converted.text = std::string(bytes);
      return converted;
    case TextForm::kUtf8Bom:
      utf8 = std::string(bytes.substr(3));
      break;
    case TextForm::kUtf16Le:
    case TextForm::kUtf16Be:
      utf8 = Utf16ToUtf8(bytes.substr(2), form == TextForm::kUtf16Be, bad);
      break;
  }
  std::size_t failed_at = 0;
  if (!bad) {
    if (auto text = Utf8ToCodePageExactly(utf8, &failed_at)) {
      converted.text = std::move(*text);
      return converted;
    }
    bad = failed_at;
  }
  converted.unmappable = Where(utf8, *bad);
  return converted;
}

// The hints are shown in the station window in the operator's language.
std::optional<std::string> FormHint(std::string_view bytes) {
  if (StartsWith(bytes, "PK\x03\x04")) {
    return QUORVANE_TRANSLATABLE(
        "ListHints",
        "The file is a spreadsheet (xlsx or ods), not text: open it and save it as 'Text (Tab "
        "delimited)'.");
  }
  if (StartsWith(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
    return QUORVANE_TRANSLATABLE(
        "ListHints",
        "The file is a spreadsheet (xls), not text: open it and save it as 'Text (Tab "
        "delimited)'.");
  }
  if (FormOf(bytes) == TextForm::kPlain && bytes.find('\0') != std::string_view::npos) {
    return QUORVANE_TRANSLATABLE(
        "ListHints",
        "The file holds NUL bytes: it is likely UTF-16 'Unicode text' without its byte-order "
        "mark. Save it as 'Text (Tab delimited)' or as 'Unicode text'.");
  }
  // Line 2, the first data line.
  const std::size_t first_end = bytes.find('\n');
  if (first_end == std::string_view::npos) return std::nullopt;
  std::string_view second = bytes.substr(first_end + 1);
  second = second.substr(0, second.find('\n'));
  if (second.find('\t') == std::string_view::npos &&
      (second.find(',') != std::string_view::npos || second.find(';') != std::string_view::npos)) {
    return QUORVANE_TRANSLATABLE(
        "ListHints",
        "Line 2 has no TAB but commas or semicolons: is this a comma-separated file? Save it "
        "as tab-separated text ('Text (Tab delimited)').");
  }
  return std::nullopt;
}

}  // namespace quorvane
