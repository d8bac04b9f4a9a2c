// A station's inbox: deliveries checked by their manifest's SHA-256 and by the checks a load
// makes, kept by hash for a rollback only once accepted; refused ones left for a look; the
// inbox read as outside input (links, FIFOs, other owners).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "base/sha256.h"
#include "tests/test_support.h"
#include "workflows/inbox.h"
#include "workflows/inbox_list.h"
#include "workflows/prepared_list.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const std::string kSigned = QUORVANE_FIXTURES "/minisign/";
const std::string kList = "Barcode\tName\r\n5012345678900\tPen\r\n";

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string Hash(const std::string& text) {
  return Sha256Hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::size_t KeptLists(const std::string& folder) {
  std::size_t kept = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    kept += entry.path().extension() == ".txt" && entry.path().filename().string()[0] != '.';
  }
  return kept;
}

struct Station {
  TempDir dir;
  std::string inbox = dir.File("inbox");
  std::string kept = dir.File("kept");
  ListTrust trust;
  std::optional<Inbox> box;
  std::string armed;  // the SHA-256 of the list armed
  std::size_t accepted = 0;

  Station() {
    fs::create_directories(inbox);
    fs::permissions(inbox, fs::perms::owner_all);
  }

  void Trust() {
    trust.keys = ReadTrustedKeys(kSigned + "none", {kSigned + "head-office.pub"}).value();
    trust.required = true;
  }

  // The list, then its manifest, as a copy tool delivers them.
  void Deliver(const std::string& name, const std::string& text, const std::string& hash) {
    dir.Write("inbox/" + name, text);
    dir.Write("inbox/" + name.substr(0, name.rfind('.')) + ".sha256", hash + "  " + name + "\n");
  }

  // The next delivery, accepted as a load would take it: its signature where keys are trusted,
  // and the list's own checks.
  std::optional<Delivery> Next() {
    if (!box) box.emplace(Inbox::Open(inbox, kept, trust).value());
    const auto delivery = box->Next(armed, [&](const std::string& path, const std::string&) {
      testing::RecordingOperator op;
      const std::atomic<bool> require_13{true};
      if (PrepareList(path, {require_13, true, &trust}, op)) {
        ++accepted;
        return std::optional<std::string>();
      }
      std::string why;
      for (const std::string& line : op.log) why += line + " ";
      return std::optional<std::string>(why);
    });
    if (delivery && delivery->verdict != Delivery::Verdict::kRefused) armed = delivery->sha256;
    return delivery;
  }
};

