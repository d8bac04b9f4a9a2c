// Lists as spreadsheets save them: UTF-8 and UTF-16 are converted into the code page before the
// checks, a file that is no text is refused before them, a damaged encoding is named with its
// byte, and a rejection that the file's form explains says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "convert/barcode_list.h"
#include "convert/conversion.h"
#include "convert/list_form.h"
#include "convert/text_encoding.h"
#include "tests/test_support.h"

namespace quorvane::testing {
namespace {

const std::string kFixtures = std::string(QUORVANE_FIXTURES) + "/spreadsheet";

struct Converted {
  ConversionResult result;
  std::vector<std::string> log;
  ListRejection rejection;
  std::unique_ptr<LookupImage> image = std::make_unique<LookupImage>();
};

std::vector<std::uint8_t> Bytes(const LookupImage& image) {
  const auto built = image.Built();
  return {built.begin(), built.end()};
}

Converted Convert(const std::string& path) {
  Converted c;
  RecordingOperator op;
  const std::atomic<bool> require{true};
  c.result = ConvertList(path, require, op, *c.image, &c.rejection);
  c.log = op.log;
  return c;
}

// Each export of one sheet, as LibreOffice Calc saves it (see fixtures/spreadsheet/export.sh).
void CheckExports(const std::string& folder) {
  const Converted gbk = Convert(folder + "/products-gbk.txt");
  ASSERT_EQ(gbk.result, ConversionResult::kConverted);
  EXPECT_EQ(gbk.log.front(), "Size is:107");  // read byte for byte, as ever

  // "Unicode text": UTF-16 with its mark, converted into the same bytes as the GBK export.
  const Converted utf16 = Convert(folder + "/products-utf16.txt");
  ASSERT_EQ(utf16.result, ConversionResult::kConverted);
  EXPECT_EQ(utf16.log.front(),
            "The list is UTF-16 (little-endian) text with a byte-order mark: converted to GBK "
            "before the checks.");
  EXPECT_EQ(utf16.log[1], "Size is:107");
  EXPECT_EQ(Bytes(*utf16.image), Bytes(*gbk.image));

  // UTF-8 without a mark is UTF-8 all the same: the same bytes again.
  const Converted utf8 = Convert(folder + "/products-utf8.txt");
  ASSERT_EQ(utf8.result, ConversionResult::kConverted);
  EXPECT_EQ(utf8.log.front(), "The list is UTF-8 text: converted to GBK before the checks.");
  EXPECT_EQ(utf8.log[1], "Size is:107");
  EXPECT_EQ(Bytes(*utf8.image), Bytes(*gbk.image));

  // The spreadsheet files themselves are no list: refused before anything is converted.
  for (const char* name : {"products.xlsx", "products.ods", "products.xls"}) {
    SCOPED_TRACE(name);
    const Converted sheet = Convert(folder + "/" + name);
    EXPECT_EQ(sheet.result, ConversionResult::kRejected);
    EXPECT_EQ(sheet.log,
              std::vector<std::string>{"This is a spreadsheet file, not a tab-separated list."});
    EXPECT_EQ(sheet.rejection.kind, ListRejection::Kind::kNotText);
    const std::string form = std::string(name).substr(9);
    EXPECT_EQ(sheet.rejection.value, form);
    EXPECT_EQ(sheet.rejection.hint, "The file is a spreadsheet (" + form +
                                        "), not text: open it and save it as 'Text (Tab "
                                        "delimited)'.");
  }

  const Converted comma = Convert(folder + "/products-comma.csv");
  EXPECT_EQ(comma.result, ConversionResult::kRejected);
  EXPECT_EQ(comma.log.back(),
            "The bar code in line 2 is larger than to 13 bits. Please adjust it and regenerate "
            "it.\r\n");
  EXPECT_EQ(comma.rejection.hint,
            "Line 2 has no TAB but commas or semicolons: is this a comma-separated file? Save it "
            "as tab-separated text ('Text (Tab delimited)').");
}

TEST(SpreadsheetExports, KeptExportsAreReadAsTheirFormSays) {
  CheckExports(kFixtures);
}

// The same with exports made now, where LibreOffice is installed.
TEST(SpreadsheetExports, FreshExportsFromLibreOffice) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "LibreOffice (soffice) is not installed; the exports kept as fixtures are "
                    "checked by KeptExportsAreReadAsTheirFormSays";
  }
  TempDir dir;
  ASSERT_EQ(std::system((kFixtures + "/export.sh '" + dir.File("") + "'").c_str()), 0);
  CheckExports(dir.File(""));
}

