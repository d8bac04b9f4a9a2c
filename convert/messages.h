// The texts the barcode list reader tells the operator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::messages {

inline constexpr const char* kNoFile =
    "No files, please check that the file path is correct or occupied by other software.";
inline constexpr const char* kFileTooLarge =
    "File size is larger than the limit. Please delete the bar code and regenerate it.";
inline constexpr const char* kTooManyBarcodes =
    "File length is more than 2000 bars. Please delete the barcode and regenerate it.";
inline constexpr const char* kEmptyFile =
    "The file is empty: it has no title line. Please check the file and regenerate it.";
inline constexpr const char* kTooManyColumns =
    "Line 1 names more than 16 value columns. Please delete the extra columns and regenerate it.";
inline constexpr const char* kReadError =
    "The file could not be read to its end. Please check the file and try again.";
// A file that is no text at all, refused before the checks.
inline constexpr const char* kSpreadsheetFile =
    "This is a spreadsheet file, not a tab-separated list.";
inline constexpr const char* kNulBytesFile =
    "This is not a tab-separated list: the file holds NUL bytes.";
// A path that names something other than a list file.
inline constexpr const char* kListIsFolder =
    "The path names a folder, not a barcode list. Please choose the list file itself.";
inline constexpr const char* kListIsPipe =
    "The path names a pipe, not a barcode list file. Please save the list to a file and choose "
    "that file.";
inline constexpr const char* kListIsDevice =
    "The path names a device, not a barcode list file. Please choose the list file itself.";
inline constexpr const char* kListNotRegular =
    "The path does not name a regular file. Please choose the barcode list file itself.";

// The load job's words around the conversion.
inline constexpr const char* kInTransition = "In transition...";
inline constexpr const char* kConversionSuccess = "Conversion Success!";

// A list that exists but could not be opened, with the system's words for the cause.
std::string ListOpenFailed(std::string_view cause);
std::string SizeIs(long long size);
std::string ThereAre(long long count);
std::string BarcodeTooLong(int line);
std::string BarcodeTooShort(int line);
std::string SameBarcode(int first_line, int second_line);

// A list saved with a byte-order mark, converted before the checks.
std::string ListConverted(std::string_view form, std::string_view code_page);
// The same for UTF-8 found without a mark.
std::string Utf8ListConverted(std::string_view code_page);
// Where the UTF-8 or UTF-16 of a list is damaged, the offset counted in bytes from 0 at the
// file's start.
std::string Utf16CutShort(std::size_t offset);
std::string LoneSurrogate(std::size_t offset);
std::string NotUtf8AfterMark(std::size_t offset);
std::string CharacterNotInCodePage(int line, int column, std::uint32_t code,
                                   std::string_view code_page);

// What the image reader finds in lookup data: none, or where it is damaged. Each damage text
// is one sentence, "Damaged lookup data: ...".
inline constexpr const char* kNoLookupData = "No lookup data: the region is erased.";
std::string RegionTooShort(std::size_t bytes);
std::string ImageTooShort(std::size_t bytes);
std::string SlotAfterUnusedSlot(std::size_t slot);
std::string EntryTableCutOff();
std::string FirstEntryMisplaced(std::uint32_t offset);
std::string GroupSizeUnfit(unsigned group_size, std::size_t entries);
std::string GroupCountUnfit(std::size_t groups, std::size_t entries);
std::string EntryOutOfOrder(std::size_t entry);
std::string EntryMisplaced(std::size_t entry, std::uint32_t offset, std::size_t expected);
std::string RecordCutOff(std::size_t entry);
std::string SlotNotGroupStart(std::size_t slot);
std::string SlotBetweenEntries(std::size_t slot);
std::string RecordOutsideRegion(std::size_t entry);

}  // namespace quorvane::messages
