// The texts of the device workflows and jobs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/device_messages.h"

namespace quorvane::messages {

inline constexpr const char* kUndetectedDevice = "Undetected device";
inline constexpr const char* kFirstTextCommand = "%%MtfbyMog";
inline constexpr const char* kSecondTextCommand = "%%HimeVlbhWQ";
inline constexpr const char* kStartLoading = "Start loading!";
inline constexpr const char* kLoadingCompleted = "Loading completed";
// A chunk read back unlike what was written: told in the closing command's words.
inline constexpr const char* kReadBackDiffers = kFinishLoadingCheckFailure;
inline constexpr const char* kLookingForEquipment = "Looking for equipment...";
inline constexpr const char* kEradicatingData = "Eradicating data...";
inline constexpr const char* kDeleteCompleted = "Delete completed!!";
inline constexpr const char* kComplete = "Complete!!";
// Ends in two full-width exclamation marks, in the program's code page (GBK: A3 A1).
inline constexpr const char* kLeaveLoadingMode =
    "Please double-click the button to exit loading mode\xA3\xA1\xA3\xA1";
inline constexpr const char* kStartVerifying = "Start verifying!";
inline constexpr const char* kStartReading = "Start reading!";
// Told when several barcode devices are present, before the device the job works on.
inline constexpr const char* kSeveralDevices = " barcode devices are present; working on ";
// A job refuses to restart a device it could not tell from the others afterwards: the count,
// this, the devices one per line, then how to choose.
inline constexpr const char* kIndistinctDevices =
    " barcode devices are present, and the one found cannot be told apart from the others "
    "once it restarts into its loader (the system tells no USB port, and its serial number is "
    "missing or not its own). Nothing was sent to any of them.";
inline constexpr const char* kHowToChooseOne =
    "Unplug the other devices and start again, or name one by a path that cannot change.";
// A station's job whose device cannot be told apart across its restart waits until no other
// such device is restarting.
inline constexpr const char* kWaitingForTurn =
    "Waiting for another device to finish its restart first: devices that cannot be told apart "
    "restart one at a time.";
// An application device alone took the text commands; the loader that appeared tells another
// serial number, or none.
inline constexpr const char* kTakingLoader =
    "The only barcode device present came back as its loader, which tells another serial "
    "number or none: ";
// A station's job whose device restarted, where what came and left meanwhile does not tell
// which loader is it: it sends nothing more.
inline constexpr const char* kUnsureWhichCameBack =
    "Could not be sure that the device which came back is the one restarted; nothing was "
    "written. It is left in its loading mode.";
// A station's job whose device, where no port tells devices apart, came back where it was
// without restarting (unplugged and plugged in again): a loader that comes later is not it.
// The loader the device restarted into, whose lock could not be taken at all (`why`, in the
// system's words).
std::string LoaderNotKept(std::string_view why);
// The loader the device restarted into, taken by another program before this job could.
inline constexpr const char* kLoaderTakenElsewhere =
    "The device restarted into its loader, but another program took the loader first; nothing "
    "was written. It is left in its loading mode.";
inline constexpr const char* kBackUnrestarted =
    "The device came back without restarting into its loader (unplugged and plugged in "
    "again?); nothing was written.";
// A station's job took the one loader that came for its device, which tells another serial
// number or none: which it took.
inline constexpr const char* kTakingLoaderAmong =
    "Its device came back as this loader, which tells another serial number or none: ";
// While the device restarts into its loader: told every 10 seconds of the wait after the first.
inline constexpr int kWaitNoticeEvery = 100;  // discoveries
std::string WaitingForLoader(int seconds_left);
inline constexpr const char* kLoaderNeverCame =
    "The device took the text commands but did not come back as its loader within 60 "
    "seconds. Unplug it, plug it in again and start again.";
// A job stopped on request, at a frame boundary: what the device holds now.
inline constexpr const char* kStoppedUnchanged =
    "Stopped on request before anything was erased: the stored list is unchanged.";
inline constexpr const char* kStoppedIncomplete =
    "Stopped on request after the device's data was erased: it holds no complete list now. "
    "Run the load again.";
inline constexpr const char* kStoppedReading =
    "Stopped on request while reading; nothing was written to the device.";
inline constexpr const char* kJobBusy = "Another device job is running. Please wait until it ends.";
inline constexpr const char* kFixedPartOnly =
    "The region is blank or its index does not tell its length: only its fixed part was read.";

// The read job reads the region twice: what it can tell of the link from that.
inline constexpr const char* kReadsAgree =
    "Read twice: both reads agree. The index is checked below; the flash holds no checksum of "
    "the records.";
std::string ReadsDiffer(std::uint32_t flash_address);

// The verify job's verdicts: "The device holds this list: 36 barcodes, 4259 bytes, CRC
// 0x6ACD1B27." or where it first differs ("in the record of barcode …") and how many chunks do.
std::string DeviceHoldsList(std::size_t barcodes, std::uint32_t length, std::uint32_t crc);
// A load that skips a device holding its list already.
std::string AlreadyHoldsList(std::size_t barcodes, std::uint32_t length, std::uint32_t crc);
inline constexpr const char* kComparingFirst =
    "Reading the device's list first, to leave it alone if it is this one.";
// A list without a barcode, where loading it is refused.
inline constexpr const char* kEmptyListRefused =
    "This list holds no barcodes: loading it would empty the device. Use erase to empty a "
    "device, or --allow-empty.";
// The list file changed on disk during a run that read it once.
std::string ListFileChanged(std::string_view sha256);

// A device left alone on the station's record: "The station's record says this device holds
// this list (written 2026-12-18T07:30:00.000+00:00): left alone, nothing was sent."
std::string RecordedAsHolding(const std::string& time);
// A job whose device another program works on: it sends nothing. `process` 0: not known.
std::string BusyElsewhere(long process);
// Where the device's lock cannot be taken at all (`why`, in the system's words): the job sends
// nothing, as it would if another program held it.
std::string NotKeptFromOthers(std::string_view why);
inline constexpr const char* kHoldsAnotherList =
    "The device holds another list: writing the sectors that differ.";
// An update that meets a run of differing sectors (a barcode added or taken out moves all that
// follows): "4 sectors in a row differ: the rest is written without reading it first."
std::string RestWrittenWhole(std::size_t in_a_row);
// How much of the device an update wrote: "12 of 187 sectors differed: written and read back."
std::string SectorsWritten(std::size_t written, std::size_t sectors);
std::string DeviceDiffers(std::uint32_t flash_address, const std::string& where,
                          std::size_t differing_chunks, std::size_t chunks);

// Where in the data region a verify found the first difference.
inline constexpr const char* kPlaceReserved = "the reserved bytes before the group size";
inline constexpr const char* kPlaceGroupSize = "the group size";
inline constexpr const char* kPlaceAfterGroupIndex =
    "the bytes between the group index and the entries";
inline constexpr const char* kPlaceEntryTable = "the entry table";
inline constexpr const char* kPlaceAfterData = "after the data";
std::string PlaceGroupSlot(std::size_t slot);
std::string PlaceIndexEntry(std::size_t entry, const std::string& barcode);
std::string PlaceRecord(std::size_t entry, const std::string& barcode);

}  // namespace quorvane::messages
