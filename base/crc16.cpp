#include "base/crc16.h"

#include <array>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define QUORVANE_CRC_CLMUL 1
#include <immintrin.h>
#endif

namespace quorvane {
namespace {

constexpr std::uint32_t kPolynomial = 0x1021;

// The register is linear in its input: eight bit steps turn r into (r << 8) XOR a term that
// depends only on the byte that meets the register's top byte. This table holds that term,
// computed with the bitwise rule from an empty register.
constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t index = 0; index < 256; ++index) {
    std::uint32_t r = 0;
    std::uint32_t d = index << 8;
    for (int bit = 0; bit < 8; ++bit) {
      const std::uint32_t t = d ^ r;
      r <<= 1;
      d <<= 1;
      if (t & 0x8000u) r ^= kPolynomial;
    }
    table[index] = r;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

std::uint32_t TableSteps(std::uint32_t r, const std::uint8_t* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) r = (r << 8) ^ kTable[((r >> 8) ^ data[i]) & 0xFFu];
  return r;
}

#ifdef QUORVANE_CRC_CLMUL

// x^n mod P(x), P = x^16 + 0x1021.
constexpr std::uint64_t PowerOfX(int n) {
  std::uint32_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000u) r ^= 0x10000u | kPolynomial;
  }
  return r;
}

// Folding keeps a 128-bit block congruent to the message modulo P: a block moved forward by
// k bits is its high half times x^(k+64) plus its low half times x^k, all modulo P.
__attribute__((target("pclmul,ssse3"))) inline __m128i Fold(__m128i block, __m128i keys) {
  const __m128i high = _mm_clmulepi64_si128(block, keys, 0x11);  // high half * x^(k+64)
  const __m128i low = _mm_clmulepi64_si128(block, keys, 0x00);   // low half * x^k
  return _mm_xor_si128(high, low);
}

__attribute__((target("pclmul,ssse3"))) inline __m128i ReverseBytes() {
  return _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}

__attribute__((target("pclmul,ssse3"))) inline __m128i Load(const std::uint8_t* at) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), ReverseBytes());
}

// The 16-bit CRC state of `count` bytes whose first `done` bytes are folded into `x`: the rest
// (a multiple of 16) is folded in a block at a time, then the block's CRC from zero is the state.
__attribute__((target("pclmul,ssse3"))) std::uint32_t FinishFold(__m128i x,
                                                                 const std::uint8_t* data,
                                                                 std::size_t done,
                                                                 std::size_t count) {
  const __m128i keys128 = _mm_set_epi64x(static_cast<long long>(PowerOfX(128 + 64)),
                                         static_cast<long long>(PowerOfX(128)));
  for (std::size_t at = done; at < count; at += 16) {
    x = _mm_xor_si128(Fold(x, keys128), Load(data + at));
  }
  std::uint8_t last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), _mm_shuffle_epi8(x, ReverseBytes()));
  return TableSteps(0, last, sizeof last) & 0xFFFFu;
}

// The start value 0xFFFF acts as the first 16 message bits inverted.
__attribute__((target("pclmul,ssse3"))) inline __m128i StartValue() {
  return _mm_set_epi64x(static_cast<long long>(0xFFFF000000000000ull), 0);
}

// The 16-bit CRC state after `count` bytes (a multiple of 16, at least 64), started at 0xFFFF.
// Bytes are read first bit highest, so each 16-byte block is byte-reversed into an integer.
__attribute__((target("pclmul,ssse3"))) std::uint32_t FoldedCrc(const std::uint8_t* data,
                                                                std::size_t count) {
  const __m128i keys512 = _mm_set_epi64x(static_cast<long long>(PowerOfX(512 + 64)),
                                         static_cast<long long>(PowerOfX(512)));
  const __m128i keys128 = _mm_set_epi64x(static_cast<long long>(PowerOfX(128 + 64)),
                                         static_cast<long long>(PowerOfX(128)));

  __m128i x0 = _mm_xor_si128(Load(data), StartValue());
  __m128i x1 = Load(data + 16);
  __m128i x2 = Load(data + 32);
  __m128i x3 = Load(data + 48);
  std::size_t at = 64;
  for (; at + 64 <= count; at += 64) {
    x0 = _mm_xor_si128(Fold(x0, keys512), Load(data + at));
    x1 = _mm_xor_si128(Fold(x1, keys512), Load(data + at + 16));
    x2 = _mm_xor_si128(Fold(x2, keys512), Load(data + at + 32));
    x3 = _mm_xor_si128(Fold(x3, keys512), Load(data + at + 48));
  }
  __m128i x = _mm_xor_si128(Fold(x0, keys128), x1);
  x = _mm_xor_si128(Fold(x, keys128), x2);
  x = _mm_xor_si128(Fold(x, keys128), x3);
  return FinishFold(x, data, at, count);
}

