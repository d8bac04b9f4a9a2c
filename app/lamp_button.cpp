#include "app/lamp_button.h"

#include <QPainter>

// The images are compiled into the library; a static library must register them itself.
static void RegisterImages() {
  Q_INIT_RESOURCE(app);
}

namespace quorvane {

CLampButton::CLampButton(QWidget* parent) : QAbstractButton(parent) {
  RegisterImages();
  setFocusPolicy(Qt::TabFocus);
  SetState(static_cast<int>(Lamp::Success));
}

void CLampButton::SetState(int state) {
  m_state = state;
  const char* image = state == static_cast<int>(Lamp::Failure)   ? ":/lamp_red.png"
                      : state == static_cast<int>(Lamp::Success) ? ":/lamp_green.png"
                                                                 : ":/lamp_yellow.png";
  m_image = QPixmap(QString::fromLatin1(image));
  update();
}

void CLampButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, m_image);
}

}  // namespace quorvane
