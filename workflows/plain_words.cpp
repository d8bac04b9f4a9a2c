/*
 * Turns a terse protocol text into a sentence or two for the operator by looking it up in a fixed
 * table. PlainWords walks that table from the top and returns the explanation paired with the
 * first entry whose text equals the one asked about. Nothing is built or changed at run time, so a
 * lookup depends on the text alone. A new explanation needs a new row and a larger array size.
 */
#include "workflows/plain_words.h"

#include <array>
#include <utility>

#include "base/translatable.h"
#include "workflows/workflow_messages.h"

namespace quorvane {
namespace {

using namespace messages;

// The texts that need a second line. " Check failure!" is both a chunk read back unlike what
// was written and the closing command's answer: one meaning for both.
constexpr std::array<std::pair<std::string_view, const char*>, 17> kCatalogue{{
    {kOutTimeout,
     QUORVANE_TRANSLATABLE(
         "PlainWords",
         "The device did not take what was sent to it within 4 seconds. Check the cable, unplug "
         "the device, plug it in again and start again.")},
    {kUnsureWhichCameBack,
     QUORVANE_TRANSLATABLE(
         "PlainWords",
         "Other devices came or went while it restarted, and they cannot be told apart. Load "
         "the devices one at a time, or use devices that each tell their own serial number, "
         "then start again.")},
    {kBackUnrestarted,
     QUORVANE_TRANSLATABLE("PlainWords",
                           "The device was plugged in again before it had restarted, so it "
                           "was not loaded. Start again to load it.")},
    {kUndetectedDevice,
     QUORVANE_TRANSLATABLE(
         "PlainWords",
         "No barcode device was found, or the one found did not answer as one. Check that it "
         "is plugged in, then start again.")},
    {kDeviceDoesNotExist,
     QUORVANE_TRANSLATABLE(
         "PlainWords",
         "The device was found but could not be opened. Unplug it, plug it in again and start "
         "again.")},
    {kEquipmentDoesNotExist,
     QUORVANE_TRANSLATABLE(
         "PlainWords",
         "The device was found but could not be opened. Unplug it, plug it in again and start "
         "again.")},
    {kEraseLoadFailure,
     QUORVANE_TRANSLATABLE(
         "PlainWords",
         "The device stopped taking commands while its memory was being erased. Check the "
         "cable and load it again.")},
    {kEraseCheckFailure,
     QUORVANE_TRANSLATABLE(
         "PlainWords",
         "The device did not confirm that its memory was erased. Check the cable and load it "
         "again.")},
    {kWriteLoadFailure,
     QUORVANE_TRANSLATABLE(
         "PlainWords",
         "The device stopped taking data while it was being written. Check the cable and load "
         "it again.")},
    {kWriteCheckFailure,
     QUORVANE_TRANSLATABLE(
         "PlainWords",
         "The device did not confirm the data written to it. Check the cable and load it "
         "again.")},
    {kReadLoadFailure,
     QUORVANE_TRANSLATABLE(
         "PlainWords",
         "The device stopped answering while what was written was being read back. Check the "
         "cable and load it again.")},
    {kReadCheckFailure,
     QUORVANE_TRANSLATABLE(
         "PlainWords",
         "The device did not send back what was written to it. Check the cable and load it "
         "again.")},
    {kFinishLoadingLoadFailure,
     QUORVANE_TRANSLATABLE(
         "PlainWords", "The device stopped answering at the very end of the load. Load it again.")},
    {kFinishLoadingCheckFailure,
     QUORVANE_TRANSLATABLE(
         "PlainWords",
         "What the device holds is not what was written to it. Load it again; if this happens "
         "again, the device may be faulty.")},
    {kFinishDirectLoadFailure,
     QUORVANE_TRANSLATABLE(
         "PlainWords", "The device stopped answering at the very end of the load. Load it again.")},
    {kFinishDirectCheckFailure,
     QUORVANE_TRANSLATABLE(
         "PlainWords",
         "The device did not confirm the end of the load. Load it again; if this happens "
         "again, the device may be faulty.")},
    {kFirstTextCommand,
     QUORVANE_TRANSLATABLE(
         "PlainWords",
         "The device is told to restart into its loader, which takes a few seconds.")},
}};

}  // namespace

// The comparison takes the whole text, leading spaces and punctuation included, so a message with
// a number or a device name joined to it finds no entry. A caller has to pass the message
// constant's text as it stands. The pointer returned comes from the constexpr table: it stays
// valid for the whole run and is not the caller's to free.
const char* PlainWords(std::string_view text) {
  // Order matters where two constants hold the same text: the earlier row answers for both and the
  // later one is not reached. Rows that share a text should therefore carry a meaning that suits
  // each use.
  for (const auto& [part, plain] : kCatalogue) {
    // Compares contents, not addresses, so a copy of a message in a std::string matches as well as
    // the constant itself.
    if (text == part) return plain;
  }
  // Null is an ordinary answer here, so the caller tests for it before adding a second line.
  return nullptr;
}

}  // namespace quorvane
