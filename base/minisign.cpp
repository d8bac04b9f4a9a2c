/*
 * Turns the text of minisign key and signature files into fixed-size arrays and checks a signature
 * against a key. Both parsers split the text into lines, decode the base64 and cut the bytes into
 * form, key id and payload. Verify then takes the parsed values and names the first thing that
 * does not match. The parsers and Verify make sure that sodium is started before they use it.
 */
#include "base/minisign.h"

#include <sodium.h>

#include <cstdio>
#include <vector>

namespace quorvane::minisign {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The sodium library's own set-up, once per process; it may be called from several threads.
bool SodiumReady() {
  // sodium_init gives 0 on the first start, 1 when already started and -1 on failure. The static
  // is set once, so a failure also lasts for the life of the process.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The lines of a small text file, without their CR LF or LF endings.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Decodes standard base64 of exactly `size` bytes.
bool Decode(std::string_view base64, std::span<std::uint8_t> out) {
  std::size_t size = 0;
  const char* end = nullptr;
  // Given an end pointer, sodium stops at the first character it cannot use and still reports
  // success. Comparing `end` refuses trailing characters, and comparing `size` refuses input that
  // is too short.
  return sodium_base642bin(out.data(), out.size(), base64.data(), base64.size(), nullptr, &size,
                           &end, sodium_base64_VARIANT_ORIGINAL) == 0 &&
         end == base64.data() + base64.size() && size == out.size();
}

}  // namespace

std::string KeyIdText(const KeyId& id) {
  std::string text;
  for (auto byte = id.rbegin(); byte != id.rend(); ++byte) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", *byte);
    text += digits;
  }
  return text;
}

Result<PublicKey> ParsePublicKey(std::string_view text) {
  if (!SodiumReady()) return Error{"The signature library could not be started."};
  std::vector<std::string_view> lines = Lines(text);
  if (!lines.empty() && lines.front().starts_with(kUntrusted)) lines.erase(lines.begin());
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // 2 form bytes, 8 of key id and 32 of key: 42 in all.
  std::array<std::uint8_t, 42> raw{};
  if (lines.size() != 1 || !Decode(lines.front(), raw) || raw[0] != 'E' || raw[1] != 'd') {
    return Error{"This is not a minisign public key."};
  }
  PublicKey key;
  std::copy(raw.begin() + 2, raw.begin() + 10, key.id.begin());
  std::copy(raw.begin() + 10, raw.end(), key.key.begin());
  return key;
}

Result<Signature> ParseSignature(std::string_view text) {
  if (!SodiumReady()) return Error{"The signature library could not be started."};
  std::vector<std::string_view> lines = Lines(text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  const Error not_one{"This is not a minisign signature."};
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return not_one;
  }
  // 2 form bytes, 8 of key id and the 64-byte signature: 74 in all.
  std::array<std::uint8_t, 74> raw{};
  Signature signature;
  if (!Decode(lines[1], raw) || raw[0] != 'E' || (raw[1] != 'd' && raw[1] != 'D') ||
      !Decode(lines[3], signature.comment_signature)) {
    return not_one;
  }
  signature.prehashed = raw[1] == 'D';
  std::copy(raw.begin() + 2, raw.begin() + 10, signature.key_id.begin());
  std::copy(raw.begin() + 10, raw.end(), signature.signature.begin());
  // Copied, because the line is a view into the caller's text.
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  return signature;
}

Check Verify(const PublicKey& key, const Signature& signature,
             std::span<const std::uint8_t> bytes) {
  // The id is only a label that picks the answer; the proof that the key signed lies in the two
  // checks below.
  if (signature.key_id != key.id) return Check::kOtherKey;
  if (!signature.prehashed) return Check::kLegacyForm;
  // Without the library nothing can be proven, so the answer must be a refusal.
  if (!SodiumReady()) return Check::kBytesChanged;
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash(hash.data(), hash.size(), bytes.data(), bytes.size(), nullptr, 0);
  if (crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                  key.key.data()) != 0) {
    return Check::kBytesChanged;
  }
  // The second signature covers the 64 bytes of the first followed by the trusted comment, which
  // ties the comment to this signature: one taken from another signature file fails here.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.comment_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    return Check::kCommentChanged;
  }
  return Check::kGood;
}

}  // namespace quorvane::minisign
