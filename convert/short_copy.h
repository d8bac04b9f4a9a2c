// Fast copies of the short pieces a record is made of.
#pragma once

// Copying the short pieces a record is made of. A copy whose length the compiler knows to be
// small is otherwise expanded into a string instruction that takes longer to start than most
// of these pieces take to copy; fixed-size moves, the last one overlapping, do not.
//
// A piece of a line is copied up to its TAB: a library search and then a copy cost two calls
// and their set-up each time, while most TABs lie in the first sixteen bytes. CopyUntil looks
// and copies in one step, sixteen bytes at a time where the processor has SSE2 (every x86-64
// does); elsewhere it calls the C library.
#include <cstddef>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define QUORVANE_SHORT_COPY_SSE2 1
#include <emmintrin.h>
#endif

namespace quorvane {

// Copies `count` bytes from `from` to `to` (not overlapping), reading and writing no byte
// outside either range.
inline void CopyShort(char* to, const char* from, std::size_t count) {
  if (count >= 16) {
    std::size_t at = 0;
    for (; at + 16 <= count; at += 16) std::memcpy(to + at, from + at, 16);
    if (at < count) std::memcpy(to + count - 16, from + count - 16, 16);
  } else if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  } else {
    for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
  }
}

#ifdef QUORVANE_SHORT_COPY_SSE2

namespace short_copy {

inline std::size_t LowestBit(unsigned mask) {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<std::size_t>(__builtin_ctz(mask));
#else
  std::size_t bit = 0;
  while ((mask & 1u) == 0) {
    mask >>= 1;
    ++bit;
  }
  return bit;
#endif
}

inline __m128i Load(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// The bytes of `block` that equal `wanted`, one bit each.
inline unsigned Matches(__m128i block, __m128i wanted) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
}

}  // namespace short_copy

// Copies `from` up to its first `stop` byte, looking at no more than `count` bytes, and returns
// how many bytes come before that `stop` (`count` when there is none). Bytes of `to[0, count)`
// after those may be written too.
inline std::size_t CopyUntil(char* to, const char* from, std::size_t count, char stop) {
  using short_copy::Load;
  using short_copy::LowestBit;
  using short_copy::Matches;
  const __m128i wanted = _mm_set1_epi8(stop);
  std::size_t at = 0;
  for (; at + 16 <= count; at += 16) {
    const __m128i block = Load(from + at);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
    const unsigned mask = Matches(block, wanted);
    if (mask != 0) return at + LowestBit(mask);
  }
  if (at == count) return count;
  if (count >= 16) {
    // The last block overlaps the one before; only its bytes from `at` on are new.
    const std::size_t last = count - 16;
    const __m128i block = Load(from + last);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + last), block);
    const unsigned mask = Matches(block, wanted) >> (at - last);
    return mask != 0 ? at + LowestBit(mask) : count;
  }
  for (; at < count; ++at) {
    if (from[at] == stop) return at;
    to[at] = from[at];
  }
  return count;
}

#else

// Elsewhere the C library's search, then a copy.
inline std::size_t CopyUntil(char* to, const char* from, std::size_t count, char stop) {
  const void* found = count == 0 ? nullptr : std::memchr(from, stop, count);
  const std::size_t length =
      found == nullptr ? count : static_cast<std::size_t>(static_cast<const char*>(found) - from);
  if (length > 0) std::memcpy(to, from, length);
  return length;
}

#endif

}  // namespace quorvane
