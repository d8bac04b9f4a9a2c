#include "convert/line_ends.h"

#include <bit>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUORVANE_LINE_ENDS_AVX2 1
#endif

namespace quorvane {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kEndOfText = '\x1A';

// The rest of the text from `at`, a byte at a time; returns where the text ends.
std::size_t ScanBytes(std::string_view text, std::size_t at, std::vector<std::uint32_t>& feeds) {
  for (; at < text.size(); ++at) {
    if (text[at] == kEndOfText) return at;
    if (text[at] == kLineFeed) feeds.push_back(static_cast<std::uint32_t>(at));
  }
  return text.size();
}

// The whole text with memchr: the mark first, then each line feed before it.
std::size_t ScanWithMemchr(std::string_view text, std::vector<std::uint32_t>& feeds) {
  const void* mark = std::memchr(text.data(), kEndOfText, text.size());
  const std::size_t size =
      mark == nullptr ? text.size()
                      : static_cast<std::size_t>(static_cast<const char*>(mark) - text.data());
  for (std::size_t at = 0; at < size;) {
    const void* feed = std::memchr(text.data() + at, kLineFeed, size - at);
    if (feed == nullptr) break;
    at = static_cast<std::size_t>(static_cast<const char*>(feed) - text.data());
    feeds.push_back(static_cast<std::uint32_t>(at));
    ++at;
  }
  return size;
}

#ifdef QUORVANE_LINE_ENDS_AVX2
// 32 bytes a step: one mask of line feeds and one of marks per block.
__attribute__((target("avx2"))) std::size_t ScanAvx2(std::string_view text,
                                                     std::vector<std::uint32_t>& feeds) {
  const __m256i feed = _mm256_set1_epi8(kLineFeed);
  const __m256i mark = _mm256_set1_epi8(kEndOfText);
  std::size_t at = 0;
  for (; at + 32 <= text.size(); at += 32) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + at));
    auto feeds_here =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, feed)));
    const auto marks =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, mark)));
    if (marks != 0) feeds_here &= (std::uint32_t{1} << std::countr_zero(marks)) - 1;
    for (; feeds_here != 0; feeds_here &= feeds_here - 1) {
      feeds.push_back(
          static_cast<std::uint32_t>(at + static_cast<std::size_t>(std::countr_zero(feeds_here))));
    }
    if (marks != 0) return at + static_cast<std::size_t>(std::countr_zero(marks));
  }
  return ScanBytes(text, at, feeds);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

LineEnds FindLineEnds(std::string_view text) {
  LineEnds ends;
  // A list's lines are rarely shorter than a barcode.
  ends.feeds.reserve(text.size() / 16 + 1);
#ifdef QUORVANE_LINE_ENDS_AVX2
  if (HasAvx2()) {
    ends.size = ScanAvx2(text, ends.feeds);
    return ends;
  }
#endif
  ends.size = ScanWithMemchr(text, ends.feeds);
  return ends;
}

}  // namespace quorvane
