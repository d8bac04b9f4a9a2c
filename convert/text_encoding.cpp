#include "convert/text_encoding.h"

#include <cstring>

#include "base/utf8.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define QUORVANE_SURVEY_SSE2 1
#include <emmintrin.h>
#endif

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

ByteSurvey SurveyBytes(std::string_view bytes) {
  ByteSurvey survey;
  // Tells the bytes of [from, to) one by one; true when the survey is over.
  const auto one_by_one = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1A || byte == 0) {
        survey.end = i;
        survey.nul = byte == 0;
        return true;
      }
      survey.high = survey.high || byte >= 0x80;
    }
    return false;
  };
  std::size_t at = 0;
#ifdef QUORVANE_SURVEY_SSE2
  // Sixty-four bytes a step: lists are mostly ASCII text and up to 768000 bytes, read once here.
  // A step whose bytes hold no NUL, no 0x1A and (until one is found) no high byte goes on.
  const __m128i end_mark = _mm_set1_epi8(0x1A);
  const __m128i zero = _mm_setzero_si128();
  for (; at + 64 <= bytes.size(); at += 64) {
    const auto* block = reinterpret_cast<const __m128i*>(bytes.data() + at);
    const __m128i a = _mm_loadu_si128(block);
    const __m128i b = _mm_loadu_si128(block + 1);
    const __m128i c = _mm_loadu_si128(block + 2);
    const __m128i d = _mm_loadu_si128(block + 3);
    const __m128i least = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
    const __m128i least_from_mark =
        _mm_min_epu8(_mm_min_epu8(_mm_xor_si128(a, end_mark), _mm_xor_si128(b, end_mark)),
                     _mm_min_epu8(_mm_xor_si128(c, end_mark), _mm_xor_si128(d, end_mark)));
    int found = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(least, zero), _mm_cmpeq_epi8(least_from_mark, zero)));
    if (!survey.high) {
      found |= _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)));
    }
    if (found != 0 && one_by_one(at, at + 64)) return survey;
  }
#endif
  if (one_by_one(at, bytes.size())) return survey;
  survey.end = bytes.size();
  return survey;
}

std::optional<std::size_t> FirstNonUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (at + 8 <= text.size()) {  // runs of ASCII eight bytes a step
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + at, sizeof word);
      if ((word & 0x8080808080808080ull) == 0) {
        at += sizeof word;
        continue;
      }
    }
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
