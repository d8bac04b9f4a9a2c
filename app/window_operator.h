// The classic dialog's operator: how its job's texts, lamp and percentage reach the window.
#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "base/operator.h"

namespace quorvane {

class CQuorvaneDlg;

// The jobs' view of the window. Each call runs on the window's thread while the calling job
// waits for it, as the window's own messages do. The hand-over is a mailbox of our own under a
// mutex, so that every access to shared data is ordered by it.
class WindowOperator : public QObject, public Operator {
  Q_OBJECT

 public:
  explicit WindowOperator(CQuorvaneDlg& dialog) : m_dialog(dialog) {}

  void AppendLog(std::string_view text) override;
  void ShowMessage(std::string_view text) override;
  void SetLamp(Lamp lamp) override;
  void SetProgress(int percent) override;
  std::string ReadPath() override;
  void EnableCommand(Command command) override;

  // From now on the calls reach the window no more: it is going away. A call already waiting
  // for the window's thread returns at once without touching it.
  void Detach();

 private:
  Q_INVOKABLE void RunPending();
  void OnWindowThread(const std::function<void()>& call);

  CQuorvaneDlg& m_dialog;
  std::mutex m_mutex;
  std::condition_variable m_done;
  const std::function<void()>* m_pending = nullptr;  // the call a job waits on
  bool m_detached = false;
};

}  // namespace quorvane
