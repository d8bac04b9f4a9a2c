/*
 * Classifies a list's bytes and turns UTF-8 or UTF-16 text into the program's code page.
 * FindListForm makes the decision, and FormOf, NotTextForm and FormHint go through it too. Its
 * form is then handed to ConvertToCodePage, which relies on it to know how many mark bytes to
 * skip. UTF-16 goes through UTF-8 first, so one final step serves each encoded form and a
 * character that does not fit is located in UTF-8 text.
 */
#include "convert/list_form.h"

#include "base/code_page.h"
#include "base/translatable.h"
#include "base/utf8.h"
#include "convert/text_encoding.h"

namespace quorvane {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// Input shorter than the prefix compares unequal, since substr stops at the end.
bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// The code point of the UTF-8 sequence at `at`, and its length (text already found UTF-8).
std::uint32_t DecodeAt(std::string_view text, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A sequence cut off by the end, or a stray continuation byte, counts as one replacement
  // character. The length is never 0, so a caller stepping by it always moves on.
  if (at + length > text.size() || (length == 1 && lead >= 0x80)) {
    length = 1;
    return kReplacement;
  }
  // The shift keeps just the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
  // and 4. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
  std::uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (std::size_t k = 1; k < length; ++k) {
    code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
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

// What the first entry of a zip is named, where its local header holds it.
std::string_view FirstZipEntry(std::string_view bytes) {
  // The fixed part of a zip local header is 30 bytes, with the name's length at 26, low byte
  // first. A name running past the end is cut there.
  constexpr std::size_t kNameAt = 30;
  if (bytes.size() < kNameAt) return {};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const std::size_t length = byte(26) | (byte(27) << 8);
  return bytes.substr(kNameAt, length);
}

}  // namespace

// The order of the tests matters: zip and OLE files usually hold NULs, and so does ASCII text in
// UTF-16, so their signatures must be tried before the NUL test.
ListForm FindListForm(std::string_view bytes) {
  ListForm found;
  if (StartsWith(bytes, "PK\x03\x04")) {
    const std::string_view entry = FirstZipEntry(bytes);
    // An OpenDocument file stores its mimetype first, uncompressed, right after the name.
    if (entry == "mimetype" &&
        bytes.substr(0, 256).find("application/vnd.oasis.opendocument.spreadsheet") !=
            std::string_view::npos) {
      found.not_text = NotText::kOds;
    } else if (entry == "[Content_Types].xml" || entry.starts_with("_rels/") ||
               entry.starts_with("docProps/") || entry.starts_with("xl/")) {
      found.not_text = NotText::kXlsx;
    } else {
      // A zip whose mimetype entry names something other than a spreadsheet ends up here as well.
      found.not_text = NotText::kZip;
    }
    return found;
  }
  if (StartsWith(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
    found.not_text = NotText::kXls;
    return found;
  }
  if (StartsWith(bytes, "\xFF\xFE")) {
    found.form = TextForm::kUtf16Le;
    return found;
  }
  if (StartsWith(bytes, "\xFE\xFF")) {
    found.form = TextForm::kUtf16Be;
    return found;
  }
  const ByteSurvey survey = SurveyBytes(bytes);
  // NUL is tested before the UTF-8 mark, so a marked file with a NUL in the surveyed part is no
  // text.
  if (survey.nul) {
    found.not_text = NotText::kNulBytes;
  } else if (StartsWith(bytes, "\xEF\xBB\xBF")) {
    found.form = TextForm::kUtf8Bom;
  } else if (survey.high && !FirstNonUtf8(bytes.substr(0, survey.end))) {
    found.form = TextForm::kUtf8;
  }
  return found;
}

// Also kPlain for a file that is no text; NotTextForm tells the two apart.
TextForm FormOf(std::string_view bytes) {
  return FindListForm(bytes).form;
}

std::optional<NotText> NotTextForm(std::string_view bytes) {
  return FindListForm(bytes).not_text;
}

const char* NotTextName(NotText form) {
  switch (form) {
    case NotText::kXlsx:
      return "xlsx";
    case NotText::kOds:
      return "ods";
    case NotText::kZip:
      return "xlsx or ods";
    case NotText::kXls:
      return "xls";
    case NotText::kNulBytes:
      break;
  }
  return "NUL bytes";
}

// At most one of damage and unmappable is set, and text stays empty with either. The form must fit
// the bytes: substr throws if they are shorter than the mark to be skipped.
ConvertedList ConvertToCodePage(std::string_view bytes, TextForm form) {
  ConvertedList converted;
  std::string utf8_text;
  std::string_view utf8;
  const auto damaged = [&](EncodingDamage::Kind kind, std::size_t offset) {
    converted.damage = EncodingDamage{kind, offset};
    return converted;
  };
  switch (form) {
    case TextForm::kPlain:
      converted.text = std::string(bytes);
      return converted;
    case TextForm::kUtf8:
      // Only the part before the end mark was checked as UTF-8, so what follows must not reach the
      // converter.
      utf8 = bytes.substr(0, SurveyBytes(bytes).end);
      break;
    case TextForm::kUtf8Bom:
      utf8 = bytes.substr(3);
      if (const auto bad = FirstNonUtf8(utf8)) {
        // The check starts after the mark, so its 3 bytes are added back: a bad byte right behind
        // the mark is at offset 3.
        return damaged(EncodingDamage::Kind::kNotUtf8, 3 + *bad);
      }
      break;
    case TextForm::kUtf16Le:
    case TextForm::kUtf16Be: {
      Utf16Text decoded = Utf16ToUtf8(bytes.substr(2), form == TextForm::kUtf16Be);
      switch (decoded.problem) {
        case Utf16Text::Problem::kCutShort:
          return damaged(EncodingDamage::Kind::kUtf16CutShort, 2 + decoded.offset);
        case Utf16Text::Problem::kLoneSurrogate:
          return damaged(EncodingDamage::Kind::kLoneSurrogate, 2 + decoded.offset);
        case Utf16Text::Problem::kNone:
          break;
      }
      utf8_text = std::move(decoded.utf8);
      // The view is taken after the move and from the outer string, because `decoded` is gone once
      // this case ends.
      utf8 = utf8_text;
      break;
    }
  }
  std::size_t failed_at = 0;
  if (auto text = Utf8ToCodePageExactly(utf8, &failed_at)) {
    converted.text = std::move(*text);
    return converted;
  }
  converted.unmappable = Where(utf8, failed_at);
  return converted;
}

// The hints are shown in the station window in the operator's language.
std::optional<std::string> FormHint(std::string_view bytes) {
  if (const auto not_text = NotTextForm(bytes)) {
    switch (*not_text) {
      case NotText::kXlsx:
        return QUORVANE_TRANSLATABLE(
            "ListHints",
            "The file is a spreadsheet (xlsx), not text: open it and save it as 'Text (Tab "
            "delimited)'.");
      case NotText::kOds:
        return QUORVANE_TRANSLATABLE(
            "ListHints",
            "The file is a spreadsheet (ods), not text: open it and save it as 'Text (Tab "
            "delimited)'.");
      case NotText::kZip:
        return QUORVANE_TRANSLATABLE(
            "ListHints",
            "The file is a spreadsheet (xlsx or ods), not text: open it and save it as 'Text "
            "(Tab delimited)'.");
      case NotText::kXls:
        return QUORVANE_TRANSLATABLE(
            "ListHints",
            "The file is a spreadsheet (xls), not text: open it and save it as 'Text (Tab "
            "delimited)'.");
      case NotText::kNulBytes:
        return QUORVANE_TRANSLATABLE(
            "ListHints",
            "The file holds NUL bytes: it is likely UTF-16 'Unicode text' without its "
            "byte-order mark. Save it as 'Text (Tab delimited)' or as 'Unicode text'.");
    }
  }
  // Line 2, the first data line.
  const std::size_t first_end = bytes.find('\n');
  if (first_end == std::string_view::npos) return std::nullopt;
  std::string_view second = bytes.substr(first_end + 1);
  // Without a second LF, find gives npos and the rest of the file is the line.
  second = second.substr(0, second.find('\n'));
  // One TAB anywhere in the line rules the hint out: "123;5" gets it, "123", TAB, "5;6" does not.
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
