#pragma once

#include "base/operator.h"

namespace quorvane {

class CQuorvaneDlg;

// The jobs' view of the window. Each call runs on the window's thread while the calling job
// waits for it, as the window's own messages do.
class WindowOperator : public Operator {
 public:
  explicit WindowOperator(CQuorvaneDlg& dialog) : m_dialog(dialog) {}

  void AppendLog(std::string_view text) override;
  void ShowMessage(std::string_view text) override;
  void SetLamp(Lamp lamp) override;
  void SetProgressText(std::string_view text) override;
  std::string ReadPath() override;
  void EnableCommand(Command command) override;

 private:
  template <class Fn>
  void OnWindowThread(Fn&& fn);

  CQuorvaneDlg& m_dialog;
};

}  // namespace quorvane
