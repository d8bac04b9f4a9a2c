// Which keys a station trusts with its barcode lists, and the check of a list's signature
// against them. The machine's own keys (in a folder only administrators may write) always
// count; keys named for one run are added to them, never put in their place. A list's
// signature is a minisign file, LIST.minisig beside the list unless another one is named.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/guarded_folder.h"
#include "base/minisign.h"
#include "base/operator.h"
#include "base/result.h"

namespace quorvane {

struct TrustedKey {
  minisign::PublicKey key;
  std::string file;  // where it was read
};

struct ListTrust {
  std::vector<TrustedKey> keys;
  // Whether a list must be signed by one of the keys to be taken at all.
  bool required = false;
  // The signature file; empty: the list's path with ".minisig".
  std::string signature;
};

// Reads the keys of `system_folder` (a folder that does not exist holds none) and then each of
// `added` key files. The folder must belong to `owner` and be writable by no one else, and
// hold nothing but readable minisign public keys named *.pub, opened without following links;
// anything else there, and a key given that cannot be read, fails the whole, in words that name
// it: a station must not go on trusting less, or more, than its administrator put there.
Result<std::vector<TrustedKey>> ReadTrustedKeys(const std::string& system_folder,
                                                const std::vector<std::string>& added,
                                                FolderOwner owner = FolderOwner::kSystem);

// The trust of a window, which reads and writes devices: the machine's keys, with a signature
// required as soon as there is one. Where a key cannot be read, `problem` says why and every
// list is refused until it is mended.
struct MachineTrust {
  ListTrust trust;
  std::string problem;
};
MachineTrust ReadMachineTrust(const std::string& system_folder,
                              FolderOwner owner = FolderOwner::kSystem);

enum class SignatureState : std::uint8_t {
  kNoKeys,      // no key is trusted: the signature was not looked at
  kGood,        // signed by a trusted key, the bytes and the trusted comment as signed
  kMissing,     // there is no signature file
  kUnreadable,  // the signature file cannot be read, or is no minisign signature
  kOtherKey,    // signed by a key that is not trusted
  kChanged,     // the list, or the signature's trusted comment, changed after signing
  kLegacy,      // made by a trusted key in minisign's legacy form (-l), which is not taken
};

struct SignatureCheck {
  SignatureState state = SignatureState::kNoKeys;
  std::string signature;        // the signature file's path
  std::string key_id;           // the signing key, where the signature tells it
  std::string trusted_comment;  // with kGood
  std::string key_file;         // with kGood: the trusted key's file
  bool Good() const { return state == SignatureState::kGood; }
};

// The signature file for the list at `list_path` under `trust`.
std::string SignaturePath(const ListTrust& trust, const std::string& list_path);

// Checks the signature of the list at `list_path` over `bytes`: the bytes read for the run, so
// that what was checked is what is loaded.
SignatureCheck CheckSignature(const ListTrust& trust, const std::string& list_path,
                              std::span<const std::uint8_t> bytes);

// The one line a refusal leads with.
inline constexpr const char* kNotSignedByTrustedKey =
    "This list is not signed by a key this station trusts.";

// What a check found, in one line for the log: "Signed by key B4850F1726C42143
// (price list 12)." or why the signature does not count.
std::string DescribeSignature(const SignatureCheck& check);

}  // namespace quorvane
