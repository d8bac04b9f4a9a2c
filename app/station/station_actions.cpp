// The station's jobs: load, verify, read and erase on the devices chosen, the armed mode, and
// stopping them.
#include <QCloseEvent>
#include <QItemSelectionModel>
#include <QSaveFile>
#include <algorithm>

#include "app/station/station_window.h"
#include "workflows/jobs.h"
#include "workflows/plain_words.h"

namespace quorvane {

StationWindow::~StationWindow() {
  // The widgets go after the window's own members: what they signal on their way out (a line
  // edit losing the focus) must not reach the window any more.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  table_.disconnect(this);
  // The watch's callback posts through to_, so the watch ends while the window still stands.
  watch_.reset();
  // The jobs stop at their next frame boundary; what they still tell is dropped with the window.
  control_.StopAndWait();
}

// The state turns idle once RunEnded or ArmedEnded has let the finished jobs go, so the time
// between a stop request and that end counts as busy too.
bool StationWindow::Busy() const {
  return control_.state() != StationControl::State::kIdle;
}

// Gives the selected rows that are present and have no job running. With nothing selected,
// all_if_none widens the choice to every such row.
std::vector<const DeviceRow*> StationWindow::Targets(bool all_if_none) {
  std::vector<const DeviceRow*> rows;
  const auto usable = [](const DeviceRow& row) { return row.present && !row.running; };
  for (const QModelIndex& index : view_->selectionModel()->selectedRows()) {
    // view_ shows table_ with no proxy between them, so a row of the view is an index into rows()
    // as it stands.
    const DeviceRow& row = table_.rows()[static_cast<std::size_t>(index.row())];
    if (usable(row)) rows.push_back(&row);
  }
  // hasSelection is asked as well as rows.empty: when the one device selected is unplugged, the
  // result stays empty and the job does not spread to devices nobody chose.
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
  // list_ is empty when no path is given, list_->list when the list was refused. summary_ holds
  // the reason in both cases, and callers need only stop on an empty result.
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
  // The targets come first: without a device to load, the list is not read and no box appears.
  const auto rows = Targets(true);
  if (rows.empty()) return;
  const auto list = FreshList();
  if (list && MayEmptyDevices(*list->image)) {
    StartRun(StationTask::kLoad, rows, list->image, list->sha256);
  }
}

// OnLoad's question about a list without barcodes is left out: it warns of emptying a device,
// which a comparison does not do.
void StationWindow::OnVerify() {
  const auto rows = Targets(true);
  if (rows.empty()) return;
  if (const auto list = FreshList())
    StartRun(StationTask::kVerify, rows, list->image, list->sha256);
}

void StationWindow::OnReadToFile() {
  const auto rows = Targets(false);
  // One file name is asked for, so exactly one device must be chosen; an empty selection is not
  // taken as all.
  if (rows.size() != 1) return;
  const QString suggested = rows.front()->name + QStringLiteral("-flash.bin");
  // A slash in the device's name would read as a folder: for a/b the suggestion is a_b-flash.bin.
  const auto name =
      FileName(true, tr("Save the device's data"), tr("Flash dumps (*.bin);;All files (*)"),
               QString(suggested).replace(QLatin1Char('/'), QLatin1Char('_')));
  if (!name) return;
  StartRun(StationTask::kRead, rows, nullptr, {}, *name);
}

void StationWindow::OnErase() {
  // An empty selection must not mean every device here, so nothing selected erases nothing.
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
  StationControl::RunRequest request;
  request.task = task;
  for (const DeviceRow* row : rows) request.paths.push_back(row->device.info.path);
  request.image = std::move(image);
  request.list_sha256 = list_sha256;
  request.list_path = ListPath();
  // The skip box counts for a load alone: ticked during a verify, it is passed on as false.
  request.options = {
      require13_->isChecked(), task == StationTask::kLoad && skip_same_->isChecked(), {}};
  const auto chosen = control_.StartRun(request);
  // One missing device refuses the whole run, before run_task_, save_to_ or the table have
  // changed.
  if (!chosen) {
    Tell(tr("%1 is no longer there: nothing was started. Choose the devices again.")
             .arg(QString::fromStdString(chosen.error().name)));
    return;
  }
  // Kept for the ends that come later: RunEnded words its summary by the task, and SaveRead writes
  // to save_to_.
  run_task_ = task;
  save_to_ = save_to;
  table_.DropAbsent();
  for (const PresentDevice& device : chosen.value()) JobStarted(device, task);
  UpdateActions();
}

void StationWindow::RunEnded(const StationTally& tally) {
  // control_ must let the run go first: CloseStopQuestion, UpdateActions and closeEvent ask Busy,
  // which stays true until then.
  control_.RunEnded();
  QString summary = run_task_ == StationTask::kLoad
                        ? tr("Devices: %1. Done: %2. Failed: %3. Already holding the list: %4.")
                              .arg(tally.devices)
                              .arg(tally.done)
                              .arg(tally.failed)
                              .arg(tally.skipped)
                        : tr("Devices: %1. Done: %2. Failed: %3.")
                              .arg(tally.devices)
                              .arg(tally.done)
                              .arg(tally.failed);
  if (tally.stopped > 0) summary = tr("%1 Stopped: %2.").arg(summary).arg(tally.stopped);
  Note(summary);
  CloseStopQuestion();
  UpdateActions();
  // The keyboard goes back to where the next job starts.
  if (QWidget* focus = focusWidget(); focus == nullptr || !focus->isEnabled()) load_->setFocus();
  // Takes up a close that closeEvent put off; the window is idle now and accepts it.
  if (close_when_idle_) close();
}

void StationWindow::SaveRead(DeviceRow& row, const RegionReadOutcome& read) {
  const QString& to = save_to_;
  // QSaveFile puts the data in place of the target at commit, so a save that fails leaves an
  // earlier file as it was.
  QSaveFile file(to);
  const std::vector<std::uint8_t> dump = FlashDumpOf(read);
  const auto size = static_cast<qint64>(dump.size());
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(reinterpret_cast<const char*>(dump.data()), size) != size || !file.commit()) {
    // The read itself went well, but without its file the row must not show as done.
    row.state = DeviceState::kFailed;
    row.result = tr("Read, but not saved to %1: %2").arg(to, file.errorString());
  } else {
    row.result = tr("Read and saved to %1").arg(to);
  }
}

