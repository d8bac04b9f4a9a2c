/*
 * Turns a finished log text back into the form it was built from and the values filled in, by
 * comparing it with a fixed table of English forms. RecogniseOwnText walks the table in order and
 * Match tests one form against the whole text, so the first form that fits wins. The comparison is
 * exact: a form whose wording differs by one character from the text as told is not found. Nothing
 * is kept between calls.
 */
#include "workflows/job_texts.h"

#include <array>

#include "base/translatable.h"

namespace quorvane {
namespace {

// Each form as the job texts (workflow_messages.h) put it together.
constexpr std::array kForms{
    QUORVANE_TRANSLATABLE("JobTexts", "%1 barcode devices are present; working on %2"),
    QUORVANE_TRANSLATABLE(
        "JobTexts",
        "%1 barcode devices are present, and the one found cannot be told apart from the others "
        "once it restarts into its loader (the system tells no USB port, and its serial number "
        "is missing or not its own). Nothing was sent to any of them."),
    QUORVANE_TRANSLATABLE(
        "JobTexts",
        "Unplug the other devices and start again, or name one by a path that cannot change."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "Waiting for another device to finish its restart first: devices that "
                          "cannot be told apart restart one at a time."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "The only barcode device present came back as its loader, which tells "
                          "another serial number or none: %1"),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "Could not be sure that the device which came back is the one "
                          "restarted; nothing was written. It is left in its loading mode."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "The device came back without restarting into its loader (unplugged "
                          "and plugged in again?); nothing was written."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "The device restarted into its loader, but another program took the "
                          "loader first; nothing was written. It is left in its loading mode."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "The device restarted into its loader, which could not be kept from "
                          "other programs (%1); nothing was written. It is left in its loading "
                          "mode."),
    QUORVANE_TRANSLATABLE(
        "JobTexts",
        "Its device came back as this loader, which tells another serial number or none: %1"),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "The device took the text commands; waiting for it to restart as its "
                          "loader (%1 s left)."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "The device took the text commands but did not come back as its loader "
                          "within 60 seconds. Unplug it, plug it in again and start again."),
    QUORVANE_TRANSLATABLE(
        "JobTexts", "Stopped on request before anything was erased: the stored list is unchanged."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "Stopped on request after the device's data was erased: it holds no "
                          "complete list now. Run the load again."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "Stopped on request while reading; nothing was written to the device."),
    QUORVANE_TRANSLATABLE("JobTexts", "Another device job is running. Please wait until it ends."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "The region is blank or its index does not tell its length: only its "
                          "fixed part was read."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "Read twice: both reads agree. The index is checked below; the flash "
                          "holds no checksum of the records."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "Read twice, the device's data differs between the reads (first at "
                          "flash address %1): the connection is not reliable. Check the cable and "
                          "read again."),
    QUORVANE_TRANSLATABLE("JobTexts", "The device holds this list: %1 barcodes, %2 bytes, CRC %3."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "The device already holds this list: %1 barcodes, %2 bytes, CRC %3. "
                          "Nothing was written."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "Reading the device's list first, to leave it alone if it is this one."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "The list file changed after it was read; devices get the list as it "
                          "was read (SHA-256 %1)."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "The device holds another list: writing the sectors that differ."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "%1 sectors in a row differ: the rest is written without reading it "
                          "first."),
    QUORVANE_TRANSLATABLE("JobTexts", "%1 of %2 sectors differed: written and read back."),
    QUORVANE_TRANSLATABLE("JobTexts",
                          "The device does not hold this list: the first difference is at flash "
                          "address %1, in %2; %3 of %4 chunks differ."),
    QUORVANE_TRANSLATABLE("JobTexts", "the reserved bytes before the group size"),
    QUORVANE_TRANSLATABLE("JobTexts", "the group size"),
    QUORVANE_TRANSLATABLE("JobTexts", "the bytes between the group index and the entries"),
    QUORVANE_TRANSLATABLE("JobTexts", "the entry table"),
    QUORVANE_TRANSLATABLE("JobTexts", "after the data"),
    QUORVANE_TRANSLATABLE("JobTexts", "group index slot %1"),
    QUORVANE_TRANSLATABLE("JobTexts", "index entry %1 (barcode %2)"),
    QUORVANE_TRANSLATABLE("JobTexts", "the record of barcode %2 (entry %1)"),
};

// `text` read as `form`: each place takes the text up to the next fixed part of the form (all
// that is left, for a place that ends it).
std::optional<OwnText> Match(const char* form, std::string_view text) {
  // `form` stays a pointer to the table's constant text while the values below are copied, so the
  // result is still usable after the caller's `text` is gone.
  OwnText own{form, {}};
  std::string_view rest(form);
  while (!rest.empty()) {
    const std::size_t place = rest.find('%');
    // With no place left, `place` is npos and substr gives the whole remainder, so the form's tail
    // is compared here too.
    const std::string_view fixed = rest.substr(0, place);
    if (!text.starts_with(fixed)) return std::nullopt;
    text.remove_prefix(fixed.size());
    if (place == std::string_view::npos) break;
    // A place is `%` and one digit from 1 to 9. Forms must keep to that: a literal percent sign or
    // a number such as %10 would be misread.
    const auto number = static_cast<std::size_t>(rest[place + 1] - '0');
    rest.remove_prefix(place + 2);
    const std::string_view next = rest.substr(0, rest.find('%'));
    // A value runs to the first occurrence of the next fixed part, with no second try further on.
    // For "%1 of %2 sectors differed: written and read back." and the text "3 of 160 sectors
    // differed: written and read back.", `next` is first " of ", giving "3", then the rest of the
    // sentence, giving "160".
    const std::size_t end = next.empty() ? text.size() : text.find(next);
    // A place never stands for nothing, so an empty value rules the form out. Two places with no
    // text between them cannot match either: the first takes all and leaves the second empty.
    if (end == std::string_view::npos || end == 0) return std::nullopt;
    // Places may come out of order. "the record of barcode %2 (entry %1)" meets %2 first: the list
    // grows to two, slot 1 takes the barcode, and slot 0 is filled when %1 follows.
    if (own.values.size() < number) own.values.resize(number);
    own.values[number - 1] = std::string(text.substr(0, end));
    text.remove_prefix(end);
  }
  // Text left over means the form is only the beginning of what was told: "the group size" does
  // not match "the group size 12".
  if (!text.empty()) return std::nullopt;
  return own;
}

}  // namespace

std::optional<OwnText> RecogniseOwnText(std::string_view text) {
  // Values are not looked into: where a first difference is told, %2 comes back as plain text,
  // though phrases such as "the group size" are forms themselves and can be recognised by another
  // call.
  for (const char* form : kForms) {
    if (auto own = Match(form, text)) return own;
  }
  return std::nullopt;
}

}  // namespace quorvane
