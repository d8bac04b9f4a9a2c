#include "workflows/inbox.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "base/atomic_file.h"
#include "base/os.h"
#include "base/sha256.h"
#include "base/silent_operator.h"
#include "convert/barcode_list.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kManifest = ".sha256";

// The one line of a manifest: 64 hex digits, a blank, and a blank or '*' before the name.
bool ParseManifest(const std::string& text, std::string& sha256, std::string& name) {
  const std::string line = text.substr(0, text.find_first_of("\r\n"));
  if (line.size() < 67 || line[64] != ' ' || (line[65] != ' ' && line[65] != '*')) return false;
  sha256 = line.substr(0, 64);
  name = line.substr(66);
  for (char& c : sha256) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return true;
}

// A name of a file in the inbox itself: no folder part, nothing hidden.
bool PlainName(const std::string& name) {
  return !name.empty() && name.front() != '.' &&
         name.find_first_of(std::string("/\\\0:", 4)) == std::string::npos;
}

// Writes `text` to `to` whole or not at all.
bool WriteWhole(const fs::path& to, std::string_view text) {
  return WriteFileAtomically(to.string(),
                             {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})
      .ok();
}

}  // namespace

Status InboxAllowed(const std::string& folder, const ListTrust& trust) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return Error{folder + " is not a folder."};
  if (!trust.keys.empty() || os::WritableByOwnerAlone(folder)) return {};
  return Error{"The inbox " + folder +
               " may be written by others than its owner, and this station trusts no key: "
               "anyone who may write there would choose what the devices get. Make it writable "
               "by its owner alone, or install a trusted key."};
}

Inbox::Inbox(std::string folder, std::string kept, const ListTrust& trust)
    : folder_(std::move(folder)), kept_(std::move(kept)), trust_(trust) {}

std::optional<Delivery> Inbox::Next() {
  std::error_code error;
  std::vector<std::string> manifests;
  for (const auto& entry : fs::directory_iterator(folder_, error)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.' || !name.ends_with(kManifest) || !entry.is_regular_file(error)) {
      continue;
    }
    manifests.push_back(name);
  }
  if (manifests.empty()) return std::nullopt;
  std::sort(manifests.begin(), manifests.end());
  Delivery delivery = Take(manifests.front());
  const fs::path manifest = fs::path(folder_) / delivery.manifest;
  if (delivery.verdict == Delivery::Verdict::kRefused) {
    fs::rename(manifest, fs::path(folder_) / (delivery.manifest + ".refused"), error);
  } else {
    fs::remove(manifest, error);
  }
  if (error) fs::remove(manifest, error);  // never taken twice
  return delivery;
}

Delivery Inbox::Take(const std::string& manifest) {
  Delivery delivery;
  delivery.manifest = manifest;
  const fs::path inbox(folder_);
  std::string name;
  const auto text = ReadWholeFile((inbox / manifest).string(), 4096);
  if (!text || !ParseManifest(text.value(), delivery.sha256, name)) {
    delivery.reason = manifest + " is not one line of sha256sum: the SHA-256, two blanks, a name.";
    return delivery;
  }
  if (!PlainName(name)) {
    delivery.reason = manifest + " names '" + name + "', which is no file of the inbox.";
    return delivery;
  }
  std::error_code error;
  fs::create_directories(kept_, error);
  const fs::path kept = fs::path(kept_) / (delivery.sha256 + ".txt");
  const fs::path list = inbox / name;
  if (!fs::exists(list, error)) {
    if (!fs::is_regular_file(kept, error)) {
      delivery.reason = manifest + " names " + name +
                        ", which is not in the inbox, and no kept list has its SHA-256.";
      return delivery;
    }
    // A rollback: the kept list becomes the latest used.
    Use(delivery.sha256);
    delivery.verdict = Delivery::Verdict::kRolledBack;
    delivery.list = kept.string();
    return delivery;
  }
  SilentOperator silent;
  ListRejection why;
  const auto bytes = ReadListBytes(list.string(), silent, why);
  if (!bytes) {
    delivery.reason = name + " cannot be read.";
    return delivery;
  }
  const std::span<const std::uint8_t> read(reinterpret_cast<const std::uint8_t*>(bytes->data.get()),
                                           bytes->size);
  if (const std::string actual = Sha256Hex(read); actual != delivery.sha256) {
    delivery.reason = "The SHA-256 of " + name + " is " + actual + ", not the " + delivery.sha256 +
                      " its manifest names: the copy is incomplete or changed.";
    return delivery;
  }
  const fs::path signature = inbox / (name + ".minisig");
  if (trust_.required) {
    ListTrust inbox_trust = trust_;
    inbox_trust.signature = signature.string();
    const SignatureCheck check = CheckSignature(inbox_trust, list.string(), read);
    if (!check.Good()) {
      delivery.reason = std::string(kNotSignedByTrustedKey) + " " + DescribeSignature(check);
      return delivery;
    }
  }
  const auto signature_text = ReadWholeFile(signature.string(), 4096);
  if (!WriteWhole(kept, bytes->view()) ||
      (signature_text &&
       !WriteWhole(fs::path(kept.string() + ".minisig"), signature_text.value()))) {
    delivery.reason = "The list could not be kept in " + kept_ + ".";
    return delivery;
  }
  fs::remove(list, error);
  fs::remove(signature, error);
  delivery.verdict = Delivery::Verdict::kTaken;
  delivery.list = kept.string();
  Use(delivery.sha256);
  return delivery;
}

std::vector<std::string> Inbox::Order() const {
  std::vector<std::string> order;
  std::ifstream in(fs::path(kept_) / "order");
  for (std::string hash; std::getline(in, hash);) {
    if (hash.size() == 64) order.push_back(hash);
  }
  return order;
}

void Inbox::Use(const std::string& sha256) {
  std::vector<std::string> order = Order();
  std::erase(order, sha256);
  order.insert(order.begin(), sha256);
  std::error_code error;
  // The oldest beyond the number kept go, with their signatures.
  while (order.size() > static_cast<std::size_t>(kKeptLists)) {
    const fs::path list = fs::path(kept_) / (order.back() + ".txt");
    fs::remove(list, error);
    fs::remove(list.string() + ".minisig", error);
    order.pop_back();
  }
  std::string text;
  for (const std::string& hash : order) text += hash + "\n";
  WriteWhole(fs::path(kept_) / "order", text);
}

std::optional<std::string> Inbox::Latest() const {
  std::error_code error;
  for (const std::string& hash : Order()) {
    const fs::path list = fs::path(kept_) / (hash + ".txt");
    if (fs::is_regular_file(list, error)) return list.string();
  }
  return std::nullopt;
}

}  // namespace quorvane
