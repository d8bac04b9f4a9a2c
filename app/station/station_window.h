// The station window: one window for the people who look after several devices.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/station/device_table.h"
#include "app/station/job_events.h"
#include "app/station/list_summary.h"
#include "app/station/station_control.h"
#include "app/station/station_log.h"
#include "device/hid_backend.h"
#include "workflows/device_watch.h"
#include "workflows/station.h"

namespace quorvane {

// The station: one window for the people who look after several devices. The list and its
// summary at the top, the devices present in a table that follows plugging and unplugging, the
// actions on the selected devices (or on all), the armed mode, and one event log for every
// device, with a filter per device.
class StationWindow : public QMainWindow, private StationEvents {
  Q_OBJECT

 public:
  StationWindow(HidBackend& backend, const StationSettings& settings,
                std::chrono::milliseconds watch_every = std::chrono::milliseconds(500),
                QWidget* parent = nullptr);
  ~StationWindow() override;

  // Takes `path` as the list, checks it and shows its summary: from the command line, Open...,
  // the recent lists, or a file dropped on the window.
  void TakeListPath(const QString& path);
  // One local file dropped on the window is taken as the list (true); anything else is not.
  bool TakeDropped(const QMimeData* dropped);

  // A line of the station's own in the log, such as why its trusted keys cannot be read.
  void TellProblem(const QString& text) { Note(text); }

  // True while jobs run or the station is armed.
  bool Busy() const;
  DeviceTable& devices() { return table_; }
  const StationLog& log() const { return log_; }

  // Seams for tests, standing in for an operator in modal dialogs and for the jobs' waits.
  // Questions are handed to `answer`; message boxes to `seen`, whose one answer is OK; the
  // next file dialog returns `name` (nothing: cancelled).
  void AnswerQuestions(std::function<bool(const QString&)> answer);
  void AnswerMessageBoxes(std::function<void(const QString&)> seen);
  void SetNextFileName(std::optional<QString> name);
  void SetPause(Pause pause);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The window's commands, each once: its text, whether it may run now, what runs it. Its
  // buttons show them (ButtonFor).
  void MakeActions();
  QPushButton* ButtonFor(QAction* action, QWidget* parent, const char* name);
  QWidget* BuildList();
  // Under the list: its summary, or a refusal's plain words with the check's own behind Details.
  void BuildListSummary(QWidget* box, QVBoxLayout* grid);
  QWidget* BuildBanner(QWidget* page);
  QWidget* BuildDevices();
  QLayout* BuildActions(QWidget* box);
  // Where the screen has room for the page, the page; else the page in a scroll area.
  void PlacePage(QWidget* page);
  void SetTabOrder();
  QWidget* BuildLog();
  void Describe(QWidget* widget, const QString& name, const QString& description);

  void OnOpen();
  void CheckList();
  void RememberList(const QString& path);
  void OnLoad();
  void OnVerify();
  void OnReadToFile();
  void OnErase();
  void OnStop();
  void OnAutoLoad();
  // Whether `image` may be loaded: one without a barcode empties the devices, and the operator
  // is asked first (No by default).
  bool MayEmptyDevices(const LookupImage& image);
  void OnSaveLog();
  void OnCopyLog();
  void OnFilter();

  // The rows the actions work on: those selected, or every present one when none is and
  // `all_if_none`.
  std::vector<const DeviceRow*> Targets(bool all_if_none);
  // The list read afresh, once, for a run: none, and the refusal shown, when it is refused.
  std::optional<PreparedList> FreshList();
  // `list_sha256`: the SHA-256 of the list read for a load or verify, for the records.
  void StartRun(StationTask task, const std::vector<const DeviceRow*>& rows,
                std::shared_ptr<const LookupImage> image, const std::string& list_sha256 = {},
                const QString& save_to = {});
  // Asks before stopping jobs that have begun to change a device's memory; true to stop.
  bool MayStop();
  // The short names of the devices whose jobs run now, for the words of a stop.
  QString WorkingNames() const;
  void RequestStop();
  void UpdateActions();

  void Add(LogLine line);
  // Appends the filter's rows `first` to `last` to the log view.
  void ShowNewLines(int first, int last);
  void Note(const QString& text, int row = 0);
  bool Ask(const QString& text);
  // A message box; `detail` follows the text in smaller type (the list's own refusal, say).
  void Tell(const QString& text, const QString& detail = {});
  // Asks whether to stop jobs that change devices; the question closes itself (No) once nothing
  // is left to stop.
  bool AskToStop(const QString& text);
  void CloseStopQuestion();
  std::optional<QString> FileName(bool save, const QString& caption, const QString& filter,
                                  const QString& suggested = {});
  std::string ListPath() const;

  // StationEvents
  void JobStarted(const PresentDevice& device, StationTask task) override;
  void JobText(const std::string& job, const std::string& text, bool message) override;
  void JobLamp(const std::string& job, Lamp lamp) override;
  void JobProgress(const std::string& job, int percent) override;
  void JobEnded(const JobReport& end) override;
  // Saves a read's data where the operator asked, and says so in its row.
  void SaveRead(DeviceRow& row, const RegionReadOutcome& read);
  void Arrived(const PresentDevice& device, Arrival arrival) override;
  void DevicesSeen(const std::vector<PresentDevice>& present, const OpenErrors& errors) override;
  void RunEnded(const StationTally& tally) override;
  void ArmedEnded(ArmedEnd end) override;

  HidBackend& backend_;
  StationSettings settings_;
  ToWindow to_;
  // The jobs: a run or the armed station, in one state.
  StationControl control_;
  StationTask run_task_ = StationTask::kLoad;  // the task of the run under way or last run
  QString save_to_;                            // a read's file
  DeviceTable table_;
  StationLog log_;
  DeviceLogFilter shown_log_{log_};  // what the log view, its copy and its file show
  std::optional<ListCheck> list_;

  QAction* load_action_ = nullptr;
  QAction* verify_action_ = nullptr;
  QAction* read_action_ = nullptr;
  QAction* erase_action_ = nullptr;
  QAction* auto_load_action_ = nullptr;
  QAction* stop_action_ = nullptr;
  QAction* disarm_action_ = nullptr;
  QComboBox* list_path_ = nullptr;
  QPushButton* open_ = nullptr;
  QCheckBox* require13_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* detail_ = nullptr;
  QToolButton* details_ = nullptr;  // shows detail_
  QWidget* banner_ = nullptr;
  QLabel* banner_text_ = nullptr;
  QPushButton* disarm_ = nullptr;
  QTableView* view_ = nullptr;
  QPushButton* load_ = nullptr;
  QPushButton* verify_ = nullptr;
  QPushButton* read_ = nullptr;
  QPushButton* erase_ = nullptr;
  QCheckBox* skip_same_ = nullptr;
  QPushButton* auto_load_ = nullptr;
  QPushButton* stop_ = nullptr;
  QComboBox* filter_ = nullptr;
  QPlainTextEdit* log_view_ = nullptr;
  QPushButton* copy_log_ = nullptr;
  QPushButton* save_log_ = nullptr;

  bool close_when_idle_ = false;
  bool follow_log_ = true;
  QMessageBox* stop_question_ = nullptr;  // while the Stop question is open
  std::function<bool(const QString&)> answer_;
  std::function<void(const QString&)> seen_;
  std::optional<std::optional<QString>> next_file_;
  // Last: it is the first to go, so that no listing arrives at a window half gone.
  std::unique_ptr<DeviceWatch> watch_;
};

}  // namespace quorvane
