/*
 * Converts between a RecordLine and its JSON text, keeping known keys in typed fields and carrying
 * the others in rest, so fields unknown here survive reading and rewriting. A line needs its
 * sequence before it is written, as ReadLine refuses the null that stands for none.
 */
#include "records/record_line.h"

namespace quorvane::records {
namespace {

nlohmann::json Name(const std::string& text) {
  return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

// A missing key, a null and a value of another type all give an empty string, which undoes the
// null Name writes.
std::string Text(const nlohmann::json& line, const char* key) {
  const auto it = line.find(key);
  return it != line.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string LineText(const RecordLine& line) {
  // Starting from rest lets the typed fields below win over a same-named key in it.
  nlohmann::json json = line.rest.is_object() ? line.rest : nlohmann::json::object();
  json["station"] = Name(line.station);
  json["command"] = line.command;
  json["device_key"] = Name(line.device_key);
  json["result"] = line.result;
  json["list_sha256"] = Name(line.list_sha256);
  json["time"] = line.time;
  json["sequence"] = line.sequence ? nlohmann::json(*line.sequence) : nlohmann::json(nullptr);
  if (line.command == "load") json["skipped"] = line.skipped;
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

Result<RecordLine> ReadLine(std::string_view text) {
  if (text.ends_with('\r')) text.remove_suffix(1);
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return Error{"not a JSON object"};
  RecordLine line;
  line.command = Text(json, "command");
  line.result = Text(json, "result");
  if (line.command.empty() || line.result.empty()) return Error{"no command or result"};
  line.station = Text(json, "station");
  line.device_key = Text(json, "device_key");
  line.list_sha256 = Text(json, "list_sha256");
  line.time = Text(json, "time");
  if (const auto it = json.find("skipped"); it != json.end() && it->is_boolean()) {
    line.skipped = it->get<bool>();
  }
  const auto sequence = json.find("sequence");
  // The parser stores 7 as unsigned, but -7 as signed and 7.0 as floating point, so only the first
  // passes.
  if (sequence == json.end() || !sequence->is_number_unsigned()) return Error{"no sequence"};
  line.sequence = sequence->get<std::uint64_t>();
  if (*line.sequence == 0 || *line.sequence > kMostSequence) return Error{"no sequence"};
  for (const char* key : {"station", "command", "device_key", "result", "list_sha256", "time",
                          "sequence", "skipped"}) {
    // A skipped key left in rest would be written back even for commands other than load.
    json.erase(key);
  }
  line.rest = std::move(json);
  return line;
}

}  // namespace quorvane::records
