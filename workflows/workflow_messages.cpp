#include "workflows/workflow_messages.h"

#include <cstdio>
#include <string>

#include "base/hex.h"

namespace quorvane::messages {
// A 32-bit CRC has at most eight hex digits, hence the 8.
std::string DeviceHoldsList(std::size_t barcodes, std::uint32_t length, std::uint32_t crc) {
  return "The device holds this list: " + std::to_string(barcodes) + " barcodes, " +
         std::to_string(length) + " bytes, CRC " + HexText(crc, 8) + ".";
}

std::string RecordedAsHolding(const std::string& time) {
  return "The station's record says this device holds this list (since " + time +
         "): left alone, nothing was sent.";
}

std::string RestWrittenWhole(std::size_t in_a_row) {
  return std::to_string(in_a_row) +
         " sectors in a row differ: the rest is written without reading it first.";
}

// `written` is told as the number that differed: 3 and 40 give "3 of 40 sectors differed: written
// and read back."
std::string SectorsWritten(std::size_t written, std::size_t sectors) {
  return std::to_string(written) + " of " + std::to_string(sectors) +
         " sectors differed: written and read back.";
}

std::string AlreadyHoldsList(std::size_t barcodes, std::uint32_t length, std::uint32_t crc) {
  return "The device already holds this list: " + std::to_string(barcodes) + " barcodes, " +
         std::to_string(length) + " bytes, CRC " + HexText(crc, 8) + ". Nothing was written.";
}

// The hash must be that of the list as read, not of the file as it is now.
std::string ListFileChanged(std::string_view sha256) {
  return "The list file changed after it was read; devices get the list as it was read (SHA-256 " +
         std::string(sha256) + ").";
}

// `where` follows ", in ", so it has to be a bare phrase without a full stop, such as "index entry
// 12 (barcode 4006381333931)".
std::string DeviceDiffers(std::uint32_t flash_address, const std::string& where,
                          std::size_t differing_chunks, std::size_t chunks) {
  return "The device does not hold this list: the first difference is at flash address " +
         HexText(flash_address, 6) + ", in " + where + "; " + std::to_string(differing_chunks) +
         " of " + std::to_string(chunks) + " chunks differ.";
}

std::string ReadsDiffer(std::uint32_t flash_address) {
  return "Read twice, the device's data differs between the reads (first at flash address " +
         HexText(flash_address, 6) +
         "): the connection is not reliable. Check the cable and read again.";
}

// The caller works out the seconds in whole numbers, so a part of a second is dropped.
std::string WaitingForLoader(int seconds_left) {
  return "The device took the text commands; waiting for it to restart as its loader (" +
         std::to_string(seconds_left) + " s left).";
}

// The number is printed as passed, with nothing added for counting from one.
std::string PlaceGroupSlot(std::size_t slot) {
  return "group index slot " + std::to_string(slot);
}

std::string PlaceIndexEntry(std::size_t entry, const std::string& barcode) {
  return "index entry " + std::to_string(entry) + " (barcode " + barcode + ")";
}

std::string PlaceRecord(std::size_t entry, const std::string& barcode) {
  return "the record of barcode " + barcode + " (entry " + std::to_string(entry) + ")";
}

// A process number of zero or less is left out: 0 gives "This device is being worked by another
// program; nothing was sent."
std::string BusyElsewhere(long process) {
  return "This device is being worked by another program" +
         (process > 0 ? " (process " + std::to_string(process) + ")" : std::string()) +
         "; nothing was sent.";
}

std::string NotKeptFromOthers(std::string_view why) {
  return "This device could not be kept from other programs (" + std::string(why) +
         "); nothing was sent.";
}

std::string LoaderNotKept(std::string_view why) {
  return "The device restarted into its loader, which could not be kept from other programs (" +
         std::string(why) + "); nothing was written. It is left in its loading mode.";
}

}  // namespace quorvane::messages
