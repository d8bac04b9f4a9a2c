/*
 * Gathers trusted minisign keys into a ListTrust, checks a list's signature against them and puts
 * the finding into words. ReadMachineTrust builds on ReadTrustedKeys and turns a failed read into
 * a trust that requires a signature but has no key. CheckSignature only reports a state: it does
 * not look at `required`, so refusing a list is up to its caller. DescribeSignature relies on the
 * fields CheckSignature fills for each state.
 */
#include "workflows/list_trust.h"

#include <algorithm>
#include <filesystem>

#include "base/atomic_file.h"
#include "base/guarded_folder.h"

namespace quorvane {
namespace {

// A key file is two lines; anything larger is not one.
constexpr std::size_t kKeyBytes = 4096;
// A signature file is four lines, its trusted comment among them: minisign takes comments of
// several KB. Anything larger is not one.
constexpr std::size_t kSignatureBytes = std::size_t{64} * 1024;

// Takes the outcome of a read, so that folder entries and separately named files share one path. A
// read error passes through as it is; a parse error gets the path put before it. On failure `keys`
// is unchanged.
Status AddKey(const std::string& path, const Result<std::string>& text,
              std::vector<TrustedKey>& keys) {
  if (!text) return text.error();
  auto key = minisign::ParsePublicKey(text.value());
  if (!key) return Error{path + ": " + key.error().message};
  keys.push_back({key.value(), path});
  return {};
}

// The keys of the machine's folder. Every entry must be a key: a file named otherwise, or one
// that is no key, would leave the station trusting other keys than its administrator meant.
Status AddFolderKeys(const std::string& path, FolderOwner owner, std::vector<TrustedKey>& keys) {
  std::error_code error;
  // symlink_status does not follow a link, so a link whose target is gone still goes on to Open
  // instead of passing for an absent folder.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return {};
  const auto folder = GuardedFolder::Open(path);
  if (!folder) return folder.error();
  // Ownership comes first: no entry is listed or read until it has passed.
  if (Status guarded = folder->CheckOwner(owner, false); !guarded) return guarded;
  const auto entries = folder->List();
  if (!entries) return entries.error();
  for (const FolderEntry& entry : entries.value()) {
    const std::string file = folder->PathOf(entry.name);
    // The suffix test is case-sensitive, so "shop.PUB" fails the whole read just as a subfolder or
    // a "README" does.
    if (entry.kind != EntryKind::kFile || !entry.name.ends_with(".pub") || entry.name == ".pub") {
      std::string why = file;
      why += " is not a minisign public key named *.pub; only such keys may be in ";
      why += path;
      return Error{why + "."};
    }
    if (Status added = AddKey(file, folder->Read(entry.name, kKeyBytes), keys); !added) {
      return added;
    }
  }
  return {};
}

}  // namespace

Result<std::vector<TrustedKey>> ReadTrustedKeys(const std::string& system_folder,
                                                const std::vector<std::string>& added,
                                                FolderOwner owner) {
  // An error returns no keys at all, even if some were already read. The folder's keys stand
  // first, so for a key present in both places CheckSignature names the folder's file.
  std::vector<TrustedKey> keys;
  if (Status folder = AddFolderKeys(system_folder, owner, keys); !folder) return folder.error();
  for (const std::string& file : added) {
    if (Status key = AddKey(file, ReadWholeFile(file, kKeyBytes), keys); !key) return key.error();
  }
  return keys;
}

MachineTrust ReadMachineTrust(const std::string& system_folder, FolderOwner owner) {
  MachineTrust machine;
  auto keys = ReadTrustedKeys(system_folder, {}, owner);
  if (!keys) {
    machine.problem = "The trusted keys cannot be read: " + keys.error().message;
    machine.trust.required = true;
    return machine;
  }
  machine.trust.keys = std::move(keys).value();
  // Read after the move, from the keys' new place. An empty folder leaves signatures optional.
  machine.trust.required = !machine.trust.keys.empty();
  return machine;
}

std::string SignaturePath(const ListTrust& trust, const std::string& list_path) {
  return trust.signature.empty() ? list_path + ".minisig" : trust.signature;
}

SignatureCheck CheckSignature(const ListTrust& trust, const std::string& list_path,
                              std::span<const std::uint8_t> bytes) {
  SignatureCheck check;
  check.signature = SignaturePath(trust, list_path);
  if (trust.keys.empty()) return check;
  std::error_code error;
  // Only a certain absence counts as missing. If the system cannot tell, the read below is tried
  // and its failure gives kUnreadable.
  if (!std::filesystem::exists(check.signature, error) && !error) {
    check.state = SignatureState::kMissing;
    return check;
  }
  auto text = ReadWholeFile(check.signature, kSignatureBytes);
  auto signature =
      text ? minisign::ParseSignature(text.value()) : Result<minisign::Signature>(text.error());
  if (!signature) {
    check.state = SignatureState::kUnreadable;
    return check;
  }
  check.key_id = minisign::KeyIdText(signature->key_id);
  // Stands unless a key matches the signature's id. With two trusted keys of one id, the first may
  // set kChanged and the second still return kGood; a later kOtherKey does not undo kChanged.
  check.state = SignatureState::kOtherKey;
  for (const TrustedKey& trusted : trust.keys) {
    switch (minisign::Verify(trusted.key, signature.value(), bytes)) {
      case minisign::Check::kOtherKey:
        continue;
      case minisign::Check::kLegacyForm:
        check.state = SignatureState::kLegacy;
        return check;
      case minisign::Check::kGood:
        check.state = SignatureState::kGood;
        // Copied only here, because the comment is vouched for only once the signature has
        // verified.
        check.trusted_comment = signature->trusted_comment;
        check.key_file = trusted.file;
        return check;
      case minisign::Check::kBytesChanged:
      case minisign::Check::kCommentChanged:
        check.state = SignatureState::kChanged;
        continue;  // another trusted key of the same id is not ruled out
    }
  }
  return check;
}

std::string DescribeSignature(const SignatureCheck& check) {
  switch (check.state) {
    case SignatureState::kNoKeys:
      return "The signature was not checked: this station trusts no key.";
    case SignatureState::kGood:
      return "Signed by trusted key " + check.key_id +
             (check.trusted_comment.empty() ? std::string(".")
                                            : " (" + check.trusted_comment + ").");
    case SignatureState::kMissing:
      return "There is no signature: " + check.signature + " does not exist.";
    case SignatureState::kUnreadable:
      return check.signature + " cannot be read as a minisign signature.";
    case SignatureState::kOtherKey:
      return "Signed by key " + check.key_id + ", which this station does not trust.";
    case SignatureState::kLegacy:
      return "Signed by key " + check.key_id +
             " in minisign's legacy form, which this station does not take: sign the list again "
             "without -l.";
    case SignatureState::kChanged:
      return "The list or its signature's trusted comment was changed after key " + check.key_id +
             " signed it.";
  }
  // Every state returns above; this serves only a value outside the enumeration.
  return {};
}

}  // namespace quorvane
