// Signed lists: signatures made by Debian's minisign (fixtures/minisign/make.sh), read and
// checked; and the station's trust in keys, which decides whether a list is taken.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/minisign.h"
#include "tests/test_support.h"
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
      {"list.txt.legacy.minisig", "head-office.pub", list, "", minisign::Check::kGood},
      {"list.txt.minisig", "head-office.pub", changed, "", minisign::Check::kBytesChanged},
      {"list.txt.legacy.minisig", "head-office.pub", changed, "", minisign::Check::kBytesChanged},
      {"list.txt.minisig", "head-office.pub", list, "price list 13",
       minisign::Check::kCommentChanged},
      {"list.txt.other.minisig", "head-office.pub", list, "", minisign::Check::kOtherKey},
      {"list.txt.other.minisig", "other.pub", list, "", minisign::Check::kGood},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.signature) + " by " + row.key + " " + row.comment);
    auto signature = minisign::ParseSignature(Read(row.signature));
    ASSERT_TRUE(signature.ok());
    EXPECT_EQ(signature->trusted_comment, "price list 12");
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
  TempDir folder;
  folder.Write("head-office.pub", Read("head-office.pub"));
  folder.Write("notes.txt", "not a key, and not read");
  auto keys = ReadTrustedKeys(folder.File(""), {kFolder + "other.pub"});
  ASSERT_TRUE(keys.ok()) << keys.error().message;
  ASSERT_EQ(keys->size(), 2u);
  EXPECT_EQ(keys->front().key.id, Key("head-office.pub").id);

  EXPECT_TRUE(ReadTrustedKeys(folder.File("none"), {}).ok());  // no folder: no keys
  EXPECT_TRUE(ReadTrustedKeys(folder.File("none"), {})->empty());
  folder.Write("broken.pub", "untrusted comment: damaged\nRWQ\n");
  const auto broken = ReadTrustedKeys(folder.File(""), {});
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().message.find("broken.pub"), std::string::npos);
  EXPECT_FALSE(ReadTrustedKeys(folder.File("none"), {folder.File("missing.pub")}).ok());

  // A window refuses every list while a key cannot be read.
  const MachineTrust machine = ReadMachineTrust(folder.File(""));
  EXPECT_TRUE(machine.trust.required);
  EXPECT_NE(machine.problem.find("broken.pub"), std::string::npos);
  EXPECT_FALSE(ReadMachineTrust(folder.File("none")).trust.required);
}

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
      {"legacy", Read("list.txt.legacy.minisig"), bytes, SignatureState::kGood},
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
