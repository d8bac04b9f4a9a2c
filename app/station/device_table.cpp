/*
 * Keeps a row for each device and answers the views from these rows. Each listing goes through
 * Follow, which matches listed devices to rows, then drops or marks the rows left without a
 * device, then appends rows for devices no row claimed. Job events reach the same rows through
 * OfJob, Adopt and Apply, while Changed and Tick tell the views what to redraw. All of this shares
 * rows_ without a lock, so the calls belong on the model's own thread. A pointer or reference to a
 * row holds only until rows are next added or removed.
 */
#include "app/station/device_table.h"

#include "workflows/ending_words.h"

#include <QCoreApplication>
#include <algorithm>

#include "app/station/state_icon.h"

namespace quorvane {
namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromStdString(text);
}

// Minutes and seconds: "0:07", "12:40".
QString ClockText(long long seconds) {
  // Seconds are padded to two digits, while minutes run on past the hour: 67 gives "1:07" and 4000
  // gives "66:40".
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

DeviceTable::DeviceTable(QObject* parent) : QAbstractTableModel(parent) {}

int DeviceTable::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so a valid parent has no rows; otherwise the model would
  // look like a tree.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DeviceTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QString DeviceTable::StateWord(DeviceState state) {
  switch (state) {
    case DeviceState::kReady:
      return tr("Ready");
    case DeviceState::kWorking:
      return tr("Working");
    case DeviceState::kDone:
      return tr("Done");
    case DeviceState::kFailed:
      return tr("Failed");
    case DeviceState::kUpToDate:
      return tr("Already up to date");
    case DeviceState::kStopped:
      return tr("Stopped");
  }
  return {};
}

QString DeviceTable::ModeWord(DiscoveryResult mode) {
  switch (mode) {
    case DiscoveryResult::FoundApplication:
      return tr("In use (application)");
    case DiscoveryResult::FoundLoader:
      return tr("Loader (ready to be written)");
    case DiscoveryResult::FoundDirect:
      return tr("Direct (written as it is)");
    case DiscoveryResult::NotFound:
      break;
  }
  return tr("Not answering");
}

bool DeviceTable::Restarting(const DeviceRow& row) {
  // The mode is the one last seen, since DropGone leaves the device's data as it was when it
  // clears `present`. A device that vanishes mid-job while in its loader therefore counts as
  // unplugged.
  return !row.present && row.running && row.device.mode == DiscoveryResult::FoundApplication;
}

QString DeviceTable::ProgressText(const DeviceRow& row) const {
  // A negative percentage, such as the initial -1, means there is no progress to show, and the
  // cell stays empty.
  if (row.percent < 0) return {};
  if (!row.running) return tr("%1 %").arg(row.percent);
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::steady_clock::now() - row.started)
                           .count();
  // No estimate is possible at 0 %, where the division below would be by zero, and none is useful
  // at 100 % or within the first second, when the elapsed time is still 0.
  if (row.percent <= 0 || row.percent >= 100 || elapsed < 1) return tr("%1 %").arg(row.percent);
  // Assumes the pace so far goes on: 30 seconds at 25 % give 30 * 75 / 25 = 90, shown as "1:30".
  const long long left = elapsed * (100 - row.percent) / row.percent;
  return tr("%1 %, %2 left").arg(row.percent).arg(ClockText(left));
}

