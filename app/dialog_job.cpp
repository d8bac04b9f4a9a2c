#include "app/dialog_job.h"

#include <optional>
#include <string>
#include <string_view>

#include "records/station_log.h"
#include "workflows/ending_text.h"
#include "workflows/job_line.h"
#include "workflows/jobs.h"
#include "workflows/station.h"
#include "workflows/workflow_messages.h"

namespace quorvane {
namespace {

// What the dialog's job tells the window: everything but the command the station's job gives
// back (the dialog's job gives it back itself, as its last act) and a lamp the window shows
// already (the station's job sets it busy as the dialog's job did first).
class DialogTeller : public Operator {
 public:
  explicit DialogTeller(Operator& op) : op_(op) {}
  void AppendLog(std::string_view text) override { op_.AppendLog(text); }
  void ShowMessage(std::string_view text) override { op_.ShowMessage(text); }
  void SetLamp(Lamp lamp) override {
    if (shown_ == lamp) return;
    shown_ = lamp;
    op_.SetLamp(lamp);
  }
  void SetProgress(int percent) override { op_.SetProgress(percent); }
  std::string ReadPath() override { return op_.ReadPath(); }
  void EnableCommand(Command) override {}

 private:
  Operator& op_;
  std::optional<Lamp> shown_;
};

// The station's records tell every job run there, the dialog's too.
void Record(const JobReport& report, const std::string& list_sha256, Operator& op) {
  records::RecordLine line = JobLine(report, list_sha256);
  line.rest["by"] = "classic dialog";
  if (Status kept = records::AppendToStation(line); !kept) {
    op.AppendLog("The station's record was not written: " + kept.error().message);
  }
}

// The dialog's one job: it tells the window, and its end goes to the record.
class OneJob : public StationObserver {
 public:
  OneJob(Operator& op, const std::string& list_sha256) : op_(op), list_sha256_(list_sha256) {}
  Operator& Started(std::size_t, const StationJob&) override { return op_; }
  void Ended(std::size_t, const JobReport& report) override { Record(report, list_sha256_, op_); }

 private:
  Operator& op_;
  const std::string& list_sha256_;
};

// The list named by the path field, converted before any device is sought; a list refused is
// a load that failed on no device, recorded so.
bool ConvertFirst(AppState& dialog, Operator& op) {
  dialog.image->Clear();
  EndingText told(op);
  if (ConvertNamedList(dialog, told)) return true;
  op.SetLamp(Lamp::Failure);
  JobReport report;
  report.task = StationTask::kLoad;
  report.ending = JobEnding::kFailed;
  report.told = told.told();
  Record(report, dialog.list_sha256, op);
  return false;
}

StationSettings SettingsOf(const AppState& dialog) {
  StationSettings settings;
  settings.vendor_id = dialog.link.TargetVendorId;
  settings.limits = dialog.link.limits;
  settings.query_pattern = dialog.link.query_pattern;
  return settings;
}

// The dialog names no device. With several present it works on the first, as it always has
// (its job says so in the log), where a station of one would refuse.
StationChoice DialogChoice(DeviceRoster& roster) {
  StationChoice choice = ChooseOneDevice(roster, {});
  if (choice.refusal == StationChoice::Refusal::kSeveral) {
    choice.refusal = StationChoice::Refusal::kNone;
    choice.chosen = {choice.present.front()};
  }
  return choice;
}

void RunAlone(AppState& dialog, StationTask task, Operator& op, const Pause& pause) {
  Station station(dialog.link.backend(), SettingsOf(dialog));
  station.SetUp(DialogChoice(station.roster()),
                {dialog.Require13Digits.load(), dialog.skip_same.load(), {}});
  if (station.jobs().empty()) return;  // the dialog names no device: never refused
  StationJob& job = *station.jobs().front();
  // The window's Escape reaches its one job, and the window knows once it changes the device.
  job.state.stop.station = &dialog.stop;
  job.state.stop.front = &dialog.stop;
  OneJob observer(op, dialog.list_sha256);
  station.Run(task, dialog.image.get(), observer, pause);
}

}  // namespace

void RunDialogJob(AppState& dialog, StationTask task, Operator& op, const Pause& pause) {
  const Command command = task == StationTask::kLoad ? Command::kLoadFile : Command::kDeleteData;
  if (!dialog.jobs.TryAcquire()) {
    op.AppendLog(messages::kJobBusy);
    op.EnableCommand(command);
    return;
  }
  // A request made before the job began still counts; what it did is this job's own.
  dialog.stop.device_changed = false;
  dialog.stop.honoured = false;
  DialogTeller teller(op);
  teller.SetLamp(Lamp::Busy);
  if (task != StationTask::kLoad || ConvertFirst(dialog, teller)) {
    RunAlone(dialog, task, teller, pause);
  }
  // Released before the command comes back: whoever acts on it finds no job running.
  dialog.jobs.Release();
  op.EnableCommand(command);
}

}  // namespace quorvane