// Byte-order marks of every kind, and what cannot be converted: refused where it stands.
struct MarkCase {
  const char* name;
  std::string bytes;
  std::string text;  // the converted text; empty when refused
  int line = 0;      // where a character has no place in the code page
  int column = 0;
  std::uint32_t code = 0;
  std::optional<EncodingDamage::Kind> damage = std::nullopt;
  std::size_t offset = 0;  // of the damage, from the file's first byte
};

using testing::PrintTo;

class ByteOrderMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ByteOrderMarks, ConvertOrSayWhere) {
  const MarkCase& c = GetParam();
  const ConvertedList converted = ConvertToCodePage(c.bytes, FormOf(c.bytes));
  if (c.damage) {
    ASSERT_TRUE(converted.damage);
    EXPECT_EQ(converted.damage->kind, *c.damage);
    EXPECT_EQ(converted.damage->offset, c.offset);
    return;
  }
  ASSERT_FALSE(converted.damage);
  if (c.line == 0) {
    ASSERT_FALSE(converted.unmappable);
    EXPECT_EQ(converted.text, c.text);
    return;
  }
  ASSERT_TRUE(converted.unmappable);
  EXPECT_EQ(converted.unmappable->line, c.line);
  EXPECT_EQ(converted.unmappable->column, c.column);
  EXPECT_EQ(converted.unmappable->code, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    ListForm, ByteOrderMarks,
    ::testing::Values(MarkCase{"Utf8Mark",
                               "\xEF\xBB\xBF"
                               "A\t\xE7\xAC\x94\n",
                               "A\t\xB1\xCA\n"},
                      MarkCase{"Utf16LittleEndian",
                               std::string("\xFF\xFE"
                                           "A\0\t\0\x14\x7B\n\0",
                                           10),
                               "A\t\xB1\xCA\n"},
                      MarkCase{"Utf16BigEndian", std::string("\xFE\xFF\0A\0\t\x7B\x14\0\n", 10),
                               "A\t\xB1\xCA\n"},
                      MarkCase{"Utf8WithoutMark", "A\t\xE7\xAC\x94\n", "A\t\xB1\xCA\n"},
                      // GBK, and ASCII alone, are the code page: kept as they are.
                      MarkCase{"GbkIsKept", "A\t\xB1\xCA\n", "A\t\xB1\xCA\n"},
                      MarkCase{"AsciiIsKept", "A\tB\n", "A\tB\n"},
                      // Overlong, surrogate and cut-short forms are not UTF-8: the code page.
                      MarkCase{"OverlongIsNotUtf8", "A\t\xC0\xAF\n", "A\t\xC0\xAF\n"},
                      MarkCase{"SurrogateIsNotUtf8", "A\t\xED\xA0\x80\n", "A\t\xED\xA0\x80\n"},
                      MarkCase{"CutShortIsNotUtf8", "A\t\xE7\xAC\n", "A\t\xE7\xAC\n"},
                      // Only what comes before 0x1A is read, and decides.
                      MarkCase{"Utf8UpTo1A", "A\t\xE7\xAC\x94\n\x1A\xB1", "A\t\xB1\xCA\n"},
                      // A hot beverage (U+2615) on line 2, after four characters.
                      MarkCase{"NotInTheCodePage",
                               "\xEF\xBB\xBF"
                               "T\nab\xE7\xAC\x94z\xE2\x98\x95\n",
                               "", 2, 5, 0x2615},
                      MarkCase{"LoneSurrogate",
                               std::string("\xFF\xFE"
                                           "A\0\x00\xD8"
                                           "B\0",
                                           8),
                               "", 0, 0, 0, EncodingDamage::Kind::kLoneSurrogate, 4},
                      MarkCase{"LoneTrailSurrogate", std::string("\xFE\xFF\0A\xDC\x00", 6), "", 0,
                               0, 0, EncodingDamage::Kind::kLoneSurrogate, 4},
                      MarkCase{"OddByteAtTheEnd",
                               std::string("\xFF\xFE"
                                           "A\0B",
                                           5),
                               "", 0, 0, 0, EncodingDamage::Kind::kUtf16CutShort, 4},
                      MarkCase{"LeadSurrogateAtTheEnd",
                               std::string("\xFF\xFE"
                                           "A\0\x3D\xD8",
                                           6),
                               "", 0, 0, 0, EncodingDamage::Kind::kUtf16CutShort, 4},
                      // "Barcode\t" then GBK after a UTF-8 mark.
                      MarkCase{"GbkAfterUtf8Mark",
                               "\xEF\xBB\xBF"
                               "Barcode\t\xB1\xCA\n",
                               "", 0, 0, 0, EncodingDamage::Kind::kNotUtf8, 11}),
    [](const auto& row) { return std::string(row.param.name); });

// The one reading of a list's bytes, sixty-four at a time, against the plain rule byte by byte:
// where the first 0x1A is, whether a NUL or a high byte comes before it. Random texts of ASCII
// with a few of each put them on and across the block edges.
TEST(ListForm, TheByteSurveyFindsWhatTheRuleFinds) {
  std::mt19937 random(30);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(random() % 300, 'a');
    for (int k = static_cast<int>(random() % 4); k > 0 && !bytes.empty(); --k) {
      const char specials[] = {'\0', '\x1A', '\xB1', '\x80', '\x7F', '\t'};
      bytes[random() % bytes.size()] = specials[random() % sizeof specials];
    }
    ByteSurvey expected;
    expected.end = bytes.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\x1A' || bytes[i] == '\0') {
        expected.end = i;
        expected.nul = bytes[i] == '\0';
        break;
      }
      expected.high = expected.high || static_cast<unsigned char>(bytes[i]) >= 0x80;
    }
    const ByteSurvey found = SurveyBytes(bytes);
    ASSERT_EQ(found.end, expected.end) << round;
    ASSERT_EQ(found.nul, expected.nul) << round;
    ASSERT_EQ(found.high, expected.high) << round;
  }
}

