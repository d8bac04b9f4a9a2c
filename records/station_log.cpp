#include "records/station_log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/append_file.h"
#include "base/guarded_folder.h"
#include "base/os.h"
#include "records/gather.h"

namespace quorvane::records {

namespace fs = std::filesystem;

namespace {

// Makes `folder` for this user alone where it is missing; one that exists keeps its own rights.
void MakeOwnFolder(const std::string& folder) {
  std::error_code error;
  if (fs::exists(folder, error)) return;
  fs::create_directories(folder, error);
  fs::permissions(folder, fs::perms::owner_all, error);
}

// The highest sequence number of the lines in the record of `folder`, read as a gathered file is
// (each line bounded, damage passed over) and never through a link; 0 where it has none.
Result<std::uint64_t> HighestInRecord(const std::string& folder) {
  const auto guarded = GuardedFolder::Open(folder);
  if (!guarded) return guarded.error();
  const std::string name = fs::path(RecordFile(folder)).filename().string();
  if (!guarded->Contains(name)) return std::uint64_t{0};
  const auto file = guarded->OpenFile(name);
  if (!file) return file.error();
  std::uint64_t highest = 0;
  ReadRecordLines(file->get(), [&](RecordLine&& line) {
    highest = std::max(highest, line.sequence.value_or(0));
  });
  if (std::ferror(file->get())) return Error{"Cannot read " + guarded->PathOf(name)};
  return highest;
}

}  // namespace

Result<std::string> StateFolder(const std::string& named) {
  std::string folder = named;
  if (folder.empty()) {
    if (const char* setting = std::getenv("QUORVANE_STATE_DIR"); setting != nullptr) {
      folder = setting;
    }
  }
  std::error_code error;
  if (folder.empty()) {
    // The system's where this user may write there (the service, an administrator).
    const std::string system = os::SystemStateFolder();
    MakeOwnFolder(system);
    folder = fs::is_directory(system, error) && CheckAppendTarget(RecordFile(system), {}).ok()
                 ? system
                 : os::UserStateFolder();
  }
  if (folder.empty()) return Error{"no state folder is known: name one with --state-dir"};
  MakeOwnFolder(folder);
  if (!fs::is_directory(folder, error)) {
    return Error{"the state folder " + folder + " cannot be made" +
                 (error ? ": " + error.message() : std::string())};
  }
  // The folder's own path is its owner's setting and may pass through links (systemd's
  // DynamicUser= makes /var/lib/quorvane one); everything inside it is opened without them.
  const fs::path real = fs::canonical(folder, error);
  if (error) return Error{"the state folder " + folder + " cannot be resolved: " + error.message()};
  return real.string();
}

std::string StationName(const std::string& named) {
  if (!named.empty()) return named;
  if (const char* setting = std::getenv("QUORVANE_STATION"); setting != nullptr && *setting) {
    return setting;
  }
  return os::HostName();
}

std::string RecordFile(const std::string& folder) {
  return (fs::path(folder) / "records.jsonl").string();
}

std::string SequenceFile(const std::string& folder) {
  return (fs::path(folder) / "sequence").string();
}

Result<std::uint64_t> AppendToStationLog(const std::string& folder, RecordLine& line) {
  // The counter is the station's word, the lines its evidence: a counter lost or put back
  // counts on from the highest number the record holds.
  return AppendNumbered(
      RecordFile(folder), SequenceFile(folder),
      [&](std::uint64_t n) {
        line.sequence = n;
        return LineText(line);
      },
      [&] { return HighestInRecord(folder); });
}

Status AppendToStation(RecordLine& line) {
  const auto folder = StateFolder({});
  if (!folder) return folder.error();
  line.station = StationName({});
  const auto kept = AppendToStationLog(folder.value(), line);
  if (!kept) return kept.error();
  return Status::Ok();
}

}  // namespace quorvane::records
