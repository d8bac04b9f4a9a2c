/*
 * Tests how a tab-separated barcode list becomes entries, and what is logged when it is accepted
 * or rejected. A table of small named texts goes through Parse, and its log and optional entries
 * are compared with the expected ones. Further tests take the same path at the limits: too many
 * barcodes, too many titles, empty input. Key conversion and the duplicate search are also called
 * directly. At the end, random lines are parsed and their record texts compared with a plain
 * restatement of the rule.
 */
#include "convert/barcode_list.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace quorvane {
namespace {

using testing::Parse;

// One entry in readable form. The barcode is turned into a key with MakeBarcodeKey only when it is
// compared.
struct Expected {
  std::string barcode;
  std::string record;
  // The title line is 1, even when it is empty. Skipped lines after it get no number.
  int line;
};

struct ListCase {
  const char* name;
  std::string text;
  bool require_13_digits;
  // Compared whole and in order. A wrong length leaves only its own message, while a duplicate is
  // reported after the "There are N" line.
  std::vector<std::string> log;
  // An empty vector is not the same as nothing: TitleOnly is accepted with no entries.
  std::optional<std::vector<Expected>> entries;  // nothing: rejected
};

// The messages are matched byte for byte, including the final CR LF here and its absence in Same.
std::string Long(int line) {
  return "The bar code in line " + std::to_string(line) +
         " is larger than to 13 bits. Please adjust it and regenerate it.\r\n";
}
std::string Short(int line) {
  return "The bar code in line " + std::to_string(line) +
         " is less than 13 digits, please adjust and regenerate\r\n";
}
// The line where the barcode first occurs comes first.
std::string Same(int a, int b) {
  return "Lines " + std::to_string(a) + " and " + std::to_string(b) +
         " have the same barcode. Please change them and regenerate them.";
}
const std::string kTooMany =
    "File length is more than 2000 bars. Please delete the barcode and regenerate it.";

std::vector<ListCase> Cases() {
  // In LoneCrAndCtrlZ only one CR is dropped before the LF, so "x\r\r\n" keeps a CR, and the text
  // ends at 0x1A, so barcode 9 is never seen. That literal is split because the 9 would otherwise
  // be read as part of the hex escape.
  return {
      {"TitleOnly", "Barcode\tName\r\n", true, {"There are 0"}, std::vector<Expected>{}},
      {"EmptyTitleLineGivesNoTitles",
       "\n1234567890128\tPen\n",
       true,
       {"There are 1"},
       std::vector<Expected>{{"1234567890128", "Pen\n", 2}}},
      {"EmptyValueKeepsItsTitleAndFinalTabAddsNothing",
       "Code\tName\tSize\tColour\n1234567890128\tPen\t\tBlue\t\n",
       true,
       {"There are 1"},
       std::vector<Expected>{{"1234567890128", "Name:Pen\nSize:\nColour:Blue\n", 2}}},
      {"ValueWithoutTitle",
       "Code\tName\n1\tPen\t7\n",
       false,
       {"There are 1"},
       std::vector<Expected>{{"1", "Name:Pen\n7\n", 2}}},
      {"EmptyTitleKeepsItsColon",
       "Code\t\tName\t\n1\ta\tb\n",
       false,
       {"There are 1"},
       std::vector<Expected>{{"1", ":a\nName:b\n", 2}}},
      {"TitleLineWithoutTabNamesOnlyTheBarcodeColumn",
       "Barcode\n1\tPen\n",
       false,
       {"There are 1"},
       std::vector<Expected>{{"1", "Pen\n", 2}}},
      {"NothingAfterTheTabGivesAnEmptyRecord",
       "Code\tName\n1234567890128\t\n",
       true,
       {"There are 1"},
       std::vector<Expected>{{"1234567890128", "", 2}}},
      {"LineWithoutTabIsABarcodeWithoutValues",
       "Code\tName\n42\n1234567890128\n",
       false,
       {"There are 2"},
       std::vector<Expected>{{"42", "", 2}, {"1234567890128", "", 3}}},
      {"LineWithoutTabStillHasItsLengthChecked",
       "Code\tName\n12345678901234\n",
       false,
       {Long(2)},
       std::nullopt},
      {"ShortLineWithoutTabWith13Digits", "Code\tName\n42\n", true, {Short(2)}, std::nullopt},
      {"FourteenBytesOnCountedLine3",
       "Code\tName\n1234567890128\tA\n12345678901234\tB\n",
       true,
       {Long(3)},
       std::nullopt},
      {"TwelveBytesOnCountedLine3",
       "Code\tName\n1234567890128\tA\n123456789012\tB\n",
       true,
       {Short(3)},
       std::nullopt},
      {"LeadingTabRejectedWith13Digits", "Code\tName\n\tX\n", true, {Short(2)}, std::nullopt},
      {"LeadingTabSkippedWithoutTheCheck",
       "Code\tName\n\tX\n12\tA\n12\tB\n",
       false,
       {"There are 2", Same(2, 3)},
       std::nullopt},
      {"EmptyLinesAreSkippedAndNotCounted",
       "Code\tName\r\n\r\n\r\r\n1234567890128\tA\r\n\n\n1234567890128\tB\r\n",
       true,
       {"There are 2", Same(2, 3)},
       std::nullopt},
      {"FirstPairByItsFirstLineXYXY",
       "C\tN\nX\t1\nY\t2\nX\t3\nY\t4\n",
       false,
       {"There are 4", Same(2, 4)},
       std::nullopt},
      {"FirstPairByItsFirstLineXYYX",
       "C\tN\nX\t1\nY\t2\nY\t3\nX\t4\n",
       false,
       {"There are 4", Same(2, 5)},
       std::nullopt},
      {"CrLfAndLfGiveTheSameEntries",
       "C\tN\r\n7\ta\rb\r\n8\tc\n",
       false,
       {"There are 2"},
       std::vector<Expected>{{"7", "N:a\rb\n", 2}, {"8", "N:c\n", 3}}},
      {"LoneCrAndCtrlZ",
       "C\tN\n7\tx\r\r\n8\ty\x1A"
       "9\tz\n",
       false,
       {"There are 2"},
       std::vector<Expected>{{"7", "N:x\r\n", 2}, {"8", "N:y\n", 3}}},
      {"LastLineWithoutLineFeed",
       "C\tN\n7\tx",
       false,
       {"There are 1"},
       std::vector<Expected>{{"7", "N:x\n", 2}}},
      {"FailureStopsTheReadingAtOnce",
       "C\tN\n12345678901234\n\tX\n",
       true,
       {Long(2)},
       std::nullopt},
  };
}

using testing::PrintTo;

class ListCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListCases, LogsAndEntries) {
  const ListCase& c = GetParam();
  const auto outcome = Parse(c.text, c.require_13_digits);
  EXPECT_EQ(outcome.log, c.log);
  // This must stop the test on a mismatch, since the lines below dereference both optionals.
  ASSERT_EQ(outcome.entries.has_value(), c.entries.has_value());
  if (!c.entries) return;
  ASSERT_EQ(outcome.entries->size(), c.entries->size());
  for (std::size_t i = 0; i < c.entries->size(); ++i) {
    const BarcodeEntry& got = (*outcome.entries)[i];
    const Expected& want = (*c.entries)[i];
    EXPECT_EQ(got.key, MakeBarcodeKey(want.barcode)) << i;
    EXPECT_EQ(got.record_text, want.record) << i;
    EXPECT_EQ(got.line, want.line) << i;
  }
}

