// Dialog units: the classic dialog's template measures, turned into pixels for its font.
#pragma once

#include <QFont>
#include <QRect>

namespace quorvane {

// Dialog units of a font, as the platform computes them for dialog templates: a horizontal
// unit is a quarter of the font's average character width, a vertical one an eighth of its
// height.
struct DialogUnits {
  int base_x = 0;
  int base_y = 0;
  QRect ToPixels(int x, int y, int width, int height) const;
};

DialogUnits DialogUnitsFor(const QFont& font);

// The dialog's font: 9-point Arial, or the metric-compatible font that stands in for it.
QFont DialogFont();

}  // namespace quorvane
