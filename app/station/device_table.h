// The station window's table of devices: a row per device present (or away during its job),
// what it is doing and how its last job ended, as a Qt model.
#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "workflows/job_report.h"

namespace quorvane {

// What a device in the station's table is doing; told by an icon and a word, never by colour
// alone.
enum class DeviceState : std::uint8_t { kReady, kWorking, kDone, kFailed, kUpToDate, kStopped };

// One device the station knows: present now, or away only while its job takes it through its
// restart.
struct DeviceRow {
  int id = 0;  // stable for the row's life; the log's filter and the jobs name rows by it
  PresentDevice device;
  QString name;  // its short name among the devices present
  bool present = true;
  std::string open_error;  // why the system would not open it; empty when it would
  DeviceState state = DeviceState::kReady;
  bool running = false;
  bool incomplete = false;  // a job changed it and did not finish: it holds no complete list
  std::string job_path;     // the path its job started on
  int percent = -1;
  std::chrono::steady_clock::time_point started;
  QString result;         // how its last job ended, in plain words
  QString result_detail;  // what the device and the system told of it, for the tooltip
  QDateTime result_time;
  QString last_text;     // the last text of its job under way
  QString last_message;  // the last text its job asked to be acknowledged
  std::string ended_on;  // the text its last job ended on, as it told it (JobReport::told)
};

// The devices of the station's table. Rows follow their device across a change of path: a
// device that comes back on the same USB port (or, where no port is told, with the only serial
// number of a device just gone) keeps its row, state and last result. While a job runs, its
// row stays even when its device is away restarting, and a loader that no row claims is the
// restart of one of the jobs' devices: not shown. A device whose job failed stays after it is
// unplugged, until the next jobs start.
class DeviceTable : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kName, kSerial, kMode, kState, kProgress, kResult, kColumns };

  explicit DeviceTable(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Takes the devices present now. Returns the ids of the rows that were added.
  std::vector<int> Follow(const std::vector<PresentDevice>& present);

  const std::vector<DeviceRow>& rows() const { return rows_; }
  const std::vector<PresentDevice>& present() const { return present_; }
  DeviceRow* Find(int id);
  // The row of the job that started on `path`, or of the device at `path`.
  DeviceRow* OfJob(const std::string& path);
  // A row for a device a job starts on that the table has not seen yet.
  DeviceRow& Adopt(const PresentDevice& device);
  int RowIndex(int id) const;
  // Tells the views that a row's cells changed.
  void Changed(int id);
  // Removes the rows of devices gone whose failure was kept in view.
  void DropAbsent();
  // Applies a job's end to the row of the job that ended: its state, its result in words and
  // the time; the row, or none where the table has no row for it.
  DeviceRow* Apply(const JobReport& end);
  // Redraws the progress of the rows at work (their time left moves on).
  void Tick();

  static QString StateWord(DeviceState state);
  // Whether the row's device is away because its job restarts it: it left while its job ran, as
  // the application that job restarts. Otherwise a device away was unplugged.
  static bool Restarting(const DeviceRow& row);
  static QString ModeWord(DiscoveryResult mode);

 private:
  // What a row says of its job's end.
  void ShowDone(DeviceRow& row, const JobReport& end);
  void ShowNotDone(DeviceRow& row, const JobReport& end);
  // The ending's plain line (EndingWords), in the window's language.
  static void ShowEnding(DeviceRow& row, const JobReport& end);
  // Follow's steps: a row takes the device at its path, else the one device at its USB port,
  // else the one device of its serial number; `claimed` marks the rows that found theirs.
  void Claim(std::size_t row, const PresentDevice& device, std::vector<bool>& claimed);
  std::vector<const PresentDevice*> ClaimBy(std::string HidDeviceInfo::*field,
                                            std::vector<const PresentDevice*> left,
                                            std::vector<bool>& claimed);
  std::vector<const PresentDevice*> ClaimRows(const std::vector<PresentDevice>& present,
                                              std::vector<bool>& claimed);
  void DropGone(const std::vector<bool>& claimed);
  QString ProgressText(const DeviceRow& row) const;

  std::vector<DeviceRow> rows_;
  std::vector<PresentDevice> present_;
  int next_id_ = 1;
};

}  // namespace quorvane
