#include "cli/job_record.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/append_file.h"
#include "base/atomic_file.h"
#include "base/code_page.h"
#include "base/hex.h"
#include "base/local_time.h"
#include "base/os.h"
#include "base/regular_file.h"
#include "base/sha256.h"
#include "cli/terminal_text.h"
#include "convert/image_reader.h"
#include "quorvane/version.h"
#include "records/record_time.h"
#include "records/station_log.h"
#include "workflows/plain_words.h"

namespace quorvane::cli {

namespace {

std::string Stamp(const LocalTime& now) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", now.year, now.month,
                now.day, now.hour, now.minute, now.second, now.millisecond);
  return text;
}

}  // namespace

std::string NowStamp() {
  return Stamp(NowLocal());
}

void KeepingOperator::AppendLog(std::string_view text) {
  entries_.push_back({NowStamp(), std::string(text), false});
  inner_.AppendLog(text);
}

void KeepingOperator::ShowMessage(std::string_view text) {
  entries_.push_back({NowStamp(), std::string(text), true});
  inner_.ShowMessage(text);
}

void KeepingOperator::SetLamp(Lamp lamp) {
  lamp_ = lamp;
  inner_.SetLamp(lamp);
}

std::string JsonText(std::string_view text) {
  return CodePageToUtf8(text);
}

nlohmann::json LogJson(const KeepingOperator& op) {
  nlohmann::json log = nlohmann::json::array();
  for (const auto& entry : op.entries()) {
    std::string_view text = entry.text;
    if (text.ends_with("\r\n")) text.remove_suffix(2);  // a line end, not part of the text
    nlohmann::json item = {{"time", entry.time}, {"text", JsonText(text)}};
    if (entry.message) item["message"] = true;
    log.push_back(std::move(item));
  }
  return log;
}

nlohmann::json PlainJson(const KeepingOperator& op) {
  const auto& entries = op.entries();
  const auto ending =
      std::find_if(entries.rbegin(), entries.rend(),
                   [](const KeepingOperator::Entry& entry) { return entry.message; });
  const KeepingOperator::Entry* told = ending != entries.rend() ? &*ending
                                       : entries.empty()        ? nullptr
                                                                : &entries.back();
  if (told == nullptr) return nullptr;
  if (const char* plain = PlainWords(told->text)) return plain;
  std::string_view text = told->text;
  if (text.ends_with("\r\n")) text.remove_suffix(2);
  return JsonText(text);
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
  const auto decoded = DecodeDataRegion(image.DataRegion());
  return {{"length", image.DataLength()},
          {"crc", HexText(image.HeaderCrc(), 8)},
          {"barcodes", decoded ? decoded.value().entry_table.size() : 0}};
}

nlohmann::json VerifyJson(const LookupImage& image, const VerifyOutcome& outcome) {
  nlohmann::json first = nullptr;
  if (outcome.first_difference) {
    const auto address =
        static_cast<std::uint32_t>(image.FlashAddress() + *outcome.first_difference);
    first = {
        {"flash_address", HexText(address, 6)},
        {"where", JsonText(DescribeRegionOffset(image.DataRegion(), *outcome.first_difference))}};
  }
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
      return {"red", "red (failed)"};
    case Lamp::Success:
      return {"green", "green (done)"};
    case Lamp::Busy:
      break;
  }
  return {"yellow", "yellow (busy)"};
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
  if (event.is_object() && !event.contains("time")) event["time"] = records::NowWithOffset();
  const std::string text =
      event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), console.out);
  std::fflush(console.out);
  ++console.documents;
}

nlohmann::json JsonName(std::string_view name) {
  return name.empty() ? nlohmann::json(nullptr) : nlohmann::json(std::string(name));
}

namespace {

// What a record calls a job that was done.
std::string DoneWord(const std::string& command) {
  if (command == "load") return "loaded";
  if (command == "erase") return "erased";
  if (command == "verify") return "same";
  return "ok";
}

}  // namespace

Status JobRecord::Prepare(const std::vector<std::string>& others) {
  if (!keep_) return Status::Ok();
  if (!options_.file.empty()) {
    if (Status target = CheckAppendTarget(options_.file, others); !target) return target;
  }
  const Result<std::string> folder = records::StateFolder(options_.state_dir);
  if (!folder) {
    unkept_ = folder.error().message;
    return folder.error();
  }
  if (Status target = CheckAppendTarget(records::RecordFile(folder.value()), others); !target) {
    unkept_ = target.error().message;
    return target;
  }
  state_folder_ = folder.value();
  station_ = records::StationName(options_.station);
  std::string job = options_.job;
  if (const char* setting = std::getenv("QUORVANE_JOB"); job.empty() && setting) job = setting;
  job_ = JsonName(job);
  if (!list_.empty() && list_sha256_.empty()) {
    // What the list held when the run began; a list that cannot be read says so itself later.
    if (const auto bytes = ReadWholeFile(list_, std::size_t{64} << 20)) {
      list_sha256_ = Sha256Hex(
          {reinterpret_cast<const std::uint8_t*>(bytes.value().data()), bytes.value().size()});
    }
  }
  return Status::Ok();
}

Outcome JobRecord::Finish(Outcome outcome, std::string_view result, const nlohmann::json& image,
                          const nlohmann::json& device, const KeepingOperator* op, Console& console,
                          const std::string& message) {
  if (!keep_) return outcome;
  std::error_code error;
  const std::string absolute =
      list_.empty() ? std::string() : std::filesystem::absolute(list_, error).string();
  records::RecordLine line;
  line.station = station_;
  line.command = command_;
  line.device_key = device_key_;
  line.result = std::string(result);
  line.list_sha256 = list_sha256_;
  line.time = records::NowWithOffset();
  line.skipped = skipped_;
  line.rest = {
      {"version", QUORVANE_VERSION},
      {"job", job_},
      {"list", JsonName(error ? list_ : absolute)},
      {"image", image},
      {"device", device},
      {"outcome", result == "ok" ? DoneWord(command_) : std::string(result)},
      {"message", JsonName(message)},
      {"lamp", op == nullptr ? nlohmann::json(nullptr) : nlohmann::json(LampName(op->lamp()))},
      {"log", op == nullptr ? nlohmann::json::array() : LogJson(*op)}};
  if (result != "ok") {
    line.rest["plain"] = plain_ ? *plain_ : op != nullptr ? PlainJson(*op) : JsonName(message);
  }
  line.rest.update(also_);
  // The station's own record; where its folder could not be prepared, --record still gets the
  // line, and the run tells why the station's did not.
  Status failed = Status::Ok();
  if (state_folder_.empty()) {
    failed = Error{unkept_.empty() ? "the station's record was not prepared" : unkept_};
  } else if (const auto kept = records::AppendToStationLog(state_folder_, line); !kept) {
    failed = kept.error();
  }
  if (!options_.file.empty()) {
    const Status appended = AppendWhole(options_.file, records::LineText(line));
    status_ = {{"file", JsonName(options_.file)},
               {"written", appended.ok()},
               {"error", appended.ok() ? nlohmann::json(nullptr)
                                       : nlohmann::json(appended.error().message)}};
    if (!appended && failed) failed = appended;
  }
  if (failed) return outcome;
  Complain(console, "the run's record was not written: " + NameForTerminal(failed.error().message));
  return outcome == Outcome::kSuccess ? Outcome::kNotRecorded : outcome;
}

}  // namespace quorvane::cli