QVariant DeviceTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const DeviceRow& row = rows_[static_cast<std::size_t>(index.row())];
  // An open error counts only while no job runs on the row. It then overrides the row's own state
  // in the icon, the state cell and the result cell alike.
  const bool unopened = !row.open_error.empty() && !row.running;
  if (role == Qt::DecorationRole && index.column() == kState) {
    return StateIcon(unopened ? DeviceState::kFailed : row.state);
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) {
    return {};
  }
  switch (index.column()) {
    case kName:
      if (row.present) return row.name;
      return Restarting(row) ? tr("%1 (restarting)").arg(row.name)
                             : tr("%1 (unplugged)").arg(row.name);
    case kSerial:
      return row.device.info.serial.empty() ? tr("none") : FromUtf8(row.device.info.serial);
    case kMode:
      // Absence is checked first, because the stored mode is then out of date. An incomplete list
      // comes next, ahead of the hint for a waiting loader.
      if (!row.present) return Restarting(row) ? tr("Restarting into its loader") : tr("Unplugged");
      if (row.incomplete) return tr("%1; holds no complete list").arg(ModeWord(row.device.mode));
      // After a job, the loader waits for a person: what it needs, not what it could take.
      if (row.device.mode == DiscoveryResult::FoundLoader && !row.running &&
          row.state != DeviceState::kReady) {
        return tr("Loading mode: press its button twice");
      }
      return ModeWord(row.device.mode);
    case kState:
      return unopened ? tr("Cannot be opened") : StateWord(row.state);
    case kProgress:
      return ProgressText(row);
    case kResult: {
      if (unopened) {
        // What it means in the cell; the system's own reason, and what fixes it, in the tooltip.
        if (role == Qt::DisplayRole) {
          return tr("Another program holds it, or this user may not open it.");
        }
        return tr("Cannot be opened: %1. Another program may hold it, or this user may not open "
                  "it: install the access rule as the administrator's guide tells, then plug the "
                  "device in again.")
            .arg(FromUtf8(row.open_error));
      }
      if (row.result.isEmpty()) return {};
      // Both values go into one arg call, so a "%2" within the result's own words is not taken for
      // the place of the time.
      QString text =
          tr("%1 (%2)").arg(row.result, row.result_time.toString(QStringLiteral("HH:mm:ss")));
      // The cell keeps to the short result; the tooltip and the accessible text also get the
      // detail, on a new line.
      if (role != Qt::DisplayRole && !row.result_detail.isEmpty()) {
        text += QLatin1Char('\n') + row.result_detail;
      }
      return text;
    }
    default:
      return {};
  }
}

QVariant DeviceTable::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers get an empty value too, where the base class would number the rows.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kName:
      return tr("Device");
    case kSerial:
      return tr("Serial number");
    case kMode:
      return tr("Mode");
    case kState:
      return tr("State");
    case kProgress:
      return tr("Progress");
    case kResult:
      return tr("Last result");
    default:
      return {};
  }
}

void DeviceTable::Claim(std::size_t r, const PresentDevice& device, std::vector<bool>& claimed) {
  claimed[r] = true;
  // Must be compared before the assignment below overwrites the old path. An open error belongs to
  // the path it was met on, so a new path clears it, while the state and last result stay with the
  // row.
  const bool renamed = rows_[r].device.info.path != device.info.path;
  rows_[r].device = device;
  rows_[r].present = true;
  if (renamed) rows_[r].open_error.clear();
}

// Matches on one field, passed as a pointer to member so that port and serial number share the
// code. A device takes a row only if exactly one unclaimed row and exactly one device in `left`
// hold its value. With one row and two devices of serial number "A1", `same` is 2 and both are
// handed back unclaimed. As `same` counts over the whole of `left`, the outcome does not depend on
// the order of the listing.
std::vector<const PresentDevice*> DeviceTable::ClaimBy(std::string HidDeviceInfo::*field,
                                                       std::vector<const PresentDevice*> left,
                                                       std::vector<bool>& claimed) {
  std::vector<const PresentDevice*> still;
  for (const PresentDevice* device : left) {
    const std::string& value = device->info.*field;
    std::size_t fits = 0;
    std::size_t at = 0;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      // An empty value matches nothing, or devices that tell no port or serial number would be
      // taken for one another.
      if (!claimed[r] && !value.empty() && rows_[r].device.info.*field == value) {
        ++fits;
        at = r;
      }
    }
    const auto same = std::count_if(
        left.begin(), left.end(), [&](const PresentDevice* d) { return d->info.*field == value; });
    if (fits == 1 && same == 1) {
      Claim(at, *device, claimed);
    } else {
      still.push_back(device);
    }
  }
  return still;
}

