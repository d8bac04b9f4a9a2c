// The station's jobs: load, verify, read and erase on the devices chosen, the armed mode, and
// stopping them.
#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QSaveFile>
#include <algorithm>

#include "app/station/station_run.h"
#include "app/station/station_window.h"
#include "workflows/jobs.h"
#include "workflows/plain_words.h"

namespace quorvane {

StationWindow::~StationWindow() {
  // The widgets go after the window's own members: what they signal on their way out (a line
  // edit losing the focus) must not reach the window any more.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  table_.disconnect(this);
  watch_.reset();
  // The jobs stop at their next frame boundary; what they still tell is dropped with the window.
  if (run_) {
    run_->station->stop().requested = true;
    if (run_->thread.joinable()) run_->thread.join();
  }
  if (armed_) {
    armed_->station.stop().requested = true;
    if (armed_->thread.joinable()) armed_->thread.join();
  }
}

bool StationWindow::Busy() const {
  return run_ != nullptr || armed_ != nullptr;
}

std::vector<const DeviceRow*> StationWindow::Targets(bool all_if_none) {
  std::vector<const DeviceRow*> rows;
  const auto usable = [](const DeviceRow& row) { return row.present && !row.running; };
  for (const QModelIndex& index : view_->selectionModel()->selectedRows()) {
    const DeviceRow& row = table_.rows()[static_cast<std::size_t>(index.row())];
    if (usable(row)) rows.push_back(&row);
  }
  if (rows.empty() && all_if_none && !view_->selectionModel()->hasSelection()) {
    for (const DeviceRow& row : table_.rows()) {
      if (usable(row)) rows.push_back(&row);
    }
  }
  return rows;
}

std::optional<PreparedList> StationWindow::FreshList() {
  // The file may have changed since it was picked: every run reads it afresh, once.
  CheckList();
  if (!list_ || !list_->list) {
    Tell(tr("The list is refused: %1").arg(summary_->text()), detail_->text());
    return std::nullopt;
  }
  return list_->list;
}

bool StationWindow::MayEmptyDevices(const LookupImage& image) {
  return BarcodeCount(image) != 0 ||
         Ask(tr("This list holds no barcodes: loading it empties the devices. Go on?"));
}

void StationWindow::OnLoad() {
  const auto rows = Targets(true);
  if (rows.empty()) return;
  const auto list = FreshList();
  if (list && MayEmptyDevices(*list->image)) {
    StartRun(StationTask::kLoad, rows, list->image, list->sha256);
  }
}

void StationWindow::OnVerify() {
  const auto rows = Targets(true);
  if (rows.empty()) return;
  if (const auto list = FreshList())
    StartRun(StationTask::kVerify, rows, list->image, list->sha256);
}

void StationWindow::OnReadToFile() {
  const auto rows = Targets(false);
  if (rows.size() != 1) return;
  const QString suggested = rows.front()->name + QStringLiteral("-flash.bin");
  const auto name =
      FileName(true, tr("Save the device's data"), tr("Flash dumps (*.bin);;All files (*)"),
               QString(suggested).replace(QLatin1Char('/'), QLatin1Char('_')));
  if (!name) return;
  StartRun(StationTask::kRead, rows, nullptr, {}, *name);
}

void StationWindow::OnErase() {
  const auto rows = Targets(false);
  if (rows.empty()) return;
  QStringList names;
  for (const DeviceRow* row : rows) names << row->name;
  if (!Ask(tr("Erase the list stored in %1? The device will hold no list until one is loaded "
              "again.")
               .arg(names.join(QStringLiteral(", "))))) {
    return;
  }
  StartRun(StationTask::kErase, rows, nullptr);
}

void StationWindow::StartRun(StationTask task, const std::vector<const DeviceRow*>& rows,
                             std::shared_ptr<const LookupImage> image,
                             const std::string& list_sha256, const QString& save_to) {
  std::vector<std::string> paths;
  for (const DeviceRow* row : rows) paths.push_back(row->device.info.path);
  // Exactly the devices chosen, by their paths as listed now: one gone meanwhile is refused
  // before any is touched.
  auto station = std::make_unique<Station>(backend_, settings_);
  const StationChoice choice = ChooseStationDevices(station->roster(), paths, false);
  if (choice.refusal != StationChoice::Refusal::kNone) {
    Tell(tr("%1 is no longer there: nothing was started. Choose the devices again.")
             .arg(QString::fromStdString(choice.name)));
    return;
  }
  table_.DropAbsent();
  auto run = std::make_unique<Run>(to_, list_sha256);
  run->task = task;
  run->image = std::move(image);
  run->save_to = save_to;
  station->SetUp(
      choice, {require13_->isChecked(), task == StationTask::kLoad && skip_same_->isChecked(), {}});
  run->station = std::move(station);
  for (const PresentDevice& device : choice.chosen) {
    run->observer.AddJob(device.info.path, ListPath());
    JobStarted(device, task);
  }
  run_ = std::move(run);
  run_->thread = std::jthread([this, run = run_.get()] {
    // Each job's end reaches its row as it happens (RunToWindow); the counts once all have.
    const std::vector<JobReport> reports =
        run->station->Run(run->task, run->image.get(), run->observer, pause_);
    to_.Post([tally = TallyOf(reports)](StationEvents& e) { e.RunEnded(tally); });
  });
  UpdateActions();
}

void StationWindow::RunEnded(const StationTally& tally) {
  if (!run_) return;
  if (run_->thread.joinable()) run_->thread.join();
  const QString summary =
      run_->task == StationTask::kLoad
          ? tr("Devices: %1. Done: %2. Failed: %3. Already holding the list: %4.")
                .arg(tally.devices)
                .arg(tally.done)
                .arg(tally.failed)
                .arg(tally.skipped)
          : tr("Devices: %1. Done: %2. Failed: %3.")
                .arg(tally.devices)
                .arg(tally.done)
                .arg(tally.failed);
  Note(summary);
  run_.reset();
  CloseStopQuestion();
  UpdateActions();
  // The keyboard goes back to where the next job starts.
  if (QWidget* focus = focusWidget(); focus == nullptr || !focus->isEnabled()) load_->setFocus();
  if (close_when_idle_) close();
}

void StationWindow::ShowNotDone(DeviceRow& row, const JobReport& end) {
  const QString cause = !row.last_message.isEmpty() ? row.last_message : row.last_text;
  row.state = DeviceState::kFailed;
  if (end.ending == JobEnding::kDifferent) {
    row.result = tr("Holds another list");
    row.result_detail = cause;
    return;
  }
  // A failure in plain words where the device's text is terse; that text in the tooltip.
  const QString what = end.ending == JobEnding::kStopped ? tr("Stopped: %1") : tr("Failed: %1");
  row.result = what.arg(cause);
  if (const char* plain = PlainWords(row.last_told)) {
    row.result = what.arg(QCoreApplication::translate("PlainWords", plain));
    row.result_detail = cause;
  }
}

void StationWindow::ShowDone(DeviceRow& row, const JobReport& end) {
  row.state = DeviceState::kDone;
  switch (end.task) {
    case StationTask::kLoad:
      if (end.ending == JobEnding::kSkipped) {
        row.state = DeviceState::kUpToDate;
        row.result = tr("Already held this list");
      } else {
        row.result = tr("Loaded");
      }
      break;
    case StationTask::kVerify:
      row.result = tr("Holds this list");
      break;
    case StationTask::kErase:
      row.result = tr("Erased");
      break;
    case StationTask::kRead:
      SaveRead(row, *end.read);
      break;
  }
}

void StationWindow::SaveRead(DeviceRow& row, const RegionReadOutcome& read) {
  const QString to = run_ ? run_->save_to : QString();
  QSaveFile file(to);
  const std::vector<std::uint8_t> dump = FlashDumpOf(read);
  const auto size = static_cast<qint64>(dump.size());
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(reinterpret_cast<const char*>(dump.data()), size) != size || !file.commit()) {
    row.state = DeviceState::kFailed;
    row.result = tr("Read, but not saved to %1: %2").arg(to, file.errorString());
  } else {
    row.result = tr("Read and saved to %1").arg(to);
  }
}

