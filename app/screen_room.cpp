#include "app/screen_room.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace quorvane {

QSize ScreenRoom(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {1024, 768};
  // Before the window is shown its frame is not known: the title bar and borders of common
  // window managers at the screen's scale take about this much.
  const QStyle* style = window.style();
  const int title = style->pixelMetric(QStyle::PM_TitleBarHeight) + 8;
  const int border = 2 * (style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) + 4);
  const QSize available = screen->availableGeometry().size();
  return {std::max(200, available.width() - border),
          std::max(150, available.height() - title - border)};
}

}  // namespace quorvane
