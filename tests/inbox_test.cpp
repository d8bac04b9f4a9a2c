// A station's inbox: deliveries checked by their manifest's SHA-256 and, where keys are
// trusted, their signature; kept by hash for a rollback; refused ones left for a look.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/sha256.h"
#include "tests/test_support.h"
#include "workflows/inbox.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const std::string kSigned = QUORVANE_FIXTURES "/minisign/";

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string Hash(const std::string& text) {
  return Sha256Hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

struct Station {
  TempDir dir;
  std::string inbox = dir.File("inbox");
  std::string kept = dir.File("kept");
  ListTrust trust;
  Inbox box{inbox, kept, trust};

  Station() { fs::create_directories(inbox); }

  // The list, then its manifest, as a copy tool delivers them.
  void Deliver(const std::string& name, const std::string& text, const std::string& hash) {
    dir.Write("inbox/" + name, text);
    dir.Write("inbox/" + name.substr(0, name.rfind('.')) + ".sha256", hash + "  " + name + "\n");
  }
};

TEST(Inbox, TakesChecksKeepsAndRollsBack) {
  Station s;
  EXPECT_FALSE(s.box.Next());
  const std::string a = "Barcode\tName\r\n5012345678900\tPen\r\n";
  s.dir.Write("inbox/.a.txt.part", "a copy under way is never looked at");
  s.dir.Write("inbox/.b.sha256", "nor is a hidden manifest");
  EXPECT_FALSE(s.box.Next());

  s.Deliver("a.txt", a, Hash(a));
  auto taken = s.box.Next();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->verdict, Delivery::Verdict::kTaken) << taken->reason;
  EXPECT_EQ(Read(taken->list), a);
  EXPECT_FALSE(fs::exists(s.inbox + "/a.txt"));  // the delivery is cleared
  EXPECT_FALSE(fs::exists(s.inbox + "/a.sha256"));
  EXPECT_EQ(s.box.Latest(), taken->list);

  // Six more lists: five are kept, the oldest goes.
  for (int i = 0; i < 6; ++i) {
    const std::string list = a + std::to_string(4006381333931 + i) + "\tCup\r\n";
    s.Deliver("l" + std::to_string(i) + ".txt", list, Hash(list));
    ASSERT_EQ(s.box.Next()->verdict, Delivery::Verdict::kTaken);
  }
  EXPECT_FALSE(fs::exists(taken->list));
  int kept = 0;
  for (const auto& entry : fs::directory_iterator(s.kept))
    kept += entry.path().extension() == ".txt";
  EXPECT_EQ(kept, kKeptLists);

  // A manifest alone naming a kept hash rolls back to that list.
  const std::string l2 = a + std::to_string(4006381333931 + 2) + "\tCup\r\n";
  s.dir.Write("inbox/back.sha256", Hash(l2) + "  l2.txt\n");
  const auto back = s.box.Next();
  ASSERT_EQ(back->verdict, Delivery::Verdict::kRolledBack) << back->reason;
  EXPECT_EQ(Read(back->list), l2);
  EXPECT_EQ(s.box.Latest(), back->list);
}

TEST(Inbox, RefusesWhatItCannotTrustAndKeepsItForALook) {
  const std::string list = Read(kSigned + "list.txt");
  struct Row {
    const char* name;
    std::string manifest;  // the manifest's text; the list is delivered as list.txt
    bool keys;
    const char* signature;  // beside the list; none: nullptr
    const char* why;
  };
  const Row rows[] = {
      {"wrong hash", std::string(64, '0') + "  list.txt\n", false, nullptr,
       "incomplete or changed"},
      {"not sha256sum", "list.txt\n", false, nullptr, "is not one line of sha256sum"},
      {"a path", Hash(list) + "  ../list.txt\n", false, nullptr, "no file of the inbox"},
      {"unknown hash", std::string(64, 'a') + "  other.txt\n", false, nullptr, "not in the inbox"},
      {"unsigned", Hash(list) + "  list.txt\n", true, nullptr, "not signed by a key"},
      {"other key", Hash(list) + "  list.txt\n", true, "list.txt.other.minisig", "does not trust"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Station s;
    if (row.keys) {
      s.trust.keys = ReadTrustedKeys(kSigned + "none", {kSigned + "head-office.pub"}).value();
      s.trust.required = true;
    }
    s.dir.Write("inbox/list.txt", list);
    if (row.signature != nullptr)
      s.dir.Write("inbox/list.txt.minisig", Read(kSigned + row.signature));
    s.dir.Write("inbox/list.sha256", row.manifest);
    const auto refused = s.box.Next();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->verdict, Delivery::Verdict::kRefused);
    EXPECT_NE(refused->reason.find(row.why), std::string::npos) << refused->reason;
    EXPECT_TRUE(fs::exists(s.inbox + "/list.sha256.refused"));
    EXPECT_TRUE(fs::exists(s.inbox + "/list.txt"));
    EXPECT_FALSE(s.box.Next());  // not taken again
    EXPECT_FALSE(s.box.Latest());
  }
  // Signed by the trusted key: taken, the signature kept beside the list.
  Station s;
  s.trust.keys = ReadTrustedKeys(kSigned + "none", {kSigned + "head-office.pub"}).value();
  s.trust.required = true;
  s.dir.Write("inbox/list.txt.minisig", Read(kSigned + "list.txt.minisig"));
  s.Deliver("list.txt", list, Hash(list));
  const auto taken = s.box.Next();
  ASSERT_EQ(taken->verdict, Delivery::Verdict::kTaken) << taken->reason;
  EXPECT_TRUE(fs::exists(taken->list + ".minisig"));
}

#ifndef _WIN32
TEST(Inbox, AFolderOthersMayWriteIsRefusedUnlessKeysAreTrusted) {
  TempDir dir;
  const std::string folder = dir.File("inbox");
  fs::create_directories(folder);
  ListTrust trust;
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_TRUE(InboxAllowed(folder, trust).ok());
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_write);
  EXPECT_FALSE(InboxAllowed(folder, trust).ok());
  trust.keys = ReadTrustedKeys(kSigned + "none", {kSigned + "head-office.pub"}).value();
  EXPECT_TRUE(InboxAllowed(folder, trust).ok());
  EXPECT_FALSE(InboxAllowed(dir.File("missing"), trust).ok());
}
#endif

}  // namespace
}  // namespace quorvane