void StationWindow::JobEnded(const JobReport& end) {
  DeviceRow* row = table_.OfJob(end.job_path);
  if (row == nullptr) return;
  row->running = false;
  // Where the job left it (its loader, usually): the next listing finds the row there.
  if (!row->present && !end.left_path.empty()) row->device.info.path = end.left_path;
  row->result_detail.clear();
  if (end.Done()) {
    row->incomplete = false;
    ShowDone(*row, end);
  } else {
    if (end.changed) row->incomplete = true;
    ShowNotDone(*row, end);
  }
  row->result_time = QDateTime::currentDateTime();
  Note(tr("%1: %2").arg(row->name, row->result), row->id);
  table_.Changed(row->id);
  UpdateActions();
}

void StationWindow::Arrived(const PresentDevice& device, Arrival arrival) {
  const DeviceRow* row = table_.OfJob(device.info.path);
  const QString name =
      row != nullptr ? row->name : QString::fromStdString(ShortName(device, table_.present()));
  const int id = row != nullptr ? row->id : 0;
  switch (arrival) {
    case Arrival::kCameBack:
      Note(tr("%1 is back from its loader. It is loaded again only once it is unplugged and "
              "plugged in again.")
               .arg(name),
           id);
      break;
    case Arrival::kNotAllowed:
    case Arrival::kLoading:
    case Arrival::kRearmed:            // Auto-load takes no new list
    case Arrival::kWaiting:            // Auto-load sets no count
    case Arrival::kWaitingForRestart:  // its row is there; its job starts once the restart ends
    case Arrival::kBusyElsewhere:      // its job starts once the other program lets go
      break;
  }
}