// The same with 256-bit carry-less multiplication where the processor has it: two blocks a
// step in each of four chains, 128 bytes a round (`count` a multiple of 16, at least 128).
#define QUORVANE_CRC_WIDE "avx2,vpclmulqdq,pclmul,ssse3"

__attribute__((target(QUORVANE_CRC_WIDE))) inline __m256i WideLoad(const std::uint8_t* at) {
  const __m256i reverse = _mm256_broadcastsi128_si256(ReverseBytes());
  return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), reverse);
}

__attribute__((target(QUORVANE_CRC_WIDE))) inline __m256i WideFold(__m256i blocks, __m256i keys) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(blocks, keys, 0x11),
                          _mm256_clmulepi64_epi128(blocks, keys, 0x00));
}

__attribute__((target(QUORVANE_CRC_WIDE))) std::uint32_t WideFoldedCrc(const std::uint8_t* data,
                                                                       std::size_t count) {
  const __m256i keys1024 = _mm256_set_epi64x(
      static_cast<long long>(PowerOfX(1024 + 64)), static_cast<long long>(PowerOfX(1024)),
      static_cast<long long>(PowerOfX(1024 + 64)), static_cast<long long>(PowerOfX(1024)));
  const __m128i keys128 = _mm_set_epi64x(static_cast<long long>(PowerOfX(128 + 64)),
                                         static_cast<long long>(PowerOfX(128)));

  __m256i y[4];
  y[0] = _mm256_xor_si256(WideLoad(data), _mm256_zextsi128_si256(StartValue()));
  y[1] = WideLoad(data + 32);
  y[2] = WideLoad(data + 64);
  y[3] = WideLoad(data + 96);
  std::size_t at = 128;
  for (; at + 128 <= count; at += 128) {
    for (std::size_t k = 0; k < 4; ++k) {
      y[k] = _mm256_xor_si256(WideFold(y[k], keys1024), WideLoad(data + at + 32 * k));
    }
  }
  // The eight blocks, in the order of the bytes they came from, folded into one.
  __m128i x = _mm256_castsi256_si128(y[0]);
  for (int k = 0; k < 4; ++k) {
    if (k > 0) x = _mm_xor_si128(Fold(x, keys128), _mm256_castsi256_si128(y[k]));
    x = _mm_xor_si128(Fold(x, keys128), _mm256_extracti128_si256(y[k], 1));
  }
  return FinishFold(x, data, at, count);
}

bool HasClmul() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return has;
}

bool HasWideClmul() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
  return has;
}

#endif

}  // namespace

std::uint32_t Crc16(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* data = bytes.data();
  const std::size_t count = bytes.size();
#ifdef QUORVANE_CRC_CLMUL
  // The low half is an ordinary CRC and is folded; the high half only holds the bits shifted
  // out by the last two bytes, which the table steps bring back.
  if (count >= 64 + 2 && HasClmul()) {
    const std::size_t folded = (count - 2) / 16 * 16;
    std::uint32_t r =
        folded >= 128 && HasWideClmul() ? WideFoldedCrc(data, folded) : FoldedCrc(data, folded);
    r = TableSteps(r, data + folded, count - folded - 2);
    return TableSteps(r & 0xFFFFu, data + count - 2, 2);
  }
#endif
  return TableSteps(0xFFFF, data, count);
}

}  // namespace quorvane
