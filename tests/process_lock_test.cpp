// A lock one process holds at a time: a second taker is refused at once and told who holds it;
// letting go makes it free again.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/process_lock.h"
#include "tests/test_support.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#endif

namespace quorvane {
namespace {

TEST(ProcessLock, OneHolderAtATimeNamedToTheOthers) {
  testing::TempDir dir;
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "in a folder");
    const auto take = [&] {
      return named ? ProcessLock::Named("1-1.2:seat/x", dir.File(""))
                   : ProcessLock::InFolder(dir.File(""), "station.lock");
    };
    {
      auto first = take();
      ASSERT_TRUE(first.ok()) << first.error().message;
      // Taken from another thread: a Windows mutex is its holder thread's again.
      std::optional<Result<ProcessLock, LockRefusal>> tried;
      std::thread([&] { tried.emplace(take()); }).join();
      const auto& second = *tried;
      ASSERT_FALSE(second.ok());
      EXPECT_TRUE(second.error().held);
#ifndef _WIN32
      EXPECT_EQ(second.error().holder, static_cast<long>(getpid()));
#endif
    }
    EXPECT_TRUE(take().ok());  // let go with the first
  }
}

#ifdef __linux__

// A node of the null device of the test's own where it may make one that opens (as root, where
// the temporary folder allows devices), else none.
std::string OwnDeviceNode(const testing::TempDir& dir) {
  const std::string node = dir.File("hidraw-test");
  if (mknod(node.c_str(), S_IFCHR | 0660, makedev(1, 3)) != 0 || chmod(node.c_str(), 0660) != 0) {
    return {};
  }
  const int fd = open(node.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  close(fd);
  return node;
}

// A character device to lock: the test's own, else the system's null device.
std::string DeviceNode(const testing::TempDir& dir) {
  const std::string own = OwnDeviceNode(dir);
  return own.empty() ? "/dev/null" : own;
}

TEST(DeviceNodeLock, OneHolderNamedAndNothingButTheNodeItself) {
  testing::TempDir dir;
  const std::string node = DeviceNode(dir);
  {
    auto first = ProcessLock::OnDeviceNode(node);
    ASSERT_TRUE(first.ok()) << first.error().message;
    std::optional<Result<ProcessLock, LockRefusal>> tried;
    std::thread([&] { tried.emplace(ProcessLock::OnDeviceNode(node)); }).join();
    ASSERT_FALSE(tried->ok());
    EXPECT_TRUE(tried->error().held);
    EXPECT_EQ(tried->error().holder, static_cast<long>(getpid()));  // from the system's table
    EXPECT_EQ(tried->error().what, first.value().what());
  }
  EXPECT_TRUE(ProcessLock::OnDeviceNode(node).ok());  // let go with its holder

  // What may stand at a device's path instead of its node: none is locked, none is followed.
  std::filesystem::create_symlink(node, dir.File("link"));
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0666), 0);
  std::filesystem::create_directory(dir.File("folder"));
  for (const std::string name : {"link", "fifo", "folder", "file", "missing"}) {
    SCOPED_TRACE(name);
    if (name == "file") dir.Write(name, "1\n");
    const auto lock = ProcessLock::OnDeviceNode(dir.File(name));
    ASSERT_FALSE(lock.ok());
    EXPECT_FALSE(lock.error().held);
    EXPECT_NE(lock.error().message.find(dir.File(name)), std::string::npos) << lock.error().message;
  }
}

// Who the lock is taken as: a user and the group the device is let to.
struct Person {
  const char* name;
  uid_t uid;
  gid_t gid;
};
constexpr gid_t kDeviceGroup = 61000;
constexpr Person kService{"the service's user", 61001, kDeviceGroup};
constexpr Person kOperator{"an operator", 61002, kDeviceGroup};
constexpr Person kRoot{"root", 0, 0};
constexpr Person kOutsider{"a user not let at the device", 61003, 61003};

