// Lists that are not lists, as shop staff export them: spreadsheet files, UTF-8 without a mark,
// damaged UTF-16, text at and over the size limit, NUL bytes, and lists with no barcode. Each
// file gets its verdict and its plain words, and a refused one leaves the device as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "tests/cli_support.h"
#include "tests/test_support.h"

namespace quorvane::testing {
namespace {

const std::string kExample = std::string(QUORVANE_EXAMPLES) + "/barcodes.txt";
const std::string kSheets = std::string(QUORVANE_FIXTURES) + "/spreadsheet";

// ASCII text as UTF-16, little-endian, with its mark.
std::string Utf16(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// A list whose text is exactly `size` bytes: 2000 distinct barcodes and long names.
std::string ListOfSize(std::size_t size) {
  std::string text = "Barcode\tName\r\n";
  const std::size_t per_line = (size - text.size()) / 2000;
  for (int i = 0; i < 2000; ++i) {
    std::string line = std::to_string(5000000000000 + i) + "\t";
    line += std::string(per_line - line.size() - 2, 'n') + "\r\n";
    text += line;
  }
  text.insert(text.size() - 2, size - text.size(), 'n');
  return text;
}

// The smallest zip a spreadsheet program could leave: one entry, named as in an xlsx, and no
// line end anywhere.
std::string TinyXlsx() {
  const std::string name = "[Content_Types].xml";
  std::string zip = "PK\x03\x04";
  zip += std::string("\x14", 1) + std::string(25, '\0');
  zip[26] = static_cast<char>(name.size());
  zip += name + "<Types/>";
  return zip;
}

struct ListFile {
  const char* name;
  std::string path;     // a fixture, or
  std::string content;  // bytes written for the case
  const char* result;   // the result word
  const char* told;     // a line of the log, ours or the reader's
  const char* plain;    // the plain line under it; nullptr: the log's line says it all
};

void PrintTo(const ListFile& file, std::ostream* out) {
  *out << file.name;
}

std::vector<ListFile> AllListFiles() {
  const char* spreadsheet = "This is a spreadsheet file, not a tab-separated list.";
  const char* gbk_mark = "Barcode\t\xB1\xCA\n";  // GBK after a UTF-8 mark
  const std::string at_limit = ListOfSize(768000);
  return {
      {"LibreOfficeXlsx", kSheets + "/products.xlsx", "", "rejected", spreadsheet,
       "The file is a spreadsheet (xlsx), not text: open it and save it as 'Text (Tab "
       "delimited)'."},
      {"LibreOfficeOds", kSheets + "/products.ods", "", "rejected", spreadsheet,
       "The file is a spreadsheet (ods), not text: open it and save it as 'Text (Tab "
       "delimited)'."},
      {"LibreOfficeXls", kSheets + "/products.xls", "", "rejected", spreadsheet,
       "The file is a spreadsheet (xls), not text: open it and save it as 'Text (Tab "
       "delimited)'."},
      {"TinyXlsxWithoutLineEnd", "", TinyXlsx(), "rejected", spreadsheet,
       "The file is a spreadsheet (xlsx), not text: open it and save it as 'Text (Tab "
       "delimited)'."},
      {"OtherZip", "", "PK\x03\x04 and no entry to speak of", "rejected", spreadsheet,
       "The file is a spreadsheet (xlsx or ods), not text: open it and save it as 'Text (Tab "
       "delimited)'."},
      {"Utf8WithoutMark", kSheets + "/products-utf8.txt", "", "ok",
       "The list is UTF-8 text: converted to GBK before the checks.", nullptr},
      {"GbkStaysGbk", std::string(QUORVANE_FIXTURES) + "/gbk-products.txt", "", "ok",
       "Size is:19217", nullptr},
      {"Utf16AtTheLimit", "", Utf16(at_limit), "ok", "Size is:768000", nullptr},
      {"Utf16OneByteOver", "", Utf16(ListOfSize(768001)), "rejected",
       "File size is larger than the limit. Please delete the bar code and regenerate it.",
       "The list converts to 768001 bytes; the limit is 768000."},
      {"Utf16Truncated", "", Utf16("Barcode\tName\n5012345678900\tPen\n").substr(0, 53), "rejected",
       "The UTF-16 text ends in the middle of a character at byte 52: the file is damaged or "
       "not UTF-16.",
       nullptr},
      {"Utf16LoneSurrogate", "",
       Utf16("Barcode\tName\n5012") + std::string("\x00\xD8", 2) + Utf16("\n").substr(2),
       "rejected", "A lone UTF-16 surrogate at byte 36: the file is damaged or not UTF-16.",
       nullptr},
      {"Utf8MarkBeforeGbk", "", std::string("\xEF\xBB\xBF") + gbk_mark, "rejected",
       "The file starts with a UTF-8 mark but byte 11 is not UTF-8: the file is damaged or not "
       "UTF-8.",
       nullptr},
      {"NulInAValue", "", std::string("Barcode\tName\n5012345678900\tP\0n\n", 31), "rejected",
       "This is not a tab-separated list: the file holds NUL bytes.",
       "The file holds NUL bytes: it is likely UTF-16 'Unicode text' without its byte-order "
       "mark. Save it as 'Text (Tab delimited)' or as 'Unicode text'."},
      {"NulAfterTheEnd", "", std::string("Barcode\tName\n5012345678900\tPen\n\x1A\0\0", 34), "ok",
       "There are 1", nullptr},
  };
}

class ListFiles : public ::testing::TestWithParam<ListFile> {
 protected:
  std::string Path() {
    const ListFile& file = GetParam();
    return file.path.empty() ? dir_.Write("list.txt", file.content) : file.path;
  }
  TempDir dir_;
};

bool Told(const nlohmann::json& log, const std::string& text) {
  for (const auto& entry : log) {
    if (entry["text"] == text) return true;
  }
  return false;
}

// check: the verdict, the result word, the log's line and the plain line under it.
TEST_P(ListFiles, CheckTellsTheVerdictInPlainWords) {
  const ListFile& file = GetParam();
  const std::string path = Path();
  const bool accepted = std::string(file.result) == "ok";
  const CliRun text = Cli({"check", path});
  EXPECT_EQ(text.code, accepted ? 0 : 1) << text.out;
  EXPECT_NE(text.out.find(std::string(file.told) + "\n"), std::string::npos) << text.out;
  if (file.plain != nullptr) {
    EXPECT_NE(text.out.find("  " + std::string(file.plain) + "\n"), std::string::npos) << text.out;
  }
  const auto json = nlohmann::json::parse(Cli({"check", "--json", path}).out);
  EXPECT_EQ(json["result"], file.result);
  EXPECT_EQ(json["verdict"], accepted ? "accepted" : "rejected");
  EXPECT_TRUE(Told(json["log"], file.told)) << json["log"].dump();
  if (file.plain != nullptr && json["hint"].is_string()) {
    EXPECT_EQ(json["hint"], file.plain);
  }
}

// load, on one device, on all and armed: a refused file reaches no device, which keeps its list.
class RefusedListFiles : public ListFiles {};

TEST_P(RefusedListFiles, LeaveTheDeviceAsItWas) {
  const ListFile& file = GetParam();
  const std::string path = Path();
  const std::map<std::string, std::string> device{{"HIDSIM_MODE", "loader"},
                                                  {"HIDSIM_FLASH", dir_.File("flash.bin")}};
  ASSERT_EQ(DeviceCli(device, {"load", kExample}).code, 0);
  const std::string before = ReadFile(dir_.File("flash.bin"));
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"load", "--json", path},
        std::vector<std::string>{"load", "--json", "--all", path},
        std::vector<std::string>{"watch", "--json", "--count", "1", path}}) {
    SCOPED_TRACE(words[0] + (words.size() > 3 ? " " + words[2] : ""));
    const CliRun run = DeviceCli(device, words);
    EXPECT_EQ(run.code, 1) << run.out;
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["result"], "rejected");
    EXPECT_TRUE(Told(json["log"], file.told)) << run.out;
    if (json.contains("lamp")) {
      EXPECT_EQ(json["lamp"], "red");
    }
  }
  EXPECT_EQ(ReadFile(dir_.File("flash.bin")), before);
}

