/*
 * Hashes each message of a table in a single call and compares the hex text with its known digest.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/sha256.h"

namespace quorvane {
namespace {

// FIPS 180-4 examples, and lengths around the padding's block boundary.
TEST(Sha256, KnownDigests) {
  struct Row {
    std::string bytes;
    const char* digest;
  };
  // With the 0x80 byte and the 8-byte length, 55 bytes fill one 64-byte block exactly; the 56-byte
  // message spills into a second, and 64 bytes leave the padding a block of its own.
  const Row rows[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Row& row : rows) {
    // No two rows share a length, so it tells which one failed.
    SCOPED_TRACE(row.bytes.size());
    EXPECT_EQ(
        Sha256Hex({reinterpret_cast<const std::uint8_t*>(row.bytes.data()), row.bytes.size()}),
        row.digest);
  }
}

}  // namespace
}  // namespace quorvane