void StationWindow::JobEnded(const JobReport& end) {
  DeviceRow* row = table_.Apply(end);
  if (row == nullptr) return;
  // Saved before the note is written, since SaveRead replaces the row->result that the note
  // quotes.
  if (end.task == StationTask::kRead && end.Done()) SaveRead(*row, *end.read);
  Note(tr("%1: %2").arg(row->name, row->result), row->id);
  table_.Changed(row->id);
  UpdateActions();
}

void StationWindow::Arrived(const PresentDevice& device, Arrival arrival) {
  const DeviceRow* row = table_.OfJob(device.info.path);
  // A device without a row is named by ShortName and logged under row 0, which every log filter
  // shows.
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
  banner_text_->setText(
      tr("Auto-load is on: every barcode device plugged in gets %1 (%2). A device that already "
         "holds it is left as it is.")
          .arg(list_path_->currentText(), headline));
  banner_->show();
  Note(banner_text_->text());
  // The list is moved into control_ here, so nothing after this line may read it.
  control_.Arm(std::move(*list));
  UpdateActions();
  disarm_->setFocus();
}

void StationWindow::ArmedEnded(ArmedEnd) {
  control_.ArmedEnded();
  banner_->hide();
  Note(tr("Auto-load is off."));
  CloseStopQuestion();
  UpdateActions();
  auto_load_->setFocus();
  if (close_when_idle_) close();
}

QString StationWindow::WorkingNames() const {
  QStringList names;
  for (const DeviceRow& row : table_.rows()) {
    if (row.running) names << row.name;
  }
  return names.join(tr(", "));
}

bool StationWindow::MayStop() {
  // While no job has begun to change its device, a stop leaves none half written, so it goes ahead
  // unasked.
  if (!control_.AnyChangedDevice()) return true;
  QString question =
      tr("Stop the jobs on %1? A job has begun to erase or write its device: stopped now, that "
         "device holds no complete list until it is loaded again.")
          .arg(WorkingNames());
  if (control_.state() == StationControl::State::kArmed) {
    question += QLatin1Char(' ') + tr("Auto-load ends with them.");
  }
  return AskToStop(question);
}

void StationWindow::RequestStop() {
  // State and names are read before Stop: afterwards the state is kStopping, and the note could no
  // longer tell that Auto-load was on.
  const bool armed = control_.state() == StationControl::State::kArmed;
  const QString names = WorkingNames();
  control_.Stop();
  QString note = tr("Stopping the jobs on %1: each ends at its next step.").arg(names);
  if (names.isEmpty()) {
    note = armed ? tr("Stopping: Auto-load ends.") : tr("Stopping.");
  } else if (armed) {
    note += QLatin1Char(' ') + tr("Auto-load ends with them.");
  }
  Note(note);
  UpdateActions();
}

void StationWindow::OnStop() {
  // Busy is asked again after the question: the jobs may end while the box is open, and then
  // nothing is left to stop.
  if (!Busy() || !MayStop() || !Busy()) return;
  RequestStop();
}

void StationWindow::closeEvent(QCloseEvent* event) {
  if (!Busy()) {
    event->accept();
    return;
  }
  event->ignore();
  // A repeated close while one is pending asks nothing again. If the jobs ended during the
  // question, the close is accepted at once, whatever the answer.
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
  // Tested through Targets, as the jobs themselves are, so that a command is offered when it would
  // find a device.
  const bool any = !Targets(true).empty();
  if (selected > 0) {
    load_action_->setText(tr("Lo&ad selected (%1)").arg(selected));
    verify_action_->setText(tr("&Verify selected (%1)").arg(selected));
  } else {
    load_action_->setText(tr("Lo&ad all"));
    verify_action_->setText(tr("&Verify all"));
  }
  load_action_->setEnabled(!busy && list_ok && any);
  verify_action_->setEnabled(!busy && list_ok && any);
  read_action_->setEnabled(!busy && Targets(false).size() == 1);
  erase_action_->setEnabled(!busy && !Targets(false).empty());
  skip_same_->setEnabled(!busy);
  auto_load_action_->setEnabled(!busy && list_ok);
  const StationControl::State state = control_.state();
  stop_action_->setEnabled(state == StationControl::State::kRunning ||
                           state == StationControl::State::kArmed);
  disarm_action_->setEnabled(state == StationControl::State::kArmed);
  // Locked while busy, since JobStarted quotes the path in this box as the list in use.
  list_path_->setEnabled(!busy);
  open_->setEnabled(!busy);
  require13_->setEnabled(!busy);
}

}  // namespace quorvane
