#include "base/code_page.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace quorvane {

#ifdef _WIN32
namespace {
// GBK, as Windows numbers it. The program's own texts are GBK bytes and the device shows GBK,
// so the conversions use it whatever code page the system runs in: with the system's (1252 on
// a Western Windows) the program's own "！！" came out as "£¡£¡".
constexpr UINT kCodePage = 936;
}  // namespace
#else
namespace {

// `text` from one encoding into another with iconv, all of it or nothing; `failed_at`, when
// given, is where it stopped (0 when the conversion is not to be had). `growth`: the most bytes
// a byte of `text` may become.
// What iconv_open returns when it cannot convert between the two codes.
iconv_t IconvFailed() {
  return reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr): iconv's own value
}

std::optional<std::string> ConvertWhole(const char* to_code, const char* from_code,
                                        std::string_view text, std::size_t growth,
                                        std::size_t* failed_at) {
  iconv_t convert = iconv_open(to_code, from_code);
  if (convert == IconvFailed()) {
    if (failed_at != nullptr) *failed_at = 0;
    return std::nullopt;
  }
  std::string in(text);
  std::string out(in.size() * growth + 4, '\0');
  char* from = in.data();
  std::size_t from_left = in.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  const std::size_t done = iconv(convert, &from, &from_left, &to, &to_left);
  iconv_close(convert);
  if (done == static_cast<std::size_t>(-1)) {
    if (failed_at != nullptr) *failed_at = static_cast<std::size_t>(from - in.data());
    return std::nullopt;
  }
  out.resize(out.size() - to_left);
  return out;
}

}  // namespace
#endif

Result<std::string> CodePageToUtf8Exactly(std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return std::string(text);
#ifdef _WIN32
  const int length = static_cast<int>(text.size());
  const int wide_length = MultiByteToWideChar(kCodePage, 0, text.data(), length, nullptr, 0);
  if (wide_length <= 0) return Error{"not text in the code page"};
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(kCodePage, 0, text.data(), length, wide.data(), wide_length);
  const int out_length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(out_length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, out.data(), out_length, nullptr,
                      nullptr);
  return out;
#else
  auto out = ConvertWhole("UTF-8", "GBK", text, 3, nullptr);
  if (!out) return Error{"not text in the code page"};
  return *std::move(out);
#endif
}

std::string CodePageToUtf8(std::string_view text) {
  Result<std::string> converted = CodePageToUtf8Exactly(text);
  return converted ? std::move(converted).value() : std::string(text);
}

std::string Utf8ToCodePage(std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return std::string(text);
#ifdef _WIN32
  const int length = static_cast<int>(text.size());
  const int wide_length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (wide_length <= 0) return std::string(text);
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), wide_length);
  const int out_length =
      WideCharToMultiByte(kCodePage, 0, wide.data(), wide_length, nullptr, 0, "?", nullptr);
  std::string out(static_cast<std::size_t>(out_length), '\0');
  WideCharToMultiByte(kCodePage, 0, wide.data(), wide_length, out.data(), out_length, "?", nullptr);
  return out;
#else
  iconv_t convert = iconv_open("GBK", "UTF-8");
  if (convert == IconvFailed()) return std::string(text);
  std::string in(text);
  std::string out(in.size() * 2 + 4, '\0');
  char* from = in.data();
  std::size_t from_left = in.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  while (from_left > 0) {
    if (iconv(convert, &from, &from_left, &to, &to_left) != static_cast<std::size_t>(-1)) break;
    if (errno != EILSEQ && errno != EINVAL) break;
    // Not UTF-8 at all: kept as it is. A character GBK has no room for: one '?' for its bytes.
    const auto lead = static_cast<unsigned char>(*from);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const bool utf8 = length > 1 && length <= from_left;
    if (!utf8) {
      iconv_close(convert);
      return std::string(text);
    }
    *to++ = '?';
    --to_left;
    from += length;
    from_left -= length;
  }
  iconv_close(convert);
  out.resize(out.size() - to_left);
  return out;
#endif
}

#ifdef _WIN32
namespace {

// One UTF-8 text in the program's code page, exactly; nothing when a character has no place.
std::optional<std::string> ExactlyOnWindows(std::string_view text) {
  const int length = static_cast<int>(text.size());
  if (length == 0) return std::string();
  const int wide_length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (wide_length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), wide_length);
  BOOL used_default = FALSE;
  const int out_length = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                                             wide_length, nullptr, 0, nullptr, &used_default);
  if (out_length <= 0 || used_default) return std::nullopt;
  std::string out(static_cast<std::size_t>(out_length), '\0');
  WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), wide_length, out.data(),
                      out_length, nullptr, nullptr);
  return out;
}

}  // namespace
#endif

std::optional<std::string> Utf8ToCodePageExactly(std::string_view text, std::size_t* failed_at) {
#ifdef _WIN32
  if (auto whole = ExactlyOnWindows(text)) return whole;
  // Character by character, to find the first that does not convert.
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (!ExactlyOnWindows(text.substr(at, length))) {
      if (failed_at != nullptr) *failed_at = at;
      return std::nullopt;
    }
    at += length;
  }
  if (failed_at != nullptr) *failed_at = 0;
  return std::nullopt;
#else
  return ConvertWhole("GBK", "UTF-8", text, 2, failed_at);
#endif
}

std::string CodePageName() {
  return "GBK";
}

}  // namespace quorvane
