// minisign's public keys and signatures: reading their files and checking a signature over a
// block of bytes, the trusted comment's own signature included. Only minisign's pre-hashed
// form ("ED", Ed25519 over the bytes' BLAKE2b-512 hash, its default) is taken: the legacy form
// ("Ed", over the bytes themselves) is read so that it can be named, and refused, because its
// two form bytes are not signed and the hash of a signed list would pass as a list of its own.
// Keys are only read and checked here; nothing signs.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quorvane::minisign {

using KeyId = std::array<std::uint8_t, 8>;

// A key id as minisign prints it: 16 upper-case hex digits, its last byte first.
std::string KeyIdText(const KeyId& id);

struct PublicKey {
  KeyId id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": the signature is over the BLAKE2b-512 hash of the bytes
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // without its "trusted comment: " lead
  std::array<std::uint8_t, 64> comment_signature{};
};

// Reads a public key file's text (an untrusted comment line, then the key in base64), or the
// key's base64 line alone.
Result<PublicKey> ParsePublicKey(std::string_view text);

// Reads a signature file's text: four lines, the untrusted comment, the signature, the trusted
// comment and its signature.
Result<Signature> ParseSignature(std::string_view text);

enum class Check : std::uint8_t {
  kGood,            // made by `key` over exactly these bytes, and its trusted comment too
  kOtherKey,        // made by another key (its id differs)
  kBytesChanged,    // by this key, over other bytes
  kCommentChanged,  // by this key over these bytes, but its trusted comment was changed
  kLegacyForm,      // by this key, in the legacy form (minisign -l), which is not taken
};

// Checks `signature` over `bytes` with `key`.
Check Verify(const PublicKey& key, const Signature& signature, std::span<const std::uint8_t> bytes);

}  // namespace quorvane::minisign
