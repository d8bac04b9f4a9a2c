#include "cli/job_record.h"

#include <fcntl.h>
#include <cerrno>

#include "base/code_page.h"
#include "base/local_time.h"
#include "base/regular_file.h"
#include "cli/terminal_text.h"
#include "convert/image_reader.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quorvane::cli {

std::string NowStamp() {
  const LocalTime now = NowLocal();
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", now.year, now.month,
                now.day, now.hour, now.minute, now.second, now.millisecond);
  return text;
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
    nlohmann::json item = {{"time", entry.time}, {"text", JsonText(entry.text)}};
    if (entry.message) item["message"] = true;
    log.push_back(std::move(item));
  }
  return log;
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
  char crc[16];
  std::snprintf(crc, sizeof crc, "0x%08X", static_cast<unsigned>(image.HeaderCrc()));
  return {{"length", image.DataLength()},
          {"crc", crc},
          {"barcodes", decoded ? decoded.value().entry_table.size() : 0}};
}

nlohmann::json JsonTextOrNull(std::string_view text) {
  return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(JsonText(text));
}

nlohmann::json DeviceJson(const DeviceLink& link) {
  if (link.last_found == DiscoveryResult::NotFound || link.DevicePath.empty()) return nullptr;
  return {{"path", JsonText(link.DevicePath)},
          {"mode", ModeWord(link.last_found)},
          {"serial", JsonTextOrNull(link.identity.serial)},
          {"port", JsonTextOrNull(link.identity.port)}};
}

nlohmann::json RecordLine(std::string_view command, const std::string& list,
                          const nlohmann::json& image, const nlohmann::json& device,
                          std::string_view outcome, const KeepingOperator& op) {
  nlohmann::json line = {{"time", NowStamp()}, {"command", command}, {"image", image},
                         {"device", device},   {"outcome", outcome}, {"lamp", LampName(op.lamp())},
                         {"log", LogJson(op)}};
  line["list"] = JsonTextOrNull(list);
  return line;
}

const char* LampName(Lamp lamp) {
  switch (lamp) {
    case Lamp::Failure:
      return "red";
    case Lamp::Success:
      return "green";
    case Lamp::Busy:
      break;
  }
  return "yellow";
}

void PrintJson(std::FILE* out, const nlohmann::json& document) {
  // Bytes that are not UTF-8 (a list in another encoding) are replaced, never fatal.
  const std::string text =
      document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), out);
}

Status AppendRecord(const std::string& path, const nlohmann::json& line) {
  const std::string text =
      line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
#ifdef _WIN32
  const int fd = _open(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, 0644);
#else
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
#endif
  if (fd < 0) return Error{"Cannot open " + path + ": " + SystemText(errno)};
#ifdef _WIN32
  const long long written = _write(fd, text.data(), static_cast<unsigned>(text.size()));
  _close(fd);
#else
  const long long written = write(fd, text.data(), text.size());
  close(fd);
#endif
  if (written != static_cast<long long>(text.size())) {
    return Error{"Cannot append to " + path + ": " + SystemText(errno)};
  }
  return Status::Ok();
}

void RecordRun(const std::string& file, const nlohmann::json& line, std::FILE* err) {
  if (file.empty()) return;
  if (const Status appended = AppendRecord(file, line); !appended) {
    std::fprintf(err, "quorvane-cli: %s\n", ForTerminal(appended.error().message).c_str());
  }
}

}  // namespace quorvane::cli
