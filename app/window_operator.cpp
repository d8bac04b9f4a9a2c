#include "app/window_operator.h"

#include <QMetaObject>
#include <QThread>
#include <string>

#include "app/quorvane_dlg.h"

namespace quorvane {

template <class Fn>
void WindowOperator::OnWindowThread(Fn&& fn) {
  if (QThread::currentThread() == m_dialog.thread()) {
    fn();
  } else {
    QMetaObject::invokeMethod(&m_dialog, std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
  }
}

void WindowOperator::AppendLog(std::string_view text) {
  OnWindowThread([&] { m_dialog.OnAppendLog(text); });
}

void WindowOperator::ShowMessage(std::string_view text) {
  OnWindowThread([&] { m_dialog.OnShowMessage(text); });
}

void WindowOperator::SetLamp(Lamp lamp) {
  OnWindowThread([&] { m_dialog.OnSetLamp(lamp); });
}

void WindowOperator::SetProgressText(std::string_view text) {
  OnWindowThread([&] { m_dialog.SetProgressText(text); });
}

std::string WindowOperator::ReadPath() {
  std::string path;
  OnWindowThread([&] { path = m_dialog.FilePathText(); });
  return path;
}

void WindowOperator::EnableCommand(Command command) {
  OnWindowThread([&] { m_dialog.EnableCommand(command); });
}

}  // namespace quorvane