// What a file's form suggests, beside a rejection.
TEST(ListForm, TheFileFormExplainsARejection) {
  const struct {
    std::string bytes;
    const char* starts;  // nullptr: nothing to suggest
  } rows[] = {
      {"Barcode,Name\n5012345678900,Pen\n", "Line 2 has no TAB but commas"},
      {"Barcode;Name\n5012345678900;Pen\n", "Line 2 has no TAB but commas or semicolons"},
      {std::string("B\0a\0r\0\n\0", 8), "The file holds NUL bytes"},
      {"PK\x03\x04 and the rest of a zip", "The file is a spreadsheet (xlsx or ods)"},
      {std::string("B\0a\0r\0\n\0", 8), "The file holds NUL bytes"},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 and the rest", "The file is a spreadsheet (xls)"},
      {"Barcode\tName\n50123456789001\tPen\n", nullptr},
      {"Barcode\tName\n5012,345678900\tPen\n", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bytes);
    const auto hint = FormHint(row.bytes);
    if (row.starts == nullptr) {
      EXPECT_FALSE(hint);
    } else {
      ASSERT_TRUE(hint);
      EXPECT_TRUE(hint->starts_with(row.starts)) << *hint;
    }
  }
}

// A list with a mark may take up to twice the limit in bytes; its text in the code page must
// still fit, and a refusal tells its size converted.
TEST(ListForm, TheSizeLimitHoldsForTheConvertedText) {
  TempDir dir;
  std::u16string text = u"Barcode\tName\r\n";
  while (text.size() * 2 < MaxListFileSize + 1000) text += u"5012345678900\tx\r\n";
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  // Over the limit in UTF-16, under it converted: read, and rejected only for its count.
  const Converted fits = Convert(dir.Write("fits.txt", bytes));
  EXPECT_EQ(fits.log[1], "Size is:" + std::to_string(text.size()));
  EXPECT_EQ(fits.rejection.kind, ListRejection::Kind::kTooManyBarcodes);
  // Four times the limit and more: too large, before anything is converted.
  bytes.append(4 * MaxListFileSize, 'x');
  const Converted large = Convert(dir.Write("large.txt", bytes));
  EXPECT_EQ(large.log.front(),
            "File size is larger than the limit. Please delete the bar code and regenerate it.");
  EXPECT_EQ(large.rejection.kind, ListRejection::Kind::kTooLarge);
  EXPECT_EQ(large.rejection.limit, static_cast<long long>(MaxListFileSize));
}

}  // namespace
}  // namespace quorvane::testing