TEST(Inbox, TakesChecksKeepsAndRollsBack) {
#ifdef _WIN32
  GTEST_SKIP() << "An inbox on Windows needs a trusted key: who may write there is not read.";
#endif
  Station s;
  EXPECT_FALSE(s.Next());
  s.dir.Write("inbox/.a.txt.part", "a copy under way is never looked at");
  s.dir.Write("inbox/.b.sha256", "nor is a hidden manifest");
  EXPECT_FALSE(s.Next());

  s.Deliver("a.txt", kList, Hash(kList));
  auto taken = s.Next();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->verdict, Delivery::Verdict::kTaken) << taken->reason;
  EXPECT_EQ(Read(taken->list), kList);
  EXPECT_FALSE(fs::exists(s.inbox + "/a.txt"));  // the delivery is cleared
  EXPECT_FALSE(fs::exists(s.inbox + "/a.sha256"));
  EXPECT_EQ(s.box->Latest()->path, taken->list);
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(stat(taken->list.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(s.kept.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
#endif

  // The list armed, delivered again: nothing changes, the delivery is cleared.
  s.Deliver("again.txt", kList, Hash(kList));
  const std::size_t accepted = s.accepted;
  EXPECT_EQ(s.Next()->verdict, Delivery::Verdict::kUnchanged);
  EXPECT_EQ(s.accepted, accepted);
  EXPECT_FALSE(fs::exists(s.inbox + "/again.sha256"));

  // Six more lists: five are kept, the oldest goes.
  for (int i = 0; i < 6; ++i) {
    const std::string list = kList + std::to_string(4006381333931 + i) + "\tCup\r\n";
    s.Deliver("l" + std::to_string(i) + ".txt", list, Hash(list));
    ASSERT_EQ(s.Next()->verdict, Delivery::Verdict::kTaken);
  }
  EXPECT_FALSE(fs::exists(taken->list));
  EXPECT_EQ(KeptLists(s.kept), static_cast<std::size_t>(kKeptLists));

  // A manifest alone naming a kept hash rolls back to that list; one changed on the disk since
  // it was kept is refused.
  const std::string l2 = kList + std::to_string(4006381333931 + 2) + "\tCup\r\n";
  s.dir.Write("inbox/back.sha256", Hash(l2) + "  l2.txt\n");
  const auto back = s.Next();
  ASSERT_EQ(back->verdict, Delivery::Verdict::kRolledBack) << back->reason;
  EXPECT_EQ(Read(back->list), l2);
  EXPECT_EQ(s.box->Latest()->path, back->list);
  const std::string l3 = kList + std::to_string(4006381333931 + 3) + "\tCup\r\n";
  s.dir.Write("kept/" + Hash(l3) + ".txt", l3 + "9780201379624\tBook\r\n");
  s.dir.Write("inbox/back3.sha256", Hash(l3) + "  l3.txt\n");
  const auto changed = s.Next();
  EXPECT_EQ(changed->verdict, Delivery::Verdict::kRefused);
  EXPECT_NE(changed->reason.find("was changed"), std::string::npos) << changed->reason;
  EXPECT_EQ(s.box->Latest()->path, back->list);
}

TEST(Inbox, KeepsOnlyWhatItAcceptedAndRefusesTheRestOnce) {
  const std::string list = Read(kSigned + "list.txt");
  struct Row {
    const char* name;
    std::string manifest;  // the manifest's text; the list is delivered as list.txt
    std::string list;
    bool keys;
    const char* signature;  // beside the list; none: nullptr
    const char* why;
  };
  const std::string twice = kList + "5012345678900\tPen again\r\n";
  const Row rows[] = {
      {"wrong hash", std::string(64, '0') + "  list.txt\n", list, false, nullptr,
       "incomplete or changed"},
      {"not sha256sum", "list.txt\n", list, false, nullptr, "is not one line of sha256sum"},
      {"a path", Hash(list) + "  ../list.txt\n", list, false, nullptr, "no file of the inbox"},
      {"unknown hash", std::string(64, 'a') + "  other.txt\n", list, false, nullptr,
       "not in the inbox"},
      {"unsigned", Hash(list) + "  list.txt\n", list, true, nullptr, "not signed by a key"},
      {"other key", Hash(list) + "  list.txt\n", list, true, "list.txt.other.minisig",
       "does not trust"},
      {"legacy form", Hash(list) + "  list.txt\n", list, true, "list.txt.legacy.minisig",
       "without -l"},
      {"refused by the list's checks", Hash(twice) + "  list.txt\n", twice, false, nullptr,
       "the same barcode"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
#ifdef _WIN32
    if (!row.keys) continue;  // an inbox on Windows needs a trusted key
#endif
    Station s;
    if (row.keys) s.Trust();
    s.dir.Write("inbox/list.txt", row.list);
    if (row.signature != nullptr)
      s.dir.Write("inbox/list.txt.minisig", Read(kSigned + row.signature));
    s.dir.Write("inbox/list.sha256", row.manifest);
    const auto refused = s.Next();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->verdict, Delivery::Verdict::kRefused);
    EXPECT_NE(refused->reason.find(row.why), std::string::npos) << refused->reason;
    EXPECT_TRUE(fs::exists(s.inbox + "/list.sha256.refused"));
    EXPECT_TRUE(fs::exists(s.inbox + "/list.txt"));
    EXPECT_FALSE(s.Next());  // not taken again
    EXPECT_FALSE(s.box->Latest());
    EXPECT_EQ(KeptLists(s.kept), 0u);
  }
  // Signed by the trusted key: taken, the signature kept beside the list.
  Station s;
  s.Trust();
  s.dir.Write("inbox/list.txt.minisig", Read(kSigned + "list.txt.minisig"));
  s.Deliver("list.txt", list, Hash(list));
  const auto taken = s.Next();
  ASSERT_EQ(taken->verdict, Delivery::Verdict::kTaken) << taken->reason;
  EXPECT_TRUE(fs::exists(taken->list + ".minisig"));
}

// A manifest that cannot be renamed is refused once and passed over: later deliveries are
// still taken.
TEST(Inbox, AManifestThatStaysIsPassedOver) {
#ifdef _WIN32
  GTEST_SKIP() << "An inbox on Windows needs a trusted key: who may write there is not read.";
#endif
  Station s;
  s.dir.Write("inbox/a.sha256", "not a manifest\n");
  fs::create_directories(s.inbox + "/a.sha256.refused/keep");  // no rename over a folder
  EXPECT_EQ(s.Next()->verdict, Delivery::Verdict::kRefused);
  EXPECT_FALSE(s.Next());
  s.Deliver("b.txt", kList, Hash(kList));
  EXPECT_EQ(s.Next()->verdict, Delivery::Verdict::kTaken);
}

// A list that cannot be kept (a full disk) is refused; the earlier list stays the latest.
TEST(Inbox, AListThatCannotBeKeptIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "An inbox on Windows needs a trusted key: who may write there is not read.";
#endif
  Station s;
  s.Deliver("a.txt", kList, Hash(kList));
  const auto first = s.Next();
  ASSERT_EQ(first->verdict, Delivery::Verdict::kTaken);
  fs::create_directories(s.kept + "/.order.new/x");  // the order cannot be written anew
  const std::string other = kList + "4006381333931\tCup\r\n";
  s.Deliver("b.txt", other, Hash(other));
  const auto refused = s.Next();
  EXPECT_EQ(refused->verdict, Delivery::Verdict::kRefused);
  EXPECT_NE(refused->reason.find("could not be kept"), std::string::npos) << refused->reason;
  EXPECT_EQ(s.box->Latest()->sha256, Hash(kList));
  EXPECT_EQ(KeptLists(s.kept), 1u);
}

#ifndef _WIN32
TEST(Inbox, LinksFifosAndOtherOwnersAreRefused) {
  const std::string secret = "Barcode\tName\r\n9780201379624\tSecret\r\n";
  struct Row {
    const char* name;
    std::function<void(Station&, const std::string& outside)> plant;
    const char* why;
  };
  const Row rows[] = {
      {"a list that is a link",
       [&](Station& s, const std::string& outside) {
         fs::create_symlink(outside, s.inbox + "/list.txt");
         s.dir.Write("inbox/list.sha256", Hash(secret) + "  list.txt\n");
       },
       "is a link"},
      {"a manifest that is a link",
       [&](Station& s, const std::string& outside) {
         s.dir.Write("outside.sha256", Hash(secret) + "  list.txt\n");
         s.dir.Write("inbox/list.txt", secret);
         fs::create_symlink(outside + ".sha256", s.inbox + "/list.sha256");
       },
       "is a link"},
      {"a list that is a FIFO",
       [&](Station& s, const std::string&) {
         ASSERT_EQ(mkfifo((s.inbox + "/list.txt").c_str(), 0600), 0);
         s.dir.Write("inbox/list.sha256", Hash(secret) + "  list.txt\n");
       },
       "not a regular file"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Station s;
    const std::string outside = s.dir.Write("outside", secret);
    row.plant(s, outside);
    const auto refused = s.Next();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->verdict, Delivery::Verdict::kRefused);
    EXPECT_NE(refused->reason.find(row.why), std::string::npos) << refused->reason;
    EXPECT_EQ(refused->reason.find(Hash(secret).substr(0, 16) + "…"), std::string::npos);
    EXPECT_EQ(KeptLists(s.kept), 0u);
  }
}

TEST(Inbox, WithoutAKeyOnlyTheStationMayWriteThere) {
  Station s;
  ListTrust none;
  EXPECT_TRUE(Inbox::Open(s.inbox, s.kept, none).ok());
  fs::permissions(s.inbox, fs::perms::owner_all | fs::perms::group_write);
  EXPECT_FALSE(Inbox::Open(s.inbox, s.kept, none).ok());
  fs::permissions(s.inbox, fs::perms::owner_all);
  // A folder above it that others may write into lets them swap the inbox.
  const std::string above = s.dir.File("");
  fs::permissions(above, fs::perms::others_write, fs::perm_options::add);
  const auto swapped = Inbox::Open(s.inbox, s.kept, none);
  ASSERT_FALSE(swapped.ok());
  EXPECT_NE(swapped.error().message.find("above"), std::string::npos) << swapped.error().message;
  fs::permissions(above, fs::perms::others_write, fs::perm_options::remove);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(s.inbox.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(Inbox::Open(s.inbox, s.kept, none).ok());
  }
  s.Trust();
  EXPECT_TRUE(Inbox::Open(s.inbox, s.kept, s.trust).ok());  // a key decides then
  EXPECT_FALSE(Inbox::Open(s.dir.File("missing"), s.kept, s.trust).ok());
}
#endif

// The armed station's next list: taken as a load takes a list, or refused with what its
// checks found; the list kept under its hash is the one the jobs get.
TEST(InboxList, TakesTheListAsALoadWouldOrTellsItsRefusal) {
#ifdef _WIN32
  GTEST_SKIP() << "An inbox on Windows needs a trusted key: who may write there is not read.";
#endif
  Station station;
  Inbox inbox = Inbox::Open(station.inbox, station.kept, station.trust).value();
  const std::atomic<bool> require_13{true};
  const ListPreparation how{require_13, true, &station.trust};
  const std::string twice = kList + "5012345678900\tCup\r\n";
  station.Deliver("twice.txt", twice, Hash(twice));
  testing::RecordingOperator op;
  const std::optional<InboxList> refused = TakeInboxList(inbox, "", how, op);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->delivery.verdict, Delivery::Verdict::kRefused);
  EXPECT_FALSE(refused->list.has_value());
  ASSERT_TRUE(refused->rejection.has_value());
  EXPECT_EQ(refused->rejection->kind, ListRejection::Kind::kDuplicate);
  EXPECT_FALSE(refused->delivery.reason.empty());
  EXPECT_TRUE(fs::exists(station.inbox + "/twice.sha256.refused"));

  station.Deliver("prices.txt", kList, Hash(kList));
  const std::optional<InboxList> taken = TakeInboxList(inbox, "", how, op);
  ASSERT_TRUE(taken && taken->list);
  EXPECT_EQ(taken->delivery.verdict, Delivery::Verdict::kTaken);
  EXPECT_EQ(taken->list->sha256, Hash(kList));
  EXPECT_EQ(taken->list->path, taken->delivery.list);
  EXPECT_EQ(Read(taken->list->path), kList);
  // Delivered again, the list armed changes nothing.
  station.Deliver("prices.txt", kList, Hash(kList));
  const std::optional<InboxList> again = TakeInboxList(inbox, Hash(kList), how, op);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->delivery.verdict, Delivery::Verdict::kUnchanged);
  EXPECT_FALSE(again->list.has_value());
}

}  // namespace
}  // namespace quorvane
