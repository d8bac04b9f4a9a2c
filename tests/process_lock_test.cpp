// A lock one process holds at a time: a second taker is refused at once and told who holds it;
// letting go makes it free again.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "base/process_lock.h"
#include "tests/test_support.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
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

}  // namespace
}  // namespace quorvane
