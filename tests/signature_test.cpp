// Signed lists: signatures made by Debian's minisign (fixtures/minisign/make.sh), read and
// checked; and the station's trust in keys, which decides whether a list is taken.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/minisign.h"
#include "tests/test_support.h"
#ifndef _WIN32
#include <unistd.h>
#endif
#include "workflows/list_trust.h"
#include "workflows/prepared_list.h"

namespace quorvane {
namespace {

using testing::TempDir;

const std::string kFolder = QUORVANE_FIXTURES "/minisign/";

std::string Read(const std::string& name) {
  std::ifstream in(kFolder + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

minisign::PublicKey Key(const std::string& name) {
  auto key = minisign::ParsePublicKey(Read(name));
  EXPECT_TRUE(key.ok()) << name;
  return key.ok() ? key.value() : minisign::PublicKey{};
}

TEST(Minisign, ChecksBothFormsAndTheTrustedComment) {
  const std::string list = Read("list.txt");
  std::string changed = list;
  changed.back() = ' ';
  struct Row {
    const char* signature;
    const char* key;
    std::string bytes;
    std::string comment;  // empty: as signed
    minisign::Check expected;
  };
  const Row rows[] = {
      {"list.txt.minisig", "head-office.pub", list, "", minisign::Check::kGood},
      {"list.txt.legacy.minisig", "head-office.pub", list, "", minisign::Check::kLegacyForm},
      {"list.txt.minisig", "head-office.pub", changed, "", minisign::Check::kBytesChanged},
      // The legacy form does not sign its form bytes: the hash of a signed list, its signature
      // marked legacy, would pass as a list of its own.
      {"list.txt.b2.minisig", "head-office.pub", Read("list.txt.b2"), "",
       minisign::Check::kLegacyForm},
      {"list.txt.long.minisig", "long-comment.pub", list, "", minisign::Check::kGood},
      {"list.txt.minisig", "head-office.pub", list, "price list 13",
       minisign::Check::kCommentChanged},
      {"list.txt.other.minisig", "head-office.pub", list, "", minisign::Check::kOtherKey},
      {"list.txt.other.minisig", "other.pub", list, "", minisign::Check::kGood},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.signature) + " by " + row.key + " " + row.comment);
    auto signature = minisign::ParseSignature(Read(row.signature));
    ASSERT_TRUE(signature.ok());
    EXPECT_TRUE(signature->trusted_comment.starts_with("price list 12"));
    if (!row.comment.empty()) signature.value().trusted_comment = row.comment;
    EXPECT_EQ(minisign::Verify(Key(row.key), signature.value(), Bytes(row.bytes)), row.expected);
  }
  // minisign prints a key's id as its public key file's comment does.
  EXPECT_NE(Read("head-office.pub").find(minisign::KeyIdText(Key("head-office.pub").id)),
            std::string::npos);
}

TEST(Minisign, RefusesWhatIsNoKeyOrSignature) {
  const std::string key = Read("head-office.pub");
  const std::string signature = Read("list.txt.minisig");
  const std::string key_line = key.substr(key.find('\n') + 1);
  EXPECT_TRUE(minisign::ParsePublicKey(key_line).ok());  // the base64 line alone is a key
  for (const std::string& text :
       {std::string(), std::string("untrusted comment: x\n"), key.substr(0, key.size() - 5),
        key + "RWQ=\n", signature, key_line.substr(0, 4) + "!" + key_line.substr(5)}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(minisign::ParsePublicKey(text).ok());
  }
  std::string wrong_algorithm = signature;  // "RW" decodes to "E" then 'd' or 'D'; "RX" does not
  wrong_algorithm.replace(wrong_algorithm.find("\nRW") + 2, 1, "X");
  for (const std::string& text :
       {std::string(), key, signature.substr(0, signature.rfind("trusted comment")),
        wrong_algorithm, signature.substr(signature.find('\n') + 1)}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(minisign::ParseSignature(text).ok());
  }
}

// The station's keys: those of its folder, and those given, which are added to them.
TEST(ListTrust, ReadsTheFolderAndTheKeysGiven) {
  constexpr FolderOwner kMine = FolderOwner::kThisUser;
  TempDir folder;
  folder.Write("head-office.pub", Read("head-office.pub"));
  auto keys = ReadTrustedKeys(folder.File(""), {kFolder + "other.pub"}, kMine);
  ASSERT_TRUE(keys.ok()) << keys.error().message;
  ASSERT_EQ(keys->size(), 2u);
  EXPECT_EQ(keys->front().key.id, Key("head-office.pub").id);

  EXPECT_TRUE(ReadTrustedKeys(folder.File("none"), {}).ok());  // no folder: no keys
  EXPECT_TRUE(ReadTrustedKeys(folder.File("none"), {})->empty());
  EXPECT_FALSE(ReadTrustedKeys(folder.File("none"), {folder.File("missing.pub")}).ok());
  EXPECT_FALSE(ReadMachineTrust(folder.File("none")).trust.required);
}

// Anything in the machine's folder that is not a readable key named *.pub refuses every list,
// in words that name it: a key saved under another name must not leave the station trusting
// none, and so loading unsigned lists.
TEST(ListTrust, TheMachinesFolderFailsClosed) {
  struct Row {
    const char* name;
    std::function<void(TempDir&)> plant;
    const char* named;  // what the words must name
  };
  const Row rows[] = {
      {"upper-case name", [](TempDir& d) { d.Write("HEAD-OFFICE-2.PUB", Read("head-office.pub")); },
       "HEAD-OFFICE-2.PUB"},
      {"another ending",
       [](TempDir& d) { d.Write("head-office.pub.txt", Read("head-office.pub")); },
       "head-office.pub.txt"},
      {"a note", [](TempDir& d) { d.Write("notes.txt", "not a key"); }, "notes.txt"},
      {"a damaged key", [](TempDir& d) { d.Write("broken.pub", "untrusted comment: x\nRWQ\n"); },
       "broken.pub"},
#ifndef _WIN32
      {"a link to a key",
       [](TempDir& d) {
         std::filesystem::create_symlink(kFolder + "other.pub", d.File("linked.pub"));
       },
       "linked.pub"},
#endif
      {"a folder", [](TempDir& d) { std::filesystem::create_directory(d.File("sub.pub")); },
       "sub.pub"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir folder;
    folder.Write("head-office.pub", Read("head-office.pub"));
    row.plant(folder);
    const auto keys = ReadTrustedKeys(folder.File(""), {}, FolderOwner::kThisUser);
    ASSERT_FALSE(keys.ok());
    EXPECT_NE(keys.error().message.find(row.named), std::string::npos) << keys.error().message;
    // A window refuses every list while the folder is so.
    const MachineTrust machine = ReadMachineTrust(folder.File(""), FolderOwner::kThisUser);
    EXPECT_TRUE(machine.trust.required);
    EXPECT_NE(machine.problem.find(row.named), std::string::npos);
  }
}

#ifndef _WIN32
TEST(ListTrust, TheMachinesFolderIsRootsAlone) {
  TempDir folder;
  folder.Write("head-office.pub", Read("head-office.pub"));
  std::filesystem::permissions(folder.File(""), std::filesystem::perms::group_write,
                               std::filesystem::perm_options::add);
  auto keys = ReadTrustedKeys(folder.File(""), {}, FolderOwner::kThisUser);
  ASSERT_FALSE(keys.ok());
  EXPECT_NE(keys.error().message.find("written by others"), std::string::npos);
  std::filesystem::permissions(folder.File(""), std::filesystem::perms::group_write,
                               std::filesystem::perm_options::remove);
  // Another user's folder is not the system's: as root, given to nobody; else it is the
  // tester's own.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.File("").c_str(), 65534, 65534), 0);
  }
  keys = ReadTrustedKeys(folder.File(""), {}, FolderOwner::kSystem);
  ASSERT_FALSE(keys.ok());
  EXPECT_NE(keys.error().message.find("not to root"), std::string::npos);
}
#endif

TEST(ListTrust, TakesOnlyAListSignedByATrustedKey) {
  TempDir dir;
  const std::string list = dir.Write("list.txt", Read("list.txt"));
  ListTrust trust;
  trust.keys.push_back({Key("head-office.pub"), "head-office.pub"});
  trust.required = true;
  const std::atomic<bool> require_13{true};
  struct Row {
    const char* name;
    std::string signature;  // the file beside the list; empty: none
    std::string list_bytes;
    SignatureState state;
  };
  const std::string bytes = Read("list.txt");
  const Row rows[] = {
      {"prehashed", Read("list.txt.minisig"), bytes, SignatureState::kGood},
      {"legacy", Read("list.txt.legacy.minisig"), bytes, SignatureState::kLegacy},
      {"unsigned", "", bytes, SignatureState::kMissing},
      {"by another key", Read("list.txt.other.minisig"), bytes, SignatureState::kOtherKey},
      {"changed after signing", Read("list.txt.minisig"), bytes + "1234567890123\tX\r\n",
       SignatureState::kChanged},
      {"not a signature", "untrusted comment: x\n", bytes, SignatureState::kUnreadable},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dir.Write("list.txt", row.list_bytes);
    std::filesystem::remove(list + ".minisig");
    if (!row.signature.empty()) dir.Write("list.txt.minisig", row.signature);
    EXPECT_EQ(CheckSignature(trust, list, Bytes(row.list_bytes)).state, row.state);

    testing::RecordingOperator op;
    const auto prepared = PrepareList(list, {require_13, false, &trust}, op);
    ASSERT_EQ(prepared.ok(), row.state == SignatureState::kGood);
    if (prepared.ok()) {
      EXPECT_EQ(prepared->signed_by, minisign::KeyIdText(Key("head-office.pub").id));
    } else {
      // Refused before the list's own checks: nothing of the conversion was told.
      EXPECT_EQ(prepared.error().kind, ListRejection::Kind::kNotSigned);
      ASSERT_EQ(op.log.size(), 2u);
      EXPECT_EQ(op.log[0], kNotSignedByTrustedKey);
    }
  }
  // --signature names the file elsewhere; without a requirement nothing is looked at.
  dir.Write("list.txt", bytes);
  std::filesystem::remove(list + ".minisig");
  trust.signature = dir.Write("elsewhere.sig", Read("list.txt.minisig"));
  EXPECT_TRUE(CheckSignature(trust, list, Bytes(bytes)).Good());
  trust.signature.clear();
  trust.required = false;
  testing::RecordingOperator op;
  EXPECT_TRUE(PrepareList(list, {require_13, false, &trust}, op).ok());
}

}  // namespace
}  // namespace quorvane
