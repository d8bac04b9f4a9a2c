// Every test runs with a station state folder of its own. QUORVANE_STATE_DIR names a fresh
// temporary folder for each test, whatever the developer exported, and the folder is removed
// when the test ends; between tests (and for the programs a test starts) it names the
// process's own, removed at its end. So no test keeps records in the machine's folder
// (/var/lib/quorvane), the user's or the developer's. A test that names a folder of its own
// keeps it for itself: the next test gets a fresh one again. Linked into every test executable
// (quorvane_test_support), registered before main.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSetting = "QUORVANE_STATE_DIR";
constexpr const char* kPrefix = "quorvane-test-state-";

void NameStateFolder(const fs::path& folder) {
#ifdef _WIN32
  _putenv_s(kSetting, folder.string().c_str());
#else
  setenv(kSetting, folder.string().c_str(), 1);
#endif
}

// A process started by a test (gtest runs a death test's statement in the executable started
// again) makes its folder inside the one its parent gave it, which the parent removes even
// where the child never ends its tests.
fs::path ParentFolder() {
  const char* given = std::getenv(kSetting);
  if (given != nullptr && fs::path(given).filename().string().starts_with(kPrefix)) {
    return given;
  }
  return fs::temp_directory_path();
}

fs::path FreshFolder() {
  // random_device may be deterministic (older MinGW): the clock keeps processes apart too.
  std::random_device seed;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const fs::path folder = ParentFolder() / (kPrefix + std::to_string(seed()) +
                                            std::to_string(seed()) + "-" + std::to_string(now));
  std::error_code ignored;  // a folder that cannot be made fails the tests that need it
  fs::create_directories(folder, ignored);
  return folder;
}

class OwnStateFolder : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const ::testing::UnitTest& /*unit*/) override {
    process_ = FreshFolder();
    NameStateFolder(process_);
  }
  void OnTestStart(const ::testing::TestInfo& /*test*/) override {
    test_ = process_ / ("test-" + std::to_string(++tests_));
    std::error_code ignored;
    fs::create_directories(test_, ignored);
    NameStateFolder(test_);
  }
  void OnTestEnd(const ::testing::TestInfo& /*test*/) override {
    std::error_code ignored;
    fs::remove_all(test_, ignored);
    NameStateFolder(process_);
  }
  void OnTestProgramEnd(const ::testing::UnitTest& /*unit*/) override {
    std::error_code ignored;
    fs::remove_all(process_, ignored);
  }

 private:
  fs::path process_;
  fs::path test_;
  int tests_ = 0;
};

[[maybe_unused]] const bool g_registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new OwnStateFolder);
  return true;
}();

}  // namespace
}  // namespace quorvane::testing
