#include "convert/text_encoding.h"

#include <cstring>

#include "base/utf8.h"

namespace quorvane {
namespace {

bool Continuation(unsigned byte, unsigned low = 0x80, unsigned high = 0xBF) {
  return byte >= low && byte <= high;
}

// How many bytes the strict UTF-8 character at `at` takes; 0 when none begins there.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) {
    return at + k < text.size() ? static_cast<unsigned>(static_cast<unsigned char>(text[at + k]))
                                : 0u;
  };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return Continuation(byte(1)) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // E0 needs A0 and up (else overlong); ED stops at 9F (else a surrogate).
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return Continuation(byte(1), low, high) && Continuation(byte(2)) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // F0 needs 90 and up (else overlong); F4 stops at 8F (else past U+10FFFF).
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return Continuation(byte(1), low, high) && Continuation(byte(2)) && Continuation(byte(3)) ? 4
                                                                                              : 0;
  }
  return 0;
}

}  // namespace

bool HasHighByte(std::string_view text) {
  // Eight bytes a step, eight steps at a time: lists are mostly ASCII and up to 768000 bytes.
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::size_t at = 0;
  for (; at + 64 <= text.size(); at += 64) {
    std::uint64_t words[8];
    std::memcpy(words, text.data() + at, sizeof words);
    std::uint64_t all = 0;
    for (const std::uint64_t word : words) all |= word;
    if ((all & kHigh) != 0) return true;
  }
  for (; at < text.size(); ++at) {
    if (static_cast<unsigned char>(text[at]) >= 0x80) return true;
  }
  return false;
}

std::optional<std::size_t> FirstNonUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = CharacterLength(text, at);
    if (length == 0) return at;
    at += length;
  }
  return std::nullopt;
}

Utf16Text Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  Utf16Text out;
  out.utf8.reserve(bytes.size());
  const auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<std::uint32_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  };
  const auto fail = [&](Utf16Text::Problem problem, std::size_t at) {
    out.problem = problem;
    out.offset = at;
    return out;
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    std::uint32_t code = unit(i);
    if (code >= 0xD800 && code < 0xDC00) {
      if (i + 3 >= bytes.size()) return fail(Utf16Text::Problem::kCutShort, i);
      const std::uint32_t trail = unit(i + 2);
      if (trail < 0xDC00 || trail >= 0xE000) return fail(Utf16Text::Problem::kLoneSurrogate, i);
      code = 0x10000 + ((code - 0xD800) << 10) + (trail - 0xDC00);
      i += 2;
    } else if (code >= 0xDC00 && code < 0xE000) {
      return fail(Utf16Text::Problem::kLoneSurrogate, i);
    }
    AppendUtf8(out.utf8, code);
  }
  if (i < bytes.size()) return fail(Utf16Text::Problem::kCutShort, i);
  return out;
}

}  // namespace quorvane
