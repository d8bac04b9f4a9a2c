#include "workflows/list_trust.h"

#include <algorithm>
#include <filesystem>

#include "base/atomic_file.h"

namespace quorvane {
namespace {

// Key and signature files are a few lines; anything larger is not one.
constexpr std::size_t kMostBytes = 4096;

Status AddKey(const std::string& path, std::vector<TrustedKey>& keys) {
  auto text = ReadWholeFile(path, kMostBytes);
  if (!text) return text.error();
  auto key = minisign::ParsePublicKey(text.value());
  if (!key) return Error{path + ": " + key.error().message};
  keys.push_back({key.value(), path});
  return {};
}

}  // namespace

Result<std::vector<TrustedKey>> ReadTrustedKeys(const std::string& system_folder,
                                                const std::vector<std::string>& added) {
  std::vector<TrustedKey> keys;
  std::error_code error;
  std::vector<std::string> files;
  if (std::filesystem::exists(system_folder, error)) {
    for (const auto& entry : std::filesystem::directory_iterator(system_folder, error)) {
      if (entry.path().extension() == ".pub") files.push_back(entry.path().string());
    }
    if (error) return Error{system_folder + ": " + error.message()};
  }
  std::sort(files.begin(), files.end());
  files.insert(files.end(), added.begin(), added.end());
  for (const std::string& file : files) {
    if (auto added_key = AddKey(file, keys); !added_key) return added_key.error();
  }
  return keys;
}

MachineTrust ReadMachineTrust(const std::string& system_folder) {
  MachineTrust machine;
  auto keys = ReadTrustedKeys(system_folder, {});
  if (!keys) {
    machine.problem = "The trusted keys cannot be read: " + keys.error().message;
    machine.trust.required = true;
    return machine;
  }
  machine.trust.keys = std::move(keys).value();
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
  if (!std::filesystem::exists(check.signature, error) && !error) {
    check.state = SignatureState::kMissing;
    return check;
  }
  auto text = ReadWholeFile(check.signature, kMostBytes);
  auto signature =
      text ? minisign::ParseSignature(text.value()) : Result<minisign::Signature>(text.error());
  if (!signature) {
    check.state = SignatureState::kUnreadable;
    return check;
  }
  check.key_id = minisign::KeyIdText(signature->key_id);
  check.state = SignatureState::kOtherKey;
  for (const TrustedKey& trusted : trust.keys) {
    switch (minisign::Verify(trusted.key, signature.value(), bytes)) {
      case minisign::Check::kOtherKey:
        continue;
      case minisign::Check::kGood:
        check.state = SignatureState::kGood;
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
    case SignatureState::kChanged:
      return "The list or its signature's trusted comment was changed after key " + check.key_id +
             " signed it.";
  }
  return {};
}

}  // namespace quorvane
