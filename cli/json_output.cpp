/*
 * Turns the program's values into JSON and writes the result to the console. Small converters make
 * words or objects from images, verifies, devices and lamps, and two printers dump a finished
 * document, one indented and one on a single line. Text goes in by one of two ways: JsonText
 * converts it from the code page, while JsonName keeps the bytes as they are. Both printers write
 * to console.out and add one to console.documents per call.
 */
#include "cli/json_output.h"

#include "base/translatable.h"

#include "base/code_page.h"
#include "base/hex.h"
#include "convert/image_reader.h"
#include "records/record_time.h"
#include "workflows/read_back.h"

namespace quorvane::cli {

std::string JsonText(std::string_view text) {
  return CodePageToUtf8(text);
}

const char* ModeWord(DiscoveryResult mode) {
  switch (mode) {
    case DiscoveryResult::FoundLoader:
      return "loader";
    case DiscoveryResult::FoundApplication:
      return "application";
    case DiscoveryResult::FoundDirect:
      return "direct";
    case DiscoveryResult::NotFound:
      break;
  }
  return "none";
}

nlohmann::json ImageJson(const LookupImage& image) {
  if (image.TotalLength() == 0xFFFFFFFF) return nullptr;  // cleared, nothing built
  // A region that cannot be decoded still gives an object, with a count of 0, so "barcodes": 0
  // alone does not prove that the list is empty.
  const auto decoded = DecodeDataRegion(image.DataRegion());
  return {{"length", image.DataLength()},
          {"crc", HexText(image.HeaderCrc(), 8)},
          {"barcodes", decoded ? decoded.value().entry_table.size() : 0}};
}

nlohmann::json VerifyJson(const LookupImage& image, const VerifyOutcome& outcome) {
  nlohmann::json first = nullptr;
  if (outcome.first_difference) {
    // The difference is an offset from the image's flash address: offset 0x10 with a base of
    // 0x2000 is told as address 0x2010.
    const auto address =
        static_cast<std::uint32_t>(image.FlashAddress() + *outcome.first_difference);
    first = {
        {"flash_address", HexText(address, 6)},
        {"where", JsonText(DescribeRegionOffset(image.DataRegion(), *outcome.first_difference))}};
  }
  // The read result is tested before Same(), so a read-back that broke off is "failed" whatever
  // the chunks compared until then showed.
  const char* verdict = outcome.result != ReadBackResult::kRead ? "failed"
                        : outcome.Same()                        ? "same"
                                                                : "different";
  return {{"verdict", verdict},
          {"chunks", outcome.chunks},
          {"differing_chunks", outcome.differing_chunks},
          {"first_difference", first}};
}

nlohmann::json PresentDeviceJson(const PresentDevice& device) {
  return {{"path", JsonName(device.info.path)},
          {"mode", ModeWord(device.mode)},
          {"serial", JsonName(device.info.serial)},
          {"port", JsonName(device.info.port)}};
}

LampText LampTexts(Lamp lamp) {
  switch (lamp) {
    case Lamp::Failure:
      return {"red", QUORVANE_TRANSLATABLE("Cli", "red (failed)")};
    case Lamp::Success:
      return {"green", QUORVANE_TRANSLATABLE("Cli", "green (done)")};
    case Lamp::Busy:
      break;
  }
  return {"yellow", QUORVANE_TRANSLATABLE("Cli", "yellow (busy)")};
}

const char* LampName(Lamp lamp) {
  return LampTexts(lamp).name;
}

void PrintJson(Console& console, const nlohmann::json& document) {
  // Bytes that are not UTF-8 (a list in another encoding) are replaced, never fatal.
  const std::string text =
      document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), console.out);
  ++console.documents;
}

void PrintJsonLine(Console& console, const nlohmann::json& document) {
  nlohmann::json event = document;
  // Only an object can take a named field; an array or a plain value is printed unchanged. A time
  // the caller set is kept.
  if (event.is_object() && !event.contains("time")) event["time"] = records::NowWithOffset();
  const std::string text =
      event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), console.out);
  // Flushed after each event so that a reader on a pipe gets it at once, not when the buffer
  // fills.
  std::fflush(console.out);
  ++console.documents;
}

nlohmann::json JsonName(std::string_view name) {
  return name.empty() ? nlohmann::json(nullptr) : nlohmann::json(std::string(name));
}

}  // namespace quorvane::cli
