// The classic dialog's application: its keys, its one AppState and the window it shows.
#pragma once

#include <QApplication>
#include <functional>
#include <memory>

#include "device/hid_backend.h"
#include "workflows/app_state.h"

namespace quorvane {

class CQuorvaneDlg;

// Keys in the main window: Enter does nothing anywhere in it, Escape ends the program at once
// with exit code 0, also during a job, unless that job has begun to change the device's flash
// (see CQuorvaneDlg::EndRequested). Message boxes and the file dialog are windows of their own
// and keep their keys.
class MainWindowKeys : public QObject {
 public:
  MainWindowKeys(QWidget& window, std::function<void()> end_program)
      : m_window(window), m_endProgram(std::move(end_program)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& m_window;
  std::function<void()> m_endProgram;
};

// Ends the process at once with exit code 0, without waiting for a running job.
[[noreturn]] void EndProgramNow();

// The application: the window kit, the state the jobs share, and the one dialog.
class CQuorvaneApp {
 public:
  CQuorvaneApp(int& argc, char** argv, HidBackend& backend);
  ~CQuorvaneApp();

  // Shows the dialog and runs until it closes. A job still running ends with the process.
  int Run();

  CQuorvaneDlg& dialog() { return *m_dialog; }
  AppState& state() { return m_state; }

 private:
  QApplication m_application;
  AppState m_state;
  std::unique_ptr<CQuorvaneDlg> m_dialog;
  std::unique_ptr<MainWindowKeys> m_keys;
};

}  // namespace quorvane
