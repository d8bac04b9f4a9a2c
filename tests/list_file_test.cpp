// Reading the list from disk: the open, the size limit and the "Size is" line.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "convert/barcode_list.h"
#include "tests/test_support.h"

namespace quorvane {
namespace {

using testing::RecordingOperator;
using testing::TempDir;

// Expected both for a missing file and for a missing parent folder.
const std::string kNoFile =
    "No files, please check that the file path is correct or occupied by other software.";
const std::string kTooLarge =
    "File size is larger than the limit. Please delete the bar code and regenerate it.";

// Returns the operator's log whether or not the list was accepted; pass `accepted` to learn which.
// The requirement flag is off, so the one-digit barcode of ListOfSize() passes.
std::vector<std::string> ReadLog(const std::string& path, bool* accepted = nullptr) {
  RecordingOperator op;
  const std::atomic<bool> require = false;
  const auto entries = ReadBarcodeList(path, require, op);
  if (accepted) *accepted = entries.has_value();
  return op.log;
}

// A list of exactly `size` bytes: a title line, one barcode, padding in its value.
std::string ListOfSize(std::size_t size) {
  // The fixed text takes 12 bytes and the final newline one, so 768000 needs 767987 padding
  // characters. A size below 13 would wrap the unsigned subtraction.
  std::string text = "Code\tName\n1\t";
  text += std::string(size - text.size() - 1, 'x');
  return text + "\n";
}

TEST(ReadBarcodeList, SizeLimitIsInclusive) {
  TempDir dir;
  bool accepted = false;
  EXPECT_EQ(ReadLog(dir.Write("max.txt", ListOfSize(768000)), &accepted),
            (std::vector<std::string>{"Size is:768000", "There are 1"}));
  EXPECT_TRUE(accepted);
  // One byte over the limit gives the refusal alone: no "Size is" line comes before it.
  EXPECT_EQ(ReadLog(dir.Write("over.txt", ListOfSize(768001)), &accepted),
            std::vector<std::string>{kTooLarge});
  EXPECT_FALSE(accepted);
}

// Only a regular file is read: anything else is refused at once, in its own words, and a
// FIFO with no writer does not stall the reader.
TEST(ReadBarcodeList, PathsThatAreNotListFilesAreRefusedInTheirOwnWords) {
  TempDir dir;
#ifndef _WIN32
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
#endif
  // Each row pairs the exact log line with the FileProblem that callers get through ListRejection.
  // dir.File("") stands for the temporary folder itself, and /dev/zero never reaches an end, so it
  // must be refused without reading it through.
  struct Case {
    std::string path;
    std::string text;
    FileProblem problem;
  } cases[] = {
      {dir.File("absent.txt"), kNoFile, FileProblem::kMissing},
      {dir.File("absent/list.txt"), kNoFile, FileProblem::kMissing},
      {dir.File(""),
       "The path names a folder, not a barcode list. Please choose the list file "
       "itself.",
       FileProblem::kDirectory},
#ifndef _WIN32
      {dir.File("fifo"),
       "The path names a pipe, not a barcode list file. Please save the list to "
       "a file and choose that file.",
       FileProblem::kFifo},
      {"/dev/zero",
       "The path names a device, not a barcode list file. Please choose the list "
       "file itself.",
       FileProblem::kDevice},
#endif
  };
  for (const Case& c : cases) {
    // A fresh operator and rejection for each path keep one case's log and problem out of the
    // next; the log must hold that single line.
    RecordingOperator op;
    const std::atomic<bool> require = false;
    ListRejection rejection;
    EXPECT_FALSE(ReadBarcodeList(c.path, require, op, &rejection)) << c.path;
    EXPECT_EQ(op.log, std::vector<std::string>{c.text}) << c.path;
    EXPECT_EQ(rejection.file_problem, c.problem) << c.path;
  }
}

// An empty file passes the open and the size check, so its size is logged first and the refusal
// follows as a second line. Only the word "empty" is fixed here, not the whole sentence.
TEST(ReadBarcodeList, EmptyFileSaysSoAfterItsSize) {
  TempDir dir;
  const auto log = ReadLog(dir.Write("empty.txt", ""));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Size is:0");
  EXPECT_NE(log[1].find("empty"), std::string::npos);
}

TEST(ReadBarcodeList, ReadsTheFileBytesAsTheyAre) {
  TempDir dir;
  const std::string text = "Code\tName\r\n1234567890128\tPen\r\n";
  RecordingOperator op;
  const std::atomic<bool> require = true;
  const auto entries = ReadBarcodeList(dir.Write("list.txt", text), require, op);
  ASSERT_TRUE(entries);
  // The size counts both CRLF pairs: 11 + 19 = 30 bytes. Translating line ends while reading would
  // give 28.
  EXPECT_EQ(op.log,
            (std::vector<std::string>{"Size is:" + std::to_string(text.size()), "There are 1"}));
  // The carriage return belongs to the line end, so it does not show up in the record, which joins
  // the column title and the value.
  EXPECT_EQ((*entries)[0].record_text, "Name:Pen\n");
}

}  // namespace
}  // namespace quorvane