std::vector<const PresentDevice*> DeviceTable::ClaimRows(const std::vector<PresentDevice>& present,
                                                         std::vector<bool>& claimed) {
  // These pointers lead into `present`, which must stay unchanged for as long as they are used.
  std::vector<const PresentDevice*> unclaimed;
  // The same path first, then the same USB port, then the one serial number of a device gone.
  for (const PresentDevice& device : present) {
    const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const DeviceRow& row) {
      return row.device.info.path == device.info.path;
    });
    if (it != rows_.end()) {
      Claim(static_cast<std::size_t>(it - rows_.begin()), device, claimed);
    } else {
      unclaimed.push_back(&device);
    }
  }
  // Each step gets only the devices the one before left over and skips claimed rows, so a weaker
  // match cannot take a row from a stronger one.
  unclaimed = ClaimBy(&HidDeviceInfo::port, std::move(unclaimed), claimed);
  return ClaimBy(&HidDeviceInfo::serial, std::move(unclaimed), claimed);
}

void DeviceTable::DropGone(const std::vector<bool>& claimed) {
  // Rows whose device is gone: kept while their job runs, and after it failed until the next
  // jobs start, so that what went wrong stays in view; removed otherwise.
  for (std::size_t r = rows_.size(); r-- > 0;) {
    // Going from the last row to the first keeps `claimed` in step with rows_, as an erase shifts
    // only rows already handled.
    if (claimed[r]) continue;
    if (rows_[r].running || rows_[r].state == DeviceState::kFailed) {
      rows_[r].present = false;
      continue;
    }
    // Qt needs the removal announced before the rows change and closed after it. Both bounds are
    // inclusive, so the same index twice means one row.
    beginRemoveRows({}, static_cast<int>(r), static_cast<int>(r));
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(r));
    endRemoveRows();
  }
}

std::vector<int> DeviceTable::Follow(const std::vector<PresentDevice>& present) {
  // One flag per row as the table stands now; rows may be added only after DropGone has read the
  // flags.
  std::vector<bool> claimed(rows_.size(), false);
  const std::vector<const PresentDevice*> unclaimed = ClaimRows(present, claimed);
  DropGone(claimed);
  const bool jobs_running =
      std::any_of(rows_.begin(), rows_.end(), [](const DeviceRow& row) { return row.running; });
  std::vector<int> added;
  for (const PresentDevice* device : unclaimed) {
    // A loader that appears while jobs run is most likely one of theirs, restarted.
    if (jobs_running && device->mode == DiscoveryResult::FoundLoader) continue;
    beginInsertRows({}, rowCount(), rowCount());
    DeviceRow row;
    row.id = next_id_++;
    row.device = *device;
    rows_.push_back(std::move(row));
    endInsertRows();
    // Ids are returned, not positions, because positions shift when rows are removed.
    added.push_back(rows_.back().id);
  }
  // Stored before the naming below, which sets each device against the whole listing. Every
  // present row is named anew, as an arrival or departure can change what tells the others apart;
  // absent rows keep their last name.
  present_ = present;
  for (DeviceRow& row : rows_) {
    if (row.present) row.name = FromUtf8(ShortName(row.device, present_));
  }
  // An empty table has no valid corner cells to name in the signal.
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
  return added;
}

// Emits no signal itself; the caller has to pass the row's id to Changed for the views to show the
// end.
DeviceRow* DeviceTable::Apply(const JobReport& end) {
  // Looked up before `running` is cleared, since OfJob finds a job by its starting path only among
  // running rows.
  DeviceRow* row = OfJob(end.job_path);
  if (row == nullptr) return nullptr;
  row->running = false;
  // Where the job left it (its loader, usually): the next listing finds the row there.
  if (!row->present && !end.left_path.empty()) row->device.info.path = end.left_path;
  // Cleared for every ending, because ShowDone does not always set it and an earlier failure's
  // detail would otherwise remain.
  row->result_detail.clear();
  row->ended_on = end.told;
  if (end.Done()) {
    row->incomplete = false;
    ShowDone(*row, end);
  } else {
    // The mark is only ever set here: a later job that fails without changing anything leaves it,
    // and only an end that counts as done clears it.
    if (end.changed) row->incomplete = true;
    ShowNotDone(*row, end);
  }
  row->result_time = QDateTime::currentDateTime();
  return row;
}

