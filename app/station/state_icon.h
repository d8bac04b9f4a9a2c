// The icons of a device's state in the station's table, told by their shapes.
#pragma once

#include <QIcon>

#include "app/station/device_table.h"

namespace quorvane {

// The icon of a device's state. Each state has its own shape (an open ring, an arrow, a tick,
// a cross, an equals sign), so that the icon tells it without its colour.
QIcon StateIcon(DeviceState state);

}  // namespace quorvane