// A process of `who` that tries the node's lock and writes 'T' (taken), 'H' (held by another)
// or 'R' (refused otherwise) to `told`, then holds what it took until `release` closes.
pid_t TryAs(const Person& who, const std::string& node, const int (&told)[2],
            const int (&release)[2]) {
  const pid_t child = fork();
  if (child != 0) return child;
  close(release[1]);  // the parent's alone: its close ends the hold
  close(told[0]);
  const gid_t group = who.gid;
  if (setgroups(1, &group) != 0 || setgid(who.gid) != 0 || setuid(who.uid) != 0) _exit(3);
  const auto lock = ProcessLock::OnDeviceNode(node);
  const char said = lock ? 'T' : lock.error().held ? 'H' : 'R';
  if (write(told[1], &said, 1) != 1) _exit(4);
  char ignored = 0;
  while (read(release[0], &ignored, 1) > 0) {
  }
  _exit(0);
}

// Every user let at the device shares its one lock: a program of theirs that comes second is
// refused as busy. Whoever may not open the device can neither take its lock nor block it.
TEST(DeviceNodeLock, EveryoneLetAtTheDeviceSharesItsLockAndNobodyElseCanBlockIt) {
  testing::TempDir dir;
  const std::string node = geteuid() == 0 ? OwnDeviceNode(dir) : std::string();
  if (node.empty() || chown(node.c_str(), 0, kDeviceGroup) != 0) {
    GTEST_SKIP() << "needs root, to make a device node and to act as other users";
  }
  std::filesystem::permissions(dir.File(""), std::filesystem::perms::all);  // 0777: reachable
  const struct {
    Person first, second;
    std::string told;  // what the first, then the second was told
  } cases[] = {
      {kService, kService, "TH"},   // two programs of one user
      {kService, kOperator, "TH"},  // the station's service and an operator at the device
      {kOperator, kRoot, "TH"},     {kRoot, kService, "TH"},
      {kService, kOutsider, "TR"},   // cannot even try
      {kOutsider, kOperator, "RT"},  // and so blocks nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first.name) + ", then " + c.second.name);
    int told[2];
    int release[2];
    ASSERT_EQ(pipe(told), 0);
    ASSERT_EQ(pipe(release), 0);
    std::string heard;
    std::vector<pid_t> children;
    for (const Person* who : {&c.first, &c.second}) {
      children.push_back(TryAs(*who, node, told, release));
      char said = '?';
      ASSERT_EQ(read(told[0], &said, 1), 1);
      heard += said;
    }
    close(release[1]);  // both let go and end
    for (const pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    close(release[0]);
    close(told[0]);
    close(told[1]);
    EXPECT_EQ(heard, c.told);
  }
}

// What the first, then the second of two programs (each of `first` and `second`) was told
// when they try the node's lock in turn, the first still holding what it took: "TH" and so on.
std::string TakenInTurn(const std::string& node, const Person& first, const Person& second) {
  int told[2];
  int release[2];
  if (pipe(told) != 0 || pipe(release) != 0) return "no pipe";
  std::string heard;
  std::vector<pid_t> children;
  for (const Person* who : {&first, &second}) {
    children.push_back(TryAs(*who, node, told, release));
    char said = '?';
    if (read(told[0], &said, 1) != 1) said = '?';
    heard += said;
  }
  close(release[1]);
  for (const pid_t child : children) waitpid(child, nullptr, 0);
  close(release[0]);
  close(told[0]);
  close(told[1]);
  return heard;
}

// A user who may read the device but not write to it sends it no frame, and so must not keep
// the ones who may from it: a node the device rules (or another package's) leave readable to
// its group or to everyone.
TEST(DeviceNodeLock, WhoMayOnlyReadTheDeviceCannotBlockIt) {
  testing::TempDir dir;
  const std::string node = geteuid() == 0 ? OwnDeviceNode(dir) : std::string();
  if (node.empty() || chown(node.c_str(), 0, kDeviceGroup) != 0) {
    GTEST_SKIP() << "needs root, to make a device node and to act as other users";
  }
  std::filesystem::permissions(dir.File(""), std::filesystem::perms::all);
  const struct {
    mode_t mode;
    const char* readable;
    Person reader;
  } cases[] = {{0640, "0640", kOperator}, {0644, "0644", kOutsider}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.readable) + ": " + c.reader.name);
    ASSERT_EQ(chmod(node.c_str(), c.mode), 0);
    EXPECT_EQ(TakenInTurn(node, c.reader, kRoot), "RT");
  }
}

#endif

}  // namespace
}  // namespace quorvane
