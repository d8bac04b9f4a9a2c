// A barcode's record text: its `Title:value` lines, cut to what the image keeps.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "convert/short_copy.h"

namespace quorvane {

// The lookup image keeps at most this many bytes of a record text.
inline constexpr std::size_t MaxRecordTextLength = 200;

// A record's text, held in place: at most MaxRecordTextLength bytes, all the image keeps of it.
// A list of 2000 records so needs no allocation per record. Longer text is cut when stored.
class RecordText {
 public:
  // Leaves the bytes unwritten: only the first size() are ever read.
  RecordText() noexcept {}  // NOLINT(modernize-use-equals-default)
  // Keeps the first MaxRecordTextLength bytes of `text`.
  RecordText(std::string_view text)  // NOLINT(google-explicit-constructor)
      : size_(static_cast<std::uint8_t>(std::min(text.size(), MaxRecordTextLength))) {
    CopyShort(bytes_, text.data(), size_);
  }
  RecordText(const char* text) : RecordText(std::string_view(text)) {}         // NOLINT
  RecordText(const std::string& text) : RecordText(std::string_view(text)) {}  // NOLINT

  // Copies only the bytes in use: most records are far shorter than the room they have.
  RecordText(const RecordText& other) noexcept : size_(other.size_) {
    CopyShort(bytes_, other.bytes_, size_);
  }
  RecordText& operator=(const RecordText& other) noexcept {
    if (this == &other) return *this;
    size_ = other.size_;
    CopyShort(bytes_, other.bytes_, size_);
    return *this;
  }
  ~RecordText() = default;

  // For a writer that fills the bytes itself: the whole room, then how much of it is in use.
  char* buffer() { return bytes_; }
  void resize(std::size_t size) {
    size_ = static_cast<std::uint8_t>(std::min(size, MaxRecordTextLength));
  }

  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {bytes_, size_}; }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  operator std::string() const { return std::string(view()); }  // NOLINT
  std::string substr(std::size_t pos, std::size_t count = std::string_view::npos) const {
    return std::string(view().substr(pos, count));
  }

  friend bool operator==(const RecordText& a, std::string_view b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const RecordText& text) {
    return out << text.view();
  }

 private:
  std::uint8_t size_ = 0;
  char bytes_[MaxRecordTextLength];
};

static_assert(MaxRecordTextLength <= 255, "the length is kept in one byte");

}  // namespace quorvane
