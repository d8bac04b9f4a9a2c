/*
 * Builds the operator's sentences that carry a value, while the fixed ones are constants in the
 * header. Each function depends on its arguments alone and returns a new string, so there is no
 * shared state and no order of calls. Numbers are printed as passed, with nothing added or
 * checked, so whether a line, slot or entry counts from 0 or 1 is settled by the caller. The
 * lookup data texts all pass through Damaged, which gives them their common frame.
 */
#include "convert/messages.h"

#include <cstdio>

namespace quorvane::messages {

// The cause is followed directly by a period, so it should come without one of its own. It is
// copied into a std::string because operator+ does not join a string and a string_view.
std::string ListOpenFailed(std::string_view cause) {
  return "The file could not be opened: " + std::string(cause) +
         ". Please check the file path, its access rights, and that no other software holds it "
         "open.";
}

std::string SizeIs(long long size) {
  return "Size is:" + std::to_string(size);
}

std::string ThereAre(long long count) {
  return "There are " + std::to_string(count);
}

// This text and BarcodeTooShort's end with their own CR LF, unlike SameBarcode's; a caller that
// adds a line break after each message would get an empty line here.
std::string BarcodeTooLong(int line) {
  return "The bar code in line " + std::to_string(line) +
         " is larger than to 13 bits. Please adjust it and regenerate it.\r\n";
}

std::string BarcodeTooShort(int line) {
  return "The bar code in line " + std::to_string(line) +
         " is less than 13 digits, please adjust and regenerate\r\n";
}

std::string SameBarcode(int first_line, int second_line) {
  return "Lines " + std::to_string(first_line) + " and " + std::to_string(second_line) +
         " have the same barcode. Please change them and regenerate them.";
}

std::string ListConverted(std::string_view form, std::string_view code_page) {
  return "The list is " + std::string(form) + " text with a byte-order mark: converted to " +
         std::string(code_page) + " before the checks.";
}

std::string Utf8ListConverted(std::string_view code_page) {
  return "The list is UTF-8 text: converted to " + std::string(code_page) + " before the checks.";
}

std::string Utf16CutShort(std::size_t offset) {
  return "The UTF-16 text ends in the middle of a character at byte " + std::to_string(offset) +
         ": the file is damaged or not UTF-16.";
}

std::string LoneSurrogate(std::size_t offset) {
  return "A lone UTF-16 surrogate at byte " + std::to_string(offset) +
         ": the file is damaged or not UTF-16.";
}

std::string NotUtf8AfterMark(std::size_t offset) {
  return "The file starts with a UTF-8 mark but byte " + std::to_string(offset) +
         " is not UTF-8: the file is damaged or not UTF-8.";
}

std::string CharacterNotInCodePage(int line, int column, std::uint32_t code,
                                   std::string_view code_page) {
  // Room for the longest result: "U+", eight hex digits and the closing NUL take 11 bytes.
  char character[16];
  // At least four digits, more when needed: 0x41 becomes U+0041 and 0x1F600 becomes U+1F600. The
  // cast gives %X the unsigned int it requires.
  std::snprintf(character, sizeof character, "U+%04X", static_cast<unsigned>(code));
  return "Line " + std::to_string(line) + ", column " + std::to_string(column) +
         ": the character " + character + " has no place in " + std::string(code_page) +
         ", the code page of the device's texts. Please replace it and save the list again.";
}

namespace {

// Adds the opening words and the final period, so callers pass a bare clause: "the entry table is
// cut off" becomes "Damaged lookup data: the entry table is cut off."
std::string Damaged(const std::string& what) {
  return "Damaged lookup data: " + what + ".";
}

}  // namespace

// The 1280 is plain text, not computed, so a change to the index size must be made here too.
std::string RegionTooShort(std::size_t bytes) {
  return Damaged("the data region holds " + std::to_string(bytes) +
                 " bytes, fewer than its index needs (1280)");
}

std::string ImageTooShort(std::size_t bytes) {
  return Damaged("the image holds " + std::to_string(bytes) + " bytes, fewer than its header (36)");
}

std::string SlotAfterUnusedSlot(std::size_t slot) {
  return Damaged("group slot " + std::to_string(slot) + " is used after an unused slot");
}

std::string EntryTableCutOff() {
  return Damaged("the entry table is cut off");
}

std::string FirstEntryMisplaced(std::uint32_t offset) {
  return Damaged("the first entry points at " + std::to_string(offset) +
                 ", which is not the end of an entry table inside the region");
}

std::string GroupSizeUnfit(unsigned group_size, std::size_t entries) {
  return Damaged("the group size " + std::to_string(group_size) + " does not fit " +
                 std::to_string(entries) + " entries");
}

std::string GroupCountUnfit(std::size_t groups, std::size_t entries) {
  return Damaged(std::to_string(groups) + " groups are used for " + std::to_string(entries) +
                 " entries");
}

std::string EntryOutOfOrder(std::size_t entry) {
  return Damaged("entry " + std::to_string(entry) + " is not in sorted order");
}

// The offset found comes before the one expected. Both are integers, so swapped arguments would
// still compile: (2, 1400, 1396) reads "entry 2 points at 1400 instead of 1396".
std::string EntryMisplaced(std::size_t entry, std::uint32_t offset, std::size_t expected) {
  return Damaged("entry " + std::to_string(entry) + " points at " + std::to_string(offset) +
                 " instead of " + std::to_string(expected));
}

std::string RecordCutOff(std::size_t entry) {
  return Damaged("the record of entry " + std::to_string(entry) + " is cut off or too long");
}

std::string SlotNotGroupStart(std::size_t slot) {
  return Damaged("group slot " + std::to_string(slot) + " does not name the group's first entry");
}

std::string SlotBetweenEntries(std::size_t slot) {
  return Damaged("group slot " + std::to_string(slot) + " points between entries");
}

std::string RecordOutsideRegion(std::size_t entry) {
  return Damaged("the record of entry " + std::to_string(entry) + " lies outside the region");
}

}  // namespace quorvane::messages