void StationWindow::OnAutoLoad() {
  if (Busy()) return;
  auto list = FreshList();
  if (!list || !MayEmptyDevices(*list->image)) return;
  // The summary inside the banner's parentheses, without its own full stop.
  QString headline = summary_->text();
  while (headline.endsWith(QLatin1Char('.')) || headline.endsWith(QChar(0x3002))) headline.chop(1);
  table_.DropAbsent();
  armed_ = std::make_unique<Armed>(backend_, settings_, to_, std::move(*list));
  banner_text_->setText(
      tr("Auto-load is on: every barcode device plugged in gets %1 (%2). A device that already "
         "holds it is left as it is.")
          .arg(list_path_->currentText(), headline));
  banner_->show();
  Note(banner_text_->text());
  armed_->thread = std::jthread([this, armed = armed_.get()] {
    const ArmedEnd end =
        RunArmed(armed->station, armed->list.image, armed->options, armed->observer, pause_);
    to_.Post([end](StationEvents& e) { e.ArmedEnded(end); });
  });
  UpdateActions();
  disarm_->setFocus();
}

void StationWindow::ArmedEnded(ArmedEnd) {
  if (!armed_) return;
  if (armed_->thread.joinable()) armed_->thread.join();
  armed_.reset();
  banner_->hide();
  Note(tr("Auto-load is off."));
  CloseStopQuestion();
  UpdateActions();
  auto_load_->setFocus();
  if (close_when_idle_) close();
}

bool StationWindow::MayStop() {
  const bool changed = (run_ && run_->station->AnyChangedDevice()) ||
                       (armed_ && armed_->observer.AnyChangedDevice());
  if (!changed) return true;
  return AskToStop(
      tr("A job has begun to erase or write its device. Stopped now, that device holds no "
         "complete list until it is loaded again. Stop anyway?"));
}

void StationWindow::RequestStop() {
  if (run_) run_->station->stop().requested = true;
  if (armed_) armed_->station.stop().requested = true;
  Note(tr("Stopping: each job ends at its next step."));
  UpdateActions();
}

void StationWindow::OnStop() {
  if (!Busy() || !MayStop() || !Busy()) return;
  RequestStop();
}

void StationWindow::closeEvent(QCloseEvent* event) {
  if (!Busy()) {
    event->accept();
    return;
  }
  event->ignore();
  if (close_when_idle_ || !MayStop() || !Busy()) {
    if (!Busy()) event->accept();
    return;
  }
  close_when_idle_ = true;
  RequestStop();
  Note(tr("The window closes once the jobs under way have stopped."));
}

void StationWindow::UpdateActions() {
  const bool busy = Busy();
  const bool list_ok = list_ && list_->list;
  const int selected = static_cast<int>(view_->selectionModel()->selectedRows().size());
  const bool any = !Targets(true).empty();
  if (selected > 0) {
    load_->setText(tr("Lo&ad selected (%1)").arg(selected));
    verify_->setText(tr("&Verify selected (%1)").arg(selected));
  } else {
    load_->setText(tr("Lo&ad all"));
    verify_->setText(tr("&Verify all"));
  }
  load_->setEnabled(!busy && list_ok && any);
  verify_->setEnabled(!busy && list_ok && any);
  read_->setEnabled(!busy && Targets(false).size() == 1);
  erase_->setEnabled(!busy && !Targets(false).empty());
  skip_same_->setEnabled(!busy);
  auto_load_->setEnabled(!busy && list_ok);
  const bool stopping = (run_ && run_->station->stop().requested.load()) ||
                        (armed_ && armed_->station.stop().requested.load());
  stop_->setEnabled(busy && !stopping);
  disarm_->setEnabled(armed_ != nullptr && !stopping);
  list_path_->setEnabled(!busy);
  open_->setEnabled(!busy);
  require13_->setEnabled(!busy);
}

}  // namespace quorvane
