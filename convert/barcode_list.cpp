#include "convert/barcode_list.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "convert/key_order.h"
#include "convert/messages.h"
#include "convert/short_copy.h"

namespace quorvane {
namespace {

constexpr char kTab = '\t';
constexpr char kLineFeed = '\n';
constexpr char kEndOfText = '\x1A';

// Hands out the lines of a text file: a line ends at LF, a CR right before that LF belongs to
// the line end, 0x1A ends the input, and a final LF opens no further line.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {
    // The input ends at the first 0x1A: the rest of its line is the last line, as it stands.
    if (const void* mark = std::memchr(text_.data(), kEndOfText, text_.size())) {
      text_ =
          text_.substr(0, static_cast<std::size_t>(static_cast<const char*>(mark) - text_.data()));
    }
  }

  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find(kLineFeed, pos_);
    std::size_t next = end + 1;
    if (end == std::string_view::npos) {
      end = text_.size();
      next = end;
    } else if (end > pos_ && text_[end - 1] == '\r') {
      --end;
    }
    line = text_.substr(pos_, end - pos_);
    pos_ = next;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Calls `piece(text, followed_by_tab)` for every TAB-separated piece of `text`.
template <class Fn>
void ForEachPiece(std::string_view text, Fn&& piece) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = text.find(kTab, start);
    if (tab == std::string_view::npos) {
      piece(text.substr(start), false);
      return;
    }
    piece(text.substr(start, tab - start), true);
    start = tab + 1;
  }
}

using TitleTable = std::array<std::string, TitleTableSize>;

// Fills the titles of the value columns from line 1. Returns false when the line names more
// value columns than the table holds.
bool ReadTitleLine(std::string_view line, TitleTable& titles) {
  const std::size_t tab = line.find(kTab);
  if (tab == std::string_view::npos) return true;  // only the barcode column is named
  std::size_t count = 0;
  bool too_many = false;
  ForEachPiece(line.substr(tab + 1), [&](std::string_view piece, bool followed_by_tab) {
    if (!followed_by_tab && piece.empty()) return;  // a trailing TAB adds no title
    if (count == TitleTableSize) {
      too_many = true;
      return;
    }
    titles[count++] = std::string(piece) + ':';
  });
  return !too_many;
}

// Writes the record text of a line's values into `record`. Only its first MaxRecordTextLength
// bytes are ever stored, so the text stops growing there, and the line is not searched past
// what still fits.
void MakeRecordText(std::string_view values, const TitleTable& titles, RecordText& record) {
  char* const text = record.buffer();
  std::size_t used = 0;
  std::size_t column = 0;
  // A TAB at the end of the line opens no further piece.
  while (used < MaxRecordTextLength && !values.empty()) {
    if (column < titles.size()) {
      const std::size_t n = std::min(titles[column].size(), MaxRecordTextLength - used);
      CopyShort(text + used, titles[column].data(), n);
      used += n;
    }
    // The piece, as far as it fits; a piece that fills the text ends it whatever follows.
    const std::size_t room = std::min(values.size(), MaxRecordTextLength - used);
    const std::size_t piece = CopyUntil(text + used, values.data(), room, kTab);
    used += piece;
    if (used < MaxRecordTextLength) text[used++] = '\n';
    if (piece == values.size()) break;  // the last piece
    values.remove_prefix(piece + 1);
    ++column;
  }
  record.resize(used);
}

std::uint64_t HashKey(const BarcodeKey& key) {
  std::uint64_t head = 0;
  std::uint32_t middle = 0;
  std::memcpy(&head, key.data(), 8);
  std::memcpy(&middle, key.data() + 8, 4);
  const std::uint64_t tail = middle | std::uint64_t{key[12]} << 32;
  std::uint64_t hash = head * 0x9E3779B97F4A7C15ull ^ tail * 0xC2B2AE3D27D4EB4Full;
  return hash ^ (hash >> 29);
}

bool AnyEqualKeys(const BarcodeList& entries) {
  std::size_t size = 64;
  while (size < 2 * entries.size()) size <<= 1;
  std::vector<std::uint32_t> slots(size, 0);  // position + 1; 0 is empty
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::size_t slot = HashKey(entries[i].key) & (size - 1);
    while (slots[slot] != 0) {
      if (entries[slots[slot] - 1].key == entries[i].key) return true;
      slot = (slot + 1) & (size - 1);
    }
    slots[slot] = static_cast<std::uint32_t>(i + 1);
  }
  return false;
}

}  // namespace

BarcodeKey MakeBarcodeKey(std::string_view barcode) {
  BarcodeKey key;
  key.fill(0xFF);
  std::memcpy(key.data(), barcode.data(), std::min(barcode.size(), key.size()));
  return key;
}

