// How much of the screen a top-level window may take: the screen's available area (without the
// task bar) less the frame and title bar the system draws around the window, in the window's own
// (device-independent) pixels. At 200 % on a 1920x1080 screen that is a little under 960x540.
#pragma once

#include <QSize>

class QWidget;

namespace quorvane {

// The room on the screen `window` is on (the primary screen before it is shown).
QSize ScreenRoom(const QWidget& window);

}  // namespace quorvane
