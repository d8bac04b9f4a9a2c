// How the station's jobs reach the window: their texts, lamps, percentages and ends, carried to
// the window's thread; and the observers of a run and of the armed station.
#pragma once

#include <QObject>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/operator.h"
#include "workflows/armed.h"
#include "workflows/prepared_list.h"
#include "workflows/station.h"

namespace quorvane {

// Keeps the job's line in the station's own record, as the command line does; where it cannot,
// says why on `op`. Called from the job's side, not the window's thread.
void RecordJob(const JobReport& report, const std::string& list_sha256, Operator& op);

// What the station's jobs tell the window. Every call is made on the window's thread.
class StationEvents {
 public:
  virtual ~StationEvents() = default;
  virtual void JobStarted(const PresentDevice& device, StationTask task) = 0;
  virtual void JobText(const std::string& job, const std::string& text, bool message) = 0;
  virtual void JobLamp(const std::string& job, Lamp lamp) = 0;
  virtual void JobProgress(const std::string& job, int percent) = 0;
  virtual void JobEnded(const JobReport& end) = 0;
  virtual void Arrived(const PresentDevice& device, Arrival arrival) = 0;
  virtual void DevicesSeen(const std::vector<PresentDevice>& present,
                           const std::map<std::string, std::string>& open_errors) = 0;
  virtual void RunEnded(const StationTally& tally) = 0;
  virtual void ArmedEnded(ArmedEnd end) = 0;
};

// Carries calls from any thread to the window's thread, in the order they were made. The hand-
// over is a mailbox of our own under a mutex, so that every access to what the calls carry is
// ordered by it. The window outlives every thread that calls: it stops and joins them before
// it goes.
class ToWindow : public QObject {
  Q_OBJECT

 public:
  explicit ToWindow(StationEvents& events) : events_(events) {}
  void Post(std::function<void(StationEvents&)> call) const;

 private:
  Q_INVOKABLE void Drain();

  StationEvents& events_;
  mutable std::mutex mutex_;
  mutable std::deque<std::function<void(StationEvents&)>> calls_;
};

// One job's operator: its texts, lamp and percentage go to the window, tagged with the path
// the job started on. Nothing waits for the window: a text to be acknowledged is shown in the
// log and the device's row, not in a box of its own that would hold the other devices up.
class JobOperator : public Operator {
 public:
  JobOperator(const ToWindow& to, std::string job_path, std::string list_path)
      : to_(to), job_(std::move(job_path)), list_(std::move(list_path)) {}

  void AppendLog(std::string_view text) override;
  void ShowMessage(std::string_view text) override;
  void SetLamp(Lamp lamp) override;
  void SetProgress(int percent) override;
  std::string ReadPath() override { return list_; }
  void EnableCommand(Command) override {}

 private:
  const ToWindow& to_;
  std::string job_;
  std::string list_;
};

// A run's observer: its jobs' operators, and each job's end, kept in the station's record and
// carried to the window the moment the job has ended, while the others may still work.
class RunToWindow : public StationObserver {
 public:
  RunToWindow(const ToWindow& to, std::string list_sha256)
      : to_(to), list_sha256_(std::move(list_sha256)) {}

  // The operator of the next job set up, which started on `job_path`.
  void AddJob(const std::string& job_path, const std::string& list_path) {
    operators_.push_back(std::make_unique<JobOperator>(to_, job_path, list_path));
  }
  Operator& Started(std::size_t index, const StationJob&) override { return *operators_[index]; }
  void Ended(std::size_t index, const JobReport& report) override;

 private:
  const ToWindow& to_;
  const std::string list_sha256_;
  std::vector<std::unique_ptr<JobOperator>> operators_;
};

// The armed station's observer: its jobs' operators, and what it tells, to the window.
class ArmedToWindow : public ArmedObserver {
 public:
  // `list`: as it was read and armed; it outlives the observer.
  ArmedToWindow(const ToWindow& to, const PreparedList& list) : to_(to), list_(list) {}

  void Added(const PresentDevice& device, const std::string& name, Arrival arrival) override;
  void Removed(const PresentDevice&, const std::string&) override {}
  // Told in the log of the job that starts next.
  void ListChanged(const PreparedList&) override {
    std::lock_guard lock(mutex_);
    list_changed_ = true;
  }
  Operator& Started(std::size_t index, const StationJob& job) override;
  void Ended(std::size_t index, const JobReport& report) override;

 private:
  const ToWindow& to_;
  const PreparedList& list_;
  bool list_changed_ = false;  // to be told in the next job's log
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<JobOperator>> operators_;
};

}  // namespace quorvane
