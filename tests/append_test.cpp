#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "base/append_file.h"
#include "tests/test_support.h"

namespace quorvane {
namespace {

using testing::ReadFile;
using testing::TempDir;

// Where lines may be appended, and where not, before anything is written.
TEST(AppendTarget, TakesAFileOrANewNameOnly) {
  TempDir dir;
  const std::string list = dir.Write("list.txt", "Barcode\tName\n");
  const std::string existing = dir.Write("runs.jsonl", "{}\n");
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Row {
    std::string path;
    const char* error;  // nullptr: taken
  };
  const Row rows[] = {
      {existing, nullptr},
      {dir.File("new.jsonl"), nullptr},
      {dir.File(""), "is a folder, not a file"},
      {fifo, "is a FIFO, not a file"},
      {"/dev/full", "is a device, not a file"},
      {dir.File("missing/runs.jsonl"), "does not exist"},
      {list, "is a file this run reads or writes"},
      {dir.File(".") + "/list.txt", "is a file this run reads or writes"},
      {dir.File("out.bin"), "is a file this run reads or writes"},  // -o, not made yet
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const Status checked = CheckAppendTarget(row.path, {list, dir.File("out.bin")});
    if (row.error == nullptr) {
      EXPECT_TRUE(checked.ok()) << checked.error().message;
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_NE(checked.error().message.find(row.error), std::string::npos)
          << checked.error().message;
    }
  }
  EXPECT_EQ(ReadFile(existing), "{}\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("new.jsonl")));
}

TEST(AppendWhole, AppendsAndNeverBlocksOnAFifo) {
  TempDir dir;
  const std::string file = dir.Write("runs.jsonl", "one\n");
  ASSERT_TRUE(AppendWhole(file, "two\n").ok());
  EXPECT_EQ(ReadFile(file), "one\ntwo\n");
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(AppendWhole(fifo, "three\n").ok());  // no reader: refused, not waited for
}

// A write that runs out of room leaves no fragment: the file is cut back, and the cause is the
// real one. The limit on file size stands in for a full disk, in a child process.
TEST(AppendWhole, AShortWriteIsTakenBack) {
  TempDir dir;
  const std::string before(1000, 'x');
  const std::string file = dir.Write("runs.jsonl", before);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1100, 1100};
    setrlimit(RLIMIT_FSIZE, &limit);
    const Status appended = AppendWhole(file, std::string(500, 'y') + "\n");
    const bool told =
        !appended.ok() && appended.error().message.find("File too large") != std::string::npos;
    _exit(told ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(file), before);
}

}  // namespace
}  // namespace quorvane
