// A device job's line in the records: the station's own record and --record FILE (JobRecord),
// and where they go (RecordOptions).
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/append_file.h"
#include "base/result.h"
#include "cli/command.h"
#include "cli/json_output.h"
#include "cli/keeping_operator.h"
#include "workflows/job_report.h"
#include "workflows/prepared_list.h"

namespace quorvane::cli {

// Where a device job's record lines go, and what names the station and the campaign in them.
struct RecordOptions {
  std::string file;       // --record FILE: the same lines appended there too
  std::string station;    // --station-name; else QUORVANE_STATION; else the host name
  std::string job;        // --job: the campaign an engine runs; else QUORVANE_JOB
  std::string state_dir;  // --state-dir; else QUORVANE_STATE_DIR; else the system's or the user's
};

// The records of a device job. Every line goes to the station's own record file in its state
// folder (records.jsonl, numbered by `sequence` across every run of the station, under a lock),
// and to --record FILE too where one is named: one line at the end of every run, refusals and
// interruptions included.
class JobRecord {
 public:
  JobRecord(RecordOptions options, std::string command, std::string list = {})
      : options_(std::move(options)), command_(std::move(command)), list_(std::move(list)) {}
  // For a command that keeps no record.
  static JobRecord Off(std::string command) {
    JobRecord record({}, std::move(command));
    record.keep_ = false;
    return record;
  }

  // Before any device work: the state folder found or made, and whether lines can be appended
  // to its record file and to --record (see CheckAppendTarget; `others` are the files the run
  // reads or writes), and the list's fingerprint taken.
  Status Prepare(const std::vector<std::string>& others);

  // The fingerprint of the bytes the run's list was built from (see PreparedList), in place of
  // one taken from the file: what the devices got, whatever the file holds now.
  void UseListSha256(const std::string& sha256) {
    if (!sha256.empty()) list_sha256_ = sha256;
  }

  // The device's seat among those present when the job began (see records::RecordLine).
  void DeviceKey(std::string key) { device_key_ = std::move(key); }
  // A load that found the list there already and wrote nothing.
  void Skipped(bool skipped) { skipped_ = skipped; }

  // Appends the run's line when a file is named: the tool's version, the local time with its
  // UTC offset, the list's absolute path and SHA-256, the image, the device, the result word,
  // for a job that did not end ok what ended it in plain words ("plain"), and the log. The command
  // ends with `outcome`; a job that was done ends kNotRecorded when its line could not be written,
  // said on `err` after the job's own outcome.
  Outcome Finish(Outcome outcome, std::string_view result, const nlohmann::json& image,
                 const nlohmann::json& device, const KeepingOperator* op, Console& console,
                 const std::string& message = {});

  // A field of the job's own for the line ("signed_by", "manifest", "rollback", ...).
  void Also(const std::string& key, nlohmann::json value) { also_[key] = std::move(value); }
  // What a failed job's line says in plain words, from how the job ended; without it, from
  // what the operator kept.
  void Plain(nlohmann::json plain) { plain_ = std::move(plain); }

  // What Finish made of the --record line: null when no file was named, else whether it was
  // written.
  const nlohmann::json& status() const { return status_; }

 private:
  RecordOptions options_;
  bool keep_ = true;
  std::string command_;
  std::string list_;
  std::string state_folder_;  // empty until prepared
  std::string unkept_;        // why the station's record could not be prepared
  std::string station_;
  std::string device_key_;
  bool skipped_ = false;
  nlohmann::json job_ = nullptr;
  std::optional<nlohmann::json> plain_;
  nlohmann::json also_ = nlohmann::json::object();
  std::string list_sha256_;
  nlohmann::json status_ = nullptr;
};

// Writes the line of a job that ended as `report` tells into `record`: the list it was given
// (`list`: its SHA-256, signer and comment; none for erase), the device's key, the plain words
// of a failure, whether a load was skipped, with the job's kept texts from `op`. What the
// record's Finish makes of the job's outcome.
Outcome RecordJobEnd(JobRecord& record, const PreparedList* list, const JobReport& report,
                     const nlohmann::json& image, const KeepingOperator& op, Console& console);

}  // namespace quorvane::cli