void DeviceTable::ShowNotDone(DeviceRow& row, const JobReport& end) {
  // Every ending here but a stop counts as failed, which also makes DropGone keep the row once its
  // device is gone.
  row.state = end.ending == JobEnding::kStopped ? DeviceState::kStopped : DeviceState::kFailed;
  // What the device and the system told, in their own words, is for the tooltip.
  row.result_detail = !row.last_message.isEmpty() ? row.last_message : row.last_text;
  ShowEnding(row, end);
}

void DeviceTable::ShowDone(DeviceRow& row, const JobReport& end) {
  row.state = end.ending == JobEnding::kSkipped ? DeviceState::kUpToDate : DeviceState::kDone;
  // Only a verify job keeps its last text as detail; after other tasks the detail stays empty, as
  // Apply left it.
  if (end.task == StationTask::kVerify) row.result_detail = row.last_text;
  ShowEnding(row, end);
}

void DeviceTable::ShowEnding(DeviceRow& row, const JobReport& end) {
  const TranslatableText plain = EndingWords(end);
  // Stored already translated, so a later change of language does not alter a result on show.
  row.result = QCoreApplication::translate(plain.context, plain.text);
}

DeviceRow* DeviceTable::Find(int id) {
  const auto it =
      std::find_if(rows_.begin(), rows_.end(), [&](const DeviceRow& row) { return row.id == id; });
  return it == rows_.end() ? nullptr : &*it;
}

// Running jobs are searched first, by the path they started on. If a job began on path A, its
// device came back on B and another device now sits on A, then A still names the job's row. Only
// when no running job matches does the device's current path decide.
DeviceRow* DeviceTable::OfJob(const std::string& path) {
  for (DeviceRow& row : rows_) {
    if (row.running && row.job_path == path) return &row;
  }
  for (DeviceRow& row : rows_) {
    if (row.device.info.path == path) return &row;
  }
  return nullptr;
}

// The new row is present but not running; the caller must set `running` and `job_path` for later
// job events to find it by its starting path. Its name is worked out against the last listing and
// renewed by the next Follow that finds the device.
DeviceRow& DeviceTable::Adopt(const PresentDevice& device) {
  if (DeviceRow* row = OfJob(device.info.path)) return *row;
  beginInsertRows({}, rowCount(), rowCount());
  DeviceRow row;
  row.id = next_id_++;
  row.device = device;
  row.name = FromUtf8(ShortName(device, present_));
  rows_.push_back(std::move(row));
  endInsertRows();
  return rows_.back();
}

int DeviceTable::RowIndex(int id) const {
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    if (rows_[r].id == id) return static_cast<int>(r);
  }
  return -1;
}

void DeviceTable::Changed(int id) {
  const int r = RowIndex(id);
  // An id whose row has been removed is passed over silently.
  if (r >= 0) emit dataChanged(index(r, 0), index(r, kColumns - 1));
}

void DeviceTable::DropAbsent() {
  for (std::size_t r = rows_.size(); r-- > 0;) {
    // An absent row with a job under way stays, since its device may yet come back to it.
    if (rows_[r].present || rows_[r].running) continue;
    beginRemoveRows({}, static_cast<int>(r), static_cast<int>(r));
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(r));
    endRemoveRows();
  }
}

void DeviceTable::Tick() {
  for (const DeviceRow& row : rows_) {
    if (row.running) Changed(row.id);
  }
}

}  // namespace quorvane
