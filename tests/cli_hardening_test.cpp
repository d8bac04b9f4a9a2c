// quorvane-cli with files that are not what they seem, outputs that go away and untrusted text.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "tests/cli_support.h"
#include "tests/test_support.h"

namespace quorvane {
namespace {

using testing::Cli;
using testing::CliRun;
using testing::Quote;
using testing::ReadFile;
using testing::Shell;
using testing::SimulatedCli;
using testing::TempDir;

const std::string kExample = QUORVANE_EXAMPLES "/barcodes.txt";

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Inputs that are not regular files are refused at once (a FIFO without a writer included)
// in words that name what the path is; nothing is written.
TEST(CliInputs, SpecialFilesAreRefusedWithoutWaiting) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::vector<std::string> args;
    int code;
    std::string says;
  } cases[] = {
      {{"check", fifo}, 2, "The path names a pipe, not a barcode list file."},
      {{"build", fifo, "-o", dir.File("x.img")}, 2, "The path names a pipe"},
      {{"inspect", fifo}, 2, fifo + " is a pipe (FIFO), not a file"},
      {{"inspect", "--flash", fifo}, 2, "is a pipe (FIFO), not a file"},
      {{"check", "/dev/zero"}, 2, "The path names a device, not a barcode list file."},
      {{"check", dir.File("")}, 2, "The path names a folder, not a barcode list."},
      {{"inspect", dir.File("")}, 2, "is a folder, not a file"},
      {{"inspect", "/dev/zero"}, 2, "is a device, not a file"},
      {{"inspect", dir.File("absent.img")}, 2, "absent.img: No such file or directory"},
  };
  for (const auto& c : cases) {
    const CliRun run = Shell("timeout 10 " + Quote(QUORVANE_CLI) + [&] {
      std::string words;
      for (const std::string& arg : c.args) words += " " + Quote(arg);
      return words;
    }());
    EXPECT_EQ(run.code, c.code) << c.args[0] << " " << c.args[1] << ": " << run.out;
    EXPECT_TRUE(Has(run.out, c.says)) << run.out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.img")));
}

// `build -o` replaces only a regular file, never its own input, and follows a link only to a
// regular file.
TEST(CliOutputs, BuildRefusesTargetsItMustNotReplace) {
  TempDir dir;
  const std::string list = dir.Write("l.txt", ReadFile(kExample));
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/proc/self/fd/1", dir.File("to-stdout"));
  std::filesystem::create_symlink(dir.File("absent"), dir.File("dangling"));
  std::filesystem::create_hard_link(list, dir.File("same.txt"));
  const struct {
    std::string target;
    std::string says;
  } cases[] = {
      {list, "is the barcode list itself"},
      {dir.File("same.txt"), "is the barcode list itself"},
      {fifo, "exists and is not a regular file"},
      {dir.File(""), "exists and is not a regular file"},
      {dir.File("to-stdout"), "is a symbolic link that does not name a regular file"},
      {dir.File("dangling"), "is a symbolic link that does not name a regular file"},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli({"build", list, "-o", c.target});
    EXPECT_EQ(run.code, 2) << c.target << ": " << run.out;
    EXPECT_TRUE(Has(run.out, c.says)) << run.out;
    EXPECT_FALSE(Has(run.out, "Size is:")) << "the list is not read before the target is known";
  }
  EXPECT_EQ(ReadFile(list), ReadFile(kExample));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_FALSE(std::filesystem::exists(dir.File("absent")));

  // A link to a regular file is followed: the file is replaced and the link stays a link.
  const std::string real = dir.Write("real.img", "old");
  std::filesystem::create_symlink(real, dir.File("link.img"));
  ASSERT_EQ(Cli({"build", list, "-o", dir.File("link.img")}).code, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.img")));
  EXPECT_EQ(ReadFile(real).size(), 4273u);
}

TEST(CliOutputs, DeviceNodeTargetIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  TempDir dir;
  const std::string node = dir.File("null");
  ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const CliRun run = Cli({"build", kExample, "-o", node});
  EXPECT_EQ(run.code, 2) << run.out;
  struct stat info {};
  ASSERT_EQ(stat(node.c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// Output that cannot be written is an error for every command; an image already written stays
// and the message says so.
TEST(CliOutputs, LostStandardOutputExitsWithTwo) {
  TempDir dir;
  const std::string cli = Quote(QUORVANE_CLI);
  const CliRun check = Shell("{ " + cli + " check " + Quote(kExample) + " 2>&1 >/dev/full; }");
  EXPECT_EQ(check.code, 2);
  EXPECT_TRUE(Has(check.out, "the output could not be written")) << check.out;

  const std::string image = dir.File("a.img");
  const CliRun build = Shell("{ " + cli + " build " + Quote(kExample) + " -o " + Quote(image) +
                             " 2>&1 >/dev/full; }");
  EXPECT_EQ(build.code, 2);
  EXPECT_TRUE(Has(build.out, "the image was written to " + image)) << build.out;
  EXPECT_EQ(ReadFile(image).size(), 4273u);

  EXPECT_EQ(Shell(cli + " inspect " + Quote(image) + " >/dev/full").code, 2);
}

// A reader that goes away mid-load does not stop the job: the flash is written whole, the
// device gets its closing command, and the exit status tells that output was lost.
TEST(CliOutputs, LoadFinishesTheDeviceWorkWhenItsReaderGoesAway) {
  TempDir dir;
  std::string list = "Barcode\tName\n";
  for (int i = 0; i < 2000; ++i) list += std::to_string(1000000000000LL + i) + "\tItem\n";
  const std::string path = dir.Write("big.txt", list);
  const std::string flash = dir.File("flash.bin");
  const std::string trace = dir.File("trace");
  const CliRun run =
      Shell("bash -o pipefail -c " +
            Quote("env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" + Quote(QUORVANE_HIDSIM) +
                  " HIDSIM_MODE=loader HIDSIM_FLASH=" + Quote(flash) +
                  " HIDSIM_TRACE=" + Quote(trace) + " " + Quote(QUORVANE_CLI) + " load " +
                  Quote(path) + " 2>" + Quote(dir.File("err")) + " | head -7 >/dev/null"));
  EXPECT_EQ(run.code, 2) << ReadFile(dir.File("err"));
  EXPECT_TRUE(Has(ReadFile(dir.File("err")), "ended with status 0")) << ReadFile(dir.File("err"));
  EXPECT_TRUE(ReadFile(trace).ends_with("# open handles: 0\n"));
  const CliRun inspect = Cli({"inspect", "--flash", flash, "--lookup", "1000000001999"});
  EXPECT_EQ(inspect.code, 0) << inspect.out;
  EXPECT_TRUE(Has(inspect.out, "Barcodes: 2000"));
}

// Bytes of a list or an image never reach the terminal as controls.
TEST(CliTerminal, ControlBytesFromFilesAreShownEscaped) {
  TempDir dir;
  // The GBK at the end keeps it from being read as UTF-8, where U+009B would have no place.
  const std::string list =
      dir.Write("evil.txt",
                "Code\tName\n5012345678900\t\x1B]0;owned\x07\x1B[2J\x7F\xC2\x9B"
                "end\xB1\xCA\n");
  const std::string image = dir.File("evil.img");
  ASSERT_EQ(Cli({"build", list, "-o", image}).code, 0);
  const CliRun run = Cli({"inspect", image, "--lookup", "5012345678900"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "  Name:\\x1B]0;owned\\x07\\x1B[2J\\x7F")) << run.out;
  EXPECT_EQ(run.out.find('\x1B'), std::string::npos);
  EXPECT_EQ(run.out.find('\x07'), std::string::npos);
  EXPECT_EQ(run.out.find('\x7F'), std::string::npos);
  EXPECT_EQ(run.out.find("\xC2\x9B"), std::string::npos);
}

TEST(CliInspect, TrailingBytesAfterTheImageAreDamage) {
  TempDir dir;
  const std::string image = dir.File("a.img");
  ASSERT_EQ(Cli({"build", kExample, "-o", image}).code, 0);
  const CliRun run = Cli({"inspect", dir.Write("t.img", ReadFile(image) + "JUNK")});
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(Has(run.out, "Trailing bytes: 4 after the image's end at offset 4273")) << run.out;
}

// "--" ends the options: a list named like an option is still a list.
TEST(CliUsage, DoubleDashEndsTheOptions) {
  TempDir dir;
  const std::string name = "-x.txt";
  std::filesystem::copy_file(kExample, dir.File(name));
  const std::string in_dir = "cd " + Quote(dir.File("")) + " && " + Quote(QUORVANE_CLI);
  EXPECT_EQ(Shell(in_dir + " check -- -x.txt").code, 0);
  EXPECT_EQ(Shell(in_dir + " check -x.txt").code, 2);
  EXPECT_EQ(Shell(in_dir + " build -o out.img -- -x.txt").code, 0);
  EXPECT_EQ(Shell(in_dir + " inspect -- out.img").code, 0);
  EXPECT_EQ(Shell(in_dir + " check -- --help").code, 2);  // a missing list named --help, not help
  EXPECT_EQ(SimulatedCli({{"HIDSIM_MODE", "loader"}}, {"devices", "--"}).code, 0);
  EXPECT_EQ(SimulatedCli({{"HIDSIM_MODE", "loader"}}, {"erase", "--yes", "--"}).code, 0);
}

}  // namespace
}  // namespace quorvane