std::vector<ListFile> RefusedFiles() {
  std::vector<ListFile> refused = AllListFiles();
  std::erase_if(refused, [](const ListFile& file) { return std::string(file.result) == "ok"; });
  return refused;
}

const auto kCaseName = [](const auto& row) { return std::string(row.param.name); };
INSTANTIATE_TEST_SUITE_P(CliLists, ListFiles, ::testing::ValuesIn(AllListFiles()), kCaseName);
INSTANTIATE_TEST_SUITE_P(CliLists, RefusedListFiles, ::testing::ValuesIn(RefusedFiles()),
                         kCaseName);

// A list with no barcode would empty the device: load and watch refuse it unless asked, check
// takes it, and with --allow-empty the device is emptied.
TEST(CliEmptyList, IsWrittenOnlyWhenAllowed) {
  TempDir dir;
  const std::string empty = dir.Write("empty.txt", "Barcode\tName\r\n");
  const std::map<std::string, std::string> device{{"HIDSIM_MODE", "loader"},
                                                  {"HIDSIM_FLASH", dir.File("flash.bin")}};
  ASSERT_EQ(DeviceCli(device, {"load", kExample}).code, 0);
  const std::string before = ReadFile(dir.File("flash.bin"));
  const std::string refusal =
      "This list holds no barcodes: loading it would empty the device. Use erase to empty a "
      "device, or --allow-empty.";

  EXPECT_EQ(Cli({"check", empty}).code, 0);
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"load", empty}, std::vector<std::string>{"load", "--all", empty},
        std::vector<std::string>{"watch", empty}}) {
    SCOPED_TRACE(words[0] + " " + words[1]);
    const CliRun text = DeviceCli(device, words);
    EXPECT_EQ(text.code, 1) << text.out;
    EXPECT_NE(text.out.find("] " + refusal + "\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Lamp: red"), std::string::npos) << text.out;
  }
  const auto json = nlohmann::json::parse(DeviceCli(device, {"load", "--json", empty}).out);
  EXPECT_EQ(json["result"], "rejected");
  EXPECT_EQ(json["log"].back()["text"], refusal);
  EXPECT_EQ(ReadFile(dir.File("flash.bin")), before);

  const CliRun allowed = DeviceCli(device, {"load", "--allow-empty", empty});
  EXPECT_EQ(allowed.code, 0) << allowed.out;
  const CliRun inspect = Cli({"inspect", "--flash", dir.File("flash.bin")});
  EXPECT_NE(inspect.out.find("Barcodes: 0\n"), std::string::npos) << inspect.out;
}

}  // namespace
}  // namespace quorvane::testing