std::string BarcodeOfKey(const BarcodeKey& key) {
  std::size_t length = key.size();
  while (length > 0 && key[length - 1] == 0xFF) --length;
  return std::string(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(length));
}

std::optional<BarcodeList> ParseBarcodeList(std::string_view text,
                                            const std::atomic<bool>& require_13_digits,
                                            Operator& op, DuplicateFinder find_duplicates,
                                            ListRejection* rejection) {
  ListRejection unused;
  ListRejection& why = rejection != nullptr ? *rejection : unused;
  why = {};
  const auto reject = [&](ListRejection::Kind kind, long long amount, long long limit) {
    why.kind = kind;
    why.amount = amount;
    why.limit = limit;
    return std::nullopt;
  };
  LineReader reader(text);
  std::string_view line;
  TitleTable titles;
  if (!reader.Next(line)) {
    op.AppendLog(messages::kEmptyFile);
    return reject(ListRejection::Kind::kEmpty, 0, 0);
  }
  if (!ReadTitleLine(line, titles)) {
    op.AppendLog(messages::kTooManyColumns);
    std::size_t columns = 0;
    ForEachPiece(line.substr(line.find(kTab) + 1), [&](std::string_view piece, bool tab) {
      if (tab || !piece.empty()) ++columns;
    });
    why.line = 1;
    return reject(ListRejection::Kind::kTooManyColumns, static_cast<long long>(columns),
                  TitleTableSize);
  }

  BarcodeList entries;
  entries.reserve(std::min(MaxBarcodeCount, text.size() / 2 + 1));
  int counted = 1;  // lines counted so far, the title line included
  while (reader.Next(line)) {
    if (line.empty() || line == "\r") continue;  // an empty line is passed over
    const std::size_t tab = line.find(kTab);
    const std::size_t length = tab == std::string_view::npos ? line.size() : tab;
    if (length > BarcodeKeySize) {
      op.AppendLog(messages::BarcodeTooLong(counted + 1));
      why.line = counted + 1;
      why.value = std::string(line.substr(0, length));
      return reject(ListRejection::Kind::kBarcodeTooLong, static_cast<long long>(length),
                    BarcodeKeySize);
    }
    if (require_13_digits.load(std::memory_order_relaxed) && length < BarcodeKeySize) {
      op.AppendLog(messages::BarcodeTooShort(counted + 1));
      why.line = counted + 1;
      why.value = std::string(line.substr(0, length));
      return reject(ListRejection::Kind::kBarcodeTooShort, static_cast<long long>(length),
                    BarcodeKeySize);
    }
    if (length == 0) continue;
    ++counted;
    // Beyond the limit the lines are still checked and counted, but no longer kept.
    if (entries.size() < MaxBarcodeCount) {
      // Built in place from its parts: an entry made empty first would be zeroed whole.
      BarcodeEntry& entry = entries.emplace_back();
      entry.line = counted;
      BarcodeKey& key = entry.key;
      key.fill(0xFF);
      CopyShort(reinterpret_cast<char*>(key.data()), line.data(), length);
      if (tab != std::string_view::npos)
        MakeRecordText(line.substr(tab + 1), titles, entry.record_text);
    }
  }

  const int count = counted - 1;
  op.AppendLog(messages::ThereAre(count));
  if (static_cast<std::size_t>(count) > MaxBarcodeCount) {
    op.AppendLog(messages::kTooManyBarcodes);
    return reject(ListRejection::Kind::kTooManyBarcodes, count, MaxBarcodeCount);
  }
  if (const auto pair = find_duplicates(entries)) {
    op.AppendLog(messages::SameBarcode(entries[pair->first].line, entries[pair->second].line));
    why.other_line = entries[pair->first].line;
    why.line = entries[pair->second].line;
    why.value = BarcodeOfKey(entries[pair->first].key);
    return reject(ListRejection::Kind::kDuplicate, 0, 0);
  }
  return entries;
}

std::optional<DuplicatePair> FindDuplicateBarcodes(const BarcodeList& entries) {
  // Most lists have no two keys alike: a hash table says so without ordering anything.
  if (!AnyEqualKeys(entries)) return std::nullopt;
  // Order positions by key, keeping file order among equal keys. In each run of equal keys the
  // first two positions are that key's earliest pair; the answer is the run that starts first.
  const std::vector<std::uint32_t> order = OrderByKey(entries);
  std::optional<DuplicatePair> best;
  for (std::size_t k = 0; k + 1 < order.size(); ++k) {
    if (entries[order[k]].key != entries[order[k + 1]].key) continue;
    if (k > 0 && entries[order[k - 1]].key == entries[order[k]].key) continue;  // not a run start
    if (!best || order[k] < best->first) best = DuplicatePair(order[k], order[k + 1]);
  }
  return best;
}

}  // namespace quorvane
