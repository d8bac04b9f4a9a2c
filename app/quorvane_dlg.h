// The classic dialog: the one window of a single-device load, laid out as its template
// says, and the operator its jobs tell.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/dialog_units.h"
#include "app/lamp_button.h"
#include "app/log_entry.h"
#include "app/window_operator.h"
#include "workflows/app_state.h"
#include "workflows/job_report.h"
#include "workflows/loader_entry.h"

namespace quorvane {

// The one window: the list's path and its Open button, "Load file", the hidden "Delete
// Data", the 13-digit check box, the event log, the percentage label and the status lamp.
class CQuorvaneDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CQuorvaneDlg(AppState& state, QWidget* parent = nullptr);
  ~CQuorvaneDlg() override;

  // What the jobs tell the operator, on the window's thread.
  void OnShowMessage(std::string_view text);
  void OnAppendLog(std::string_view text);
  void OnSetLamp(Lamp lamp);
  void SetProgressText(std::string_view text);
  std::string FilePathText() const;
  void EnableCommand(Command command);

  // True while a job started from this window runs.
  bool JobRunning() const;

  // Takes `path` as the list's path, as Open does: from the command line, or a file dropped on
  // the window. Ignored while a job runs, which reads the path itself.
  void TakeListPath(const QString& path);
  // What a drop on the window does with what it carries: one local file is taken as the list's
  // path (true); anything else is refused.
  bool TakeDropped(const QMimeData* dropped);

  // Escape in the window, or the window closing: true when the program may end now. It may,
  // unless a job that has erased or written the device's flash is running: then the operator
  // is asked once, and when they agree the job is asked to stop at its next frame boundary and
  // the program ends as soon as the job has ended its own way.
  bool EndRequested();

  // Seams for tests, standing in for what an operator does in a modal dialog and for the
  // window's clock and threads.
  using MessageBoxSeen = std::function<void(const QString& caption, const QString& text)>;
  using ThreadStarter = std::function<std::jthread(std::function<void(std::stop_token)>)>;
  // Message boxes are handed to `seen` instead of being shown; their one answer is OK.
  void AnswerMessageBoxes(MessageBoxSeen seen);
  // What the next Open's file dialog returns: a file name, or nothing as when it is cancelled.
  // Later ones show the real dialog again.
  void SetNextFileName(std::optional<QString> name);
  void SetClock(std::function<LocalTime()> clock);
  void SetThreadStarter(ThreadStarter starter);
  // Yes/no questions are handed to `answer` instead of being asked.
  using QuestionAnswer = std::function<bool(const QString& text)>;
  void AnswerQuestions(QuestionAnswer answer);
  // What ends the program once a stopped job has ended (the process, unless a test says so).
  void SetProgramEnd(std::function<void()> end);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool AskToStop();
  void BuildControls(QWidget& page, const DialogUnits& units);
  void PlacePage(QWidget& page, QSize size);
  void ConnectControls();
  void OnOpenClicked();
  void OnLoadFileClicked();
  void OnDeleteDataClicked();
  void OnClearLogsClicked();
  void OnCheck13DigitsClicked();
  void StartJob(StationTask task);
  void EndJob(bool window_closing);

  AppState& m_state;
  WindowOperator m_operator;
  QLineEdit* m_filePath = nullptr;
  QPushButton* m_open = nullptr;
  QPushButton* m_loadFile = nullptr;
  QPlainTextEdit* m_log = nullptr;
  QLabel* m_progressText = nullptr;
  QPushButton* m_clearLogs = nullptr;
  CLampButton* m_lamp = nullptr;
  QPushButton* m_deleteData = nullptr;
  QCheckBox* m_check13Digits = nullptr;
  // The job's thread, owned by the window: joined before the next job starts and when the
  // window goes away.
  std::jthread m_worker;

  MessageBoxSeen m_messageBoxSeen;
  QuestionAnswer m_questionAnswer;
  std::function<void()> m_programEnd;
  bool m_endWhenJobEnds = false;  // the operator chose to stop the job and end the program
  std::optional<std::optional<QString>> m_nextFileName;
  std::function<LocalTime()> m_clock = NowLocal;
  ThreadStarter m_startThread = [](std::function<void(std::stop_token)> body) {
    return std::jthread(std::move(body));
  };
};

// The caption of message boxes: the executable's name without folder and extension.
QString ApplicationName();

}  // namespace quorvane