// The row's name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(BarcodeList, ListCases, ::testing::ValuesIn(Cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// "42" is stored as 0x34 0x32 and then 0xFF up to the key's size. Reading it back drops the
// filler, and a 13-digit barcode comes back whole.
TEST(BarcodeKey, ShortBarcodeIsFilledWithFF) {
  const BarcodeKey key = MakeBarcodeKey("42");
  EXPECT_EQ(key[0], 0x34);
  EXPECT_EQ(key[1], 0x32);
  for (std::size_t i = 2; i < key.size(); ++i) EXPECT_EQ(key[i], 0xFF);
  EXPECT_EQ(BarcodeOfKey(key), "42");
  EXPECT_EQ(BarcodeOfKey(MakeBarcodeKey("1234567890128")), "1234567890128");
}

// Counting up from 1000000000000 keeps each barcode distinct and 13 digits long, so neither the
// length check nor the duplicate search can reject the list.
std::string Lines(std::size_t count) {
  std::string text = "Code\tName\n";
  for (std::size_t i = 0; i < count; ++i) text += std::to_string(1000000000000 + i) + "\tx\n";
  return text;
}

TEST(BarcodeList, TwoThousandBarcodesPassAndOneMoreIsRejected) {
  const auto accepted = Parse(Lines(2000), true);
  ASSERT_TRUE(accepted.entries);
  EXPECT_EQ(accepted.log, std::vector<std::string>{"There are 2000"});

  const auto rejected = Parse(Lines(2001), true);
  EXPECT_FALSE(rejected.entries);
  EXPECT_EQ(rejected.log, (std::vector<std::string>{"There are 2001", kTooMany}));
}

TEST(BarcodeList, MoreLinesThanTheTablesAreCountedThenRejected) {
  // Lines beyond every table are still checked and counted; duplicates among them do not matter.
  std::string text = "C\tN\n";
  // The lines all hold the same barcode, yet the log expects no duplicate message: being over the
  // limit decides first.
  for (int i = 0; i < 5000; ++i) text += "1\n";
  const auto outcome = Parse(text, false);
  EXPECT_FALSE(outcome.entries);
  EXPECT_EQ(outcome.log, (std::vector<std::string>{"There are 5000", kTooMany}));
}

TEST(BarcodeList, EmptyInputIsRejectedWithItsOwnMessage) {
  // The second text starts with 0x1A, which ends it before any line, so it counts as empty. The
  // literal is split because C is a hex digit too.
  for (const std::string_view text : {std::string_view(""), std::string_view("\x1A"
                                                                             "C\tN\n")}) {
    const auto outcome = Parse(text, false);
    EXPECT_FALSE(outcome.entries);
    ASSERT_EQ(outcome.log.size(), 1u);
    EXPECT_NE(outcome.log[0].find("empty"), std::string::npos);
    EXPECT_EQ(outcome.log[0].find("-1"), std::string::npos);
  }
}

