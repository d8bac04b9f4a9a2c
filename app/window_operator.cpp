/*
 * Carries calls from a job's thread over to the window's thread and holds the job until they are
 * done. The Operator methods each wrap one dialog call in a lambda for OnWindowThread, which puts
 * its address in m_pending and queues RunPending on the window's event loop. RunPending runs it,
 * empties the slot and wakes the job.
 */
#include "app/window_operator.h"

#include <QMetaObject>
#include <QThread>
#include <string>

#include "app/quorvane_dlg.h"

namespace quorvane {

void WindowOperator::OnWindowThread(const std::function<void()>& call) {
  // A call already on the window's thread runs directly, since waiting here would block the loop
  // that has to run it.
  if (QThread::currentThread() == thread()) {
    if (!m_detached) call();
    return;
  }
  std::unique_lock lock(m_mutex);
  if (m_detached) return;
  m_pending = &call;
  QMetaObject::invokeMethod(this, "RunPending", Qt::QueuedConnection);
  m_done.wait(lock, [this] { return m_pending == nullptr || m_detached; });
  m_pending = nullptr;
}

void WindowOperator::RunPending() {
  std::unique_lock lock(m_mutex);
  if (m_pending == nullptr || m_detached) return;
  const std::function<void()>* call = m_pending;
  // The job waits until the call is done; the window may run it without holding the lock.
  lock.unlock();
  (*call)();
  lock.lock();
  m_pending = nullptr;
  m_done.notify_all();
}

void WindowOperator::Detach() {
  std::lock_guard lock(m_mutex);
  m_detached = true;
  m_done.notify_all();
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

void WindowOperator::SetProgress(int percent) {
  OnWindowThread([&] { m_dialog.SetProgressText(PercentText(percent)); });
}

std::string WindowOperator::ReadPath() {
  std::string path;
  // The path stays empty when the window is detached before the call runs.
  OnWindowThread([&] { path = m_dialog.FilePathText(); });
  return path;
}

void WindowOperator::EnableCommand(Command command) {
  OnWindowThread([&] { m_dialog.EnableCommand(command); });
}

}  // namespace quorvane
