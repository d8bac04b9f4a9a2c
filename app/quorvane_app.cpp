#include "app/quorvane_app.h"

#include <QKeyEvent>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/quorvane_dlg.h"
#include "base/os.h"
#include "device/frames.h"
#include "workflows/list_trust.h"

namespace quorvane {

bool MainWindowKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != &m_window) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  if (key == Qt::Key_Escape && event->type() == QEvent::KeyPress) {
    m_endProgram();
    return true;  // handled here alone: the dialog must not close itself over a running job
  }
  return false;
}

void EndProgramNow() {
  // A job may be in the middle of a transfer: the process ends without waiting for it or
  // tearing down what it uses.
  os::EndNow(0);
}

CQuorvaneApp::CQuorvaneApp(int& argc, char** argv, HidBackend& backend)
    : m_application(argc, argv), m_state(backend) {
  m_dialog = std::make_unique<CQuorvaneDlg>(m_state);
  m_dialog->SetProgramEnd(EndProgramNow);
  // "quorvane LIST" opens the window with LIST in the path field.
  const QStringList words = QCoreApplication::arguments();
  if (words.size() == 2 && !words.at(1).startsWith(QLatin1Char('-'))) {
    m_dialog->TakeListPath(words.at(1));
  }
  // Where the machine trusts keys, a list must be signed by one of them.
  const MachineTrust machine = ReadMachineTrust(os::SystemTrustedKeysFolder());
  m_state.trust = machine.trust;
  if (!machine.problem.empty()) m_dialog->OnAppendLog(machine.problem);
  // The bytes a direct device expects in its query.
  if (const char* setting = std::getenv("QUORVANE_QUERY_PATTERN"); setting != nullptr) {
    if (const auto pattern = ParseQueryPattern(setting)) {
      m_state.link.query_pattern = *pattern;
    } else {
      m_dialog->OnAppendLog(
          std::string("QUORVANE_QUERY_PATTERN is not four bytes in hex, such "
                      "as 51,56,44,54: the built-in query pattern is used."));
    }
  }
  m_keys = std::make_unique<MainWindowKeys>(*m_dialog, [this] {
    if (m_dialog->EndRequested()) EndProgramNow();
  });
  m_application.installEventFilter(m_keys.get());
}

CQuorvaneApp::~CQuorvaneApp() {
  m_application.removeEventFilter(m_keys.get());
}

int CQuorvaneApp::Run() {
  m_dialog->show();
  m_dialog->exec();
  // Closed with a job still running: the job ends with the process.
  if (m_dialog->JobRunning()) EndProgramNow();
  return 0;
}

}  // namespace quorvane
