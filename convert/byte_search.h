#pragma once

// Looking for a TAB in the pieces of a line, and copying a piece up to its TAB. The pieces are
// short and a line has several: a library search costs a call and its set-up each time, while
// most answers lie in the first sixteen bytes. These are inline, sixteen bytes a step where the
// processor has SSE2 (every x86-64 does); elsewhere they call the C library.
#include <cstddef>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define QUORVANE_BYTE_SEARCH_SSE2 1
#include <emmintrin.h>
#endif

namespace quorvane::byte_search {

#ifdef QUORVANE_BYTE_SEARCH_SSE2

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

// Where the first `byte` of `from[0, count)` stands; `count` when there is none.
inline std::size_t Find(const char* from, std::size_t count, char byte) {
  const __m128i wanted = _mm_set1_epi8(byte);
  std::size_t at = 0;
  for (; at + 16 <= count; at += 16) {
    const unsigned mask = Matches(Load(from + at), wanted);
    if (mask != 0) return at + LowestBit(mask);
  }
  for (; at < count; ++at) {
    if (from[at] == byte) return at;
  }
  return count;
}

// Copies `from` up to its first `stop` byte, looking at no more than `count` bytes, and returns
// how many bytes come before that `stop` (`count` when there is none). Bytes of `to[0, count)`
// after those may be written too.
inline std::size_t CopyUntil(char* to, const char* from, std::size_t count, char stop) {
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
inline std::size_t Find(const char* from, std::size_t count, char byte) {
  const void* found = count == 0 ? nullptr : std::memchr(from, byte, count);
  return found == nullptr ? count
                          : static_cast<std::size_t>(static_cast<const char*>(found) - from);
}

inline std::size_t CopyUntil(char* to, const char* from, std::size_t count, char stop) {
  const std::size_t length = Find(from, count, stop);
  if (length > 0) std::memcpy(to, from, length);
  return length;
}

#endif

}  // namespace quorvane::byte_search
