/*
 * Carries what the jobs report from their own threads to the window's. The operators and observers
 * pack copies of their arguments into a call for ToWindow::Post, and Drain later runs the waiting
 * calls in order. A job's end is recorded before it is posted, so a note that recording failed
 * arrives ahead of the end.
 */
#include "app/station/job_events.h"

#include "records/station_log.h"
#include "workflows/job_line.h"
#include "workflows/workflow_messages.h"

#include <QMetaObject>
#include <cstdlib>

namespace quorvane {

void ToWindow::Post(std::function<void(StationEvents&)> call) const {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
  // One hand-over brings every call waiting then; the next call after it asks for another.
  if (calls_.size() == 1) {
    QMetaObject::invokeMethod(const_cast<ToWindow*>(this), "Drain", Qt::QueuedConnection);
  }
}

void ToWindow::Drain() {
  std::deque<std::function<void(StationEvents&)>> calls;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but run without it, so a call may itself post without a deadlock
    // and jobs need not wait while the window works.
    calls.swap(calls_);
  }
  for (const auto& call : calls) call(events_);
}

void JobOperator::AppendLog(std::string_view text) {
  to_.Post(
      [job = job_, text = std::string(text)](StationEvents& e) { e.JobText(job, text, false); });
}

void JobOperator::ShowMessage(std::string_view text) {
  to_.Post(
      [job = job_, text = std::string(text)](StationEvents& e) { e.JobText(job, text, true); });
}

void JobOperator::SetLamp(Lamp lamp) {
  to_.Post([job = job_, lamp](StationEvents& e) { e.JobLamp(job, lamp); });
}

void JobOperator::SetProgress(int percent) {
  to_.Post([job = job_, percent](StationEvents& e) { e.JobProgress(job, percent); });
}

void ArmedToWindow::Added(const PresentDevice& device, const std::string&, Arrival arrival) {
  if (arrival == Arrival::kLoading || arrival == Arrival::kRearmed) return;  // its job tells it
  to_.Post([device, arrival](StationEvents& e) { e.Arrived(device, arrival); });
}

Operator& ArmedToWindow::Started(std::size_t, const StationJob& job) {
  // Posted before the job has its operator, so the window hears of the start before any of the
  // job's texts.
  to_.Post([device = job.device()](StationEvents& e) { e.JobStarted(device, StationTask::kLoad); });
  std::lock_guard lock(mutex_);
  operators_.push_back(std::make_unique<JobOperator>(to_, job.device().info.path, list_.path));
  if (list_changed_) {
    // Cleared under the same lock that ListChanged takes, so one job's log tells the change.
    list_changed_ = false;
    operators_.back()->AppendLog(messages::ListFileChanged(list_.sha256));
  }
  // The reference stays valid as operators_ grows, because the vector moves only the pointers.
  return *operators_.back();
}

void RecordJob(const JobReport& report, const std::string& list_sha256, Operator& op) {
  records::RecordLine line = JobLine(report, list_sha256);
  line.rest["by"] = "station window";
  if (Status kept = records::AppendToStation(line); !kept) {
    op.AppendLog("The station's record was not written: " + kept.error().message);
  }
}

void RunToWindow::Ended(std::size_t index, const JobReport& report) {
  RecordJob(report, list_sha256_, *operators_[index]);
  to_.Post([report](StationEvents& e) { e.JobEnded(report); });
}

void ArmedToWindow::Ended(std::size_t, const JobReport& report) {
  // A fresh operator with the same starting path tags its texts just as the job's own did.
  JobOperator told(to_, report.job_path, list_.path);
  // The list the job was given, as its report names it.
  RecordJob(report, report.list ? report.list->sha256 : list_.sha256, told);
  to_.Post([report](StationEvents& e) { e.JobEnded(report); });
}

}  // namespace quorvane
