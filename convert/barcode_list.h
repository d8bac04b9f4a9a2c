// The barcode list as read: its barcodes with their record texts, or why it is refused.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/operator.h"
#include "base/regular_file.h"
#include "convert/record_text.h"

namespace quorvane {

inline constexpr std::size_t MaxListFileSize = 768000;
inline constexpr std::size_t MaxBarcodeCount = 2000;
inline constexpr std::size_t BarcodeKeySize = 13;
inline constexpr std::size_t TitleTableSize = 16;

// A barcode's bytes filled up to 13 with 0xFF.
using BarcodeKey = std::array<std::uint8_t, BarcodeKeySize>;

// One data line that was taken: its key, the text stored for it and its counted line number
// (line 1 is the title line; skipped lines are not counted). The record text is cut at
// MaxRecordTextLength bytes, all that the lookup image keeps of it.
struct BarcodeEntry {
  // An empty entry; its record's unused bytes are left unwritten, not zeroed.
  BarcodeEntry() noexcept {}  // NOLINT(modernize-use-equals-default)
  BarcodeEntry(const BarcodeKey& barcode, const RecordText& text, int counted_line)
      : key(barcode), record_text(text), line(counted_line) {}

  BarcodeKey key{};
  RecordText record_text;
  int line = 0;
};

using BarcodeList = std::vector<BarcodeEntry>;

// The key of a barcode of at most 13 bytes.
BarcodeKey MakeBarcodeKey(std::string_view barcode);

// The barcode a key stands for: its bytes without the 0xFF filler at the end.
std::string BarcodeOfKey(const BarcodeKey& key);

// The figures behind a rejection, for a tool that tells more than the log's text.
struct ListRejection {
  enum class Kind : std::uint8_t {
    kNone,             // not rejected
    kUnreadable,       // the path names no readable file, or it could not be read
    kTooLarge,         // `amount` bytes, over `limit`
    kEmpty,            // no title line
    kTooManyColumns,   // line 1 names `amount` value columns, over `limit`
    kBarcodeTooLong,   // line `line`: barcode `value` of `amount` bytes, over `limit`
    kBarcodeTooShort,  // line `line`: barcode `value` of `amount` bytes, under `limit`
    kTooManyBarcodes,  // `amount` barcodes, over `limit`
    kDuplicate,        // lines `other_line` and `line` both hold barcode `value`
    kUnmappable,       // a character of a converted list has no place in the code page
    kNotText,          // not text at all (a spreadsheet file, NUL bytes): `value` names the form
    kDamaged,          // a converted list's encoding (`value`) is damaged at byte `amount`
    kNoBarcodes,       // the list holds no barcode, and loading it would empty the device
    kNotSigned,        // not signed by a key the station trusts: `value` says what was found
  };
  Kind kind = Kind::kNone;
  int line = 0;  // counted as the reader counts (line 1 is the title line)
  int other_line = 0;
  std::string value;
  long long amount = 0;
  long long limit = 0;
  // With kTooLarge: `amount` is the size of the list converted into the code page, not the
  // file's.
  bool converted = false;
  // What the file's form suggests as the cause (see FormHint); empty when nothing.
  std::string hint;
  // With kUnreadable: what the path named, when it could not be opened as a file.
  FileProblem file_problem = FileProblem::kNone;
};

// A list file's bytes, read once.
struct ListBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::string_view view() const { return {data.get(), size}; }
};

// The first half of ReadBarcodeList: opens the list at `path` and reads it whole, refusing what
// names no readable regular file and a file too large to be a list even converted. Nothing
// after a refusal, which was told; `why` gets its figures.
std::optional<ListBytes> ReadListBytes(const std::string& path, Operator& op, ListRejection& why);

// The second half: the form of the bytes, their conversion, the size test, "Size is:" and
// ParseBarcodeList.
std::optional<BarcodeList> ReadListFromBytes(std::string_view bytes,
                                             const std::atomic<bool>& require_13_digits,
                                             Operator& op, ListRejection& why);

// Opens and reads the list at `path` and checks it, telling every finding to `op`. A file that is
// no text (see NotTextForm) is refused first, then the size test and "Size is:"; the rest is
// ParseBarcodeList. Returns the entries in file
// order, or nothing after a rejection that has already been logged. Only a regular file is
// read; `rejection`, when given, gets the figures of a rejection, and for a path that could
// not be read what it named. A list in UTF-8 or UTF-16 (see FormOf) is converted into the
// program's code page first, and the log says so; the size limit holds for the converted text.
// Any other list is read byte for byte.
std::optional<BarcodeList> ReadBarcodeList(const std::string& path,
                                           const std::atomic<bool>& require_13_digits, Operator& op,
                                           ListRejection* rejection = nullptr);

// The first pair of entries with equal keys: the smallest first index, then the smallest
// second index, as positions in `entries`.
using DuplicatePair = std::pair<std::size_t, std::size_t>;
std::optional<DuplicatePair> FindDuplicateBarcodes(const BarcodeList& entries);

// Reads the lines of a list that is already in memory and checks them: barcode lengths (with
// `require_13_digits` read anew for every data line), the count and the duplicates, the last
// with `find_duplicates`.
using DuplicateFinder = std::optional<DuplicatePair> (*)(const BarcodeList&);
std::optional<BarcodeList> ParseBarcodeList(std::string_view text,
                                            const std::atomic<bool>& require_13_digits,
                                            Operator& op,
                                            DuplicateFinder find_duplicates = FindDuplicateBarcodes,
                                            ListRejection* rejection = nullptr);

}  // namespace quorvane
