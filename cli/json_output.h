// The command line's JSON: its words for the program's texts, names, modes, lamps, images,
// verifies and devices, and how a document or an event is printed.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/operator.h"
#include "cli/command.h"
#include "convert/lookup_image.h"
#include "device/device_link.h"
#include "workflows/read_back.h"

namespace quorvane::cli {

// The program's texts as JSON strings: converted from the program's code page to UTF-8.
std::string JsonText(std::string_view text);

// "application", "loader", "direct" or "none".
const char* ModeWord(DiscoveryResult mode);

// What a built image is: {"length", "crc", "barcodes"}; null when none was built.
nlohmann::json ImageJson(const LookupImage& image);

// What a verify found, the same for one device or many: {"verdict" (same, different or
// failed), "chunks", "differing_chunks", "first_difference" ({"flash_address", "where"}, or
// null)}.
nlohmann::json VerifyJson(const LookupImage& image, const VerifyOutcome& outcome);

// A device as a listing found it: {"path", "mode", "serial", "port"}.
nlohmann::json PresentDeviceJson(const PresentDevice& device);

// A path or a name the system or a device told, for JSON: as it is (UTF-8 where the system
// speaks it), never taken for the list's code page; null when empty.
nlohmann::json JsonName(std::string_view name);

// The lamp in words, one table for every place that names it: its colour ("red", "green",
// "yellow", the JSON and record word) and the colour with its meaning ("red (failed)").
struct LampText {
  const char* name;
  const char* words;
};
LampText LampTexts(Lamp lamp);
const char* LampName(Lamp lamp);

// Prints one JSON document on the console's output, ended by a line feed, and counts it.
void PrintJson(Console& console, const nlohmann::json& document);
// The same on one line, for a stream of events (JSON Lines); an event without a "time" gets
// the local time now with its UTC offset, as records carry it.
void PrintJsonLine(Console& console, const nlohmann::json& document);

}  // namespace quorvane::cli