// The barcode column's own title is not counted: "Code" plus T1 to T16 is accepted.
TEST(BarcodeList, SixteenValueTitlesFitAndSeventeenAreRejected) {
  std::string titles = "Code";
  for (int i = 1; i <= 16; ++i) titles += "\tT" + std::to_string(i);
  // The row carries one value of sixteen letters, not sixteen values; only the number of titles is
  // under test.
  const auto sixteen = Parse(titles + "\n1\t" + std::string(16, 'v') + "\n", false);
  EXPECT_TRUE(sixteen.entries);

  const auto seventeen = Parse(titles + "\tT17\n1\tv\n", false);
  EXPECT_FALSE(seventeen.entries);
  ASSERT_EQ(seventeen.log.size(), 1u);
  EXPECT_NE(seventeen.log[0].find("Line 1"), std::string::npos);
  EXPECT_NE(seventeen.log[0].find("16"), std::string::npos);

  // A trailing TAB after the sixteenth title adds no seventeenth.
  EXPECT_TRUE(Parse(titles + "\t\n1\tv\n", false).entries);
}

// One title meets twenty values: v0 becomes "A:v0" and v1 to v19 stand alone. The result is 72
// bytes, so the cut at 200 plays no part.
TEST(BarcodeList, ValuesBeyondTheTitleTableKeepTheirTexts) {
  std::string line = "1";
  for (int i = 0; i < 20; ++i) line += "\tv" + std::to_string(i);
  const auto outcome = Parse("Code\tA\n" + line + "\n", false);
  ASSERT_TRUE(outcome.entries);
  std::string expected = "A:v0\n";
  for (int i = 1; i < 20; ++i) expected += "v" + std::to_string(i) + "\n";
  EXPECT_EQ((*outcome.entries)[0].record_text, expected);
}

// The result holds positions from 0, not line numbers. A is at 0, 4 and 6, B at 1 and 3, C at 2
// and 5. B repeats soonest, but A starts first, and its nearest repeat is 4, giving 0 and 4.
TEST(FindDuplicateBarcodes, SmallestFirstLineThenSmallestSecondLine) {
  const auto key = [](const char* barcode) { return BarcodeEntry{MakeBarcodeKey(barcode), "", 0}; };
  BarcodeList entries = {key("A"), key("B"), key("C"), key("B"), key("A"), key("C"), key("A")};
  const auto pair = FindDuplicateBarcodes(entries);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->first, 0u);
  EXPECT_EQ(pair->second, 4u);
  EXPECT_FALSE(FindDuplicateBarcodes({key("A"), key("B")}));
  EXPECT_FALSE(FindDuplicateBarcodes({}));
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

// The record text as the rule states it, without any shortcut: every value after its title
// (or alone) and LF, the last value only when not empty; then the first 200 bytes.
std::string ReferenceRecord(const std::vector<std::string>& titles, const std::string& values) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t tab; (tab = values.find('\t', start)) != std::string::npos; start = tab + 1) {
    pieces.push_back(values.substr(start, tab - start));
  }
  // What follows the last TAB is a piece even when empty, so there is always at least one.
  pieces.push_back(values.substr(start));
  std::string text;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    // Only an empty last piece is dropped. With the titles below, "a\t\tb\t" gives "Name:a", ":"
    // and "Price:b", each with its LF.
    if (k + 1 == pieces.size() && pieces[k].empty()) break;
    if (k < titles.size()) text += titles[k] + ":";
    text += pieces[k] + "\n";
  }
  // The cut comes after joining, so it can fall inside a title or a value.
  return text.substr(0, MaxRecordTextLength);
}

TEST(BarcodeList, RecordTextsMatchTheRuleForRandomLines) {
  // The fixed seed gives the same lines on every run, so a failure can be repeated.
  std::mt19937 random(11);
  const std::vector<std::string> titles = {"Name", "", "Price", "A long column title"};
  for (int round = 0; round < 300; ++round) {
    std::string values;
    // One to seven values against four titles, so some lines have values without a title.
    const int count = 1 + static_cast<int>(random() % 7);
    for (int i = 0; i < count; ++i) {
      if (i > 0) values += '\t';
      // About a third of the values are empty and the rest have up to 119 bytes, so two long ones
      // can already pass the limit. The letter tells the value's position.
      values += std::string(random() % 3 == 0 ? 0 : random() % 120, static_cast<char>('a' + i));
    }
    // The title line must spell out the same titles as the vector above, after the barcode column;
    // the two TABs in a row make the empty one.
    const auto outcome =
        testing::Parse("Code\tName\t\tPrice\tA long column title\n1\t" + values, false);
    ASSERT_TRUE(outcome.entries);
    EXPECT_EQ((*outcome.entries)[0].record_text, ReferenceRecord(titles, values)) << values;
  }
}

}  // namespace
}  // namespace quorvane
