// The classic dialog's status lamp: red, green or yellow, as the job last set it.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include "base/operator.h"

namespace quorvane {

// The status lamp: one image, drawn unscaled from the top-left corner, the same whether the
// button is pressed, focused or not. Clicking it does nothing.
class CLampButton : public QAbstractButton {
 public:
  explicit CLampButton(QWidget* parent = nullptr);
  // 1 red, 2 green, anything else yellow.
  void SetState(int state);
  int state() const { return m_state; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_state = static_cast<int>(Lamp::Success);
  QPixmap m_image;
};

}  // namespace quorvane
