/*
 * Takes a font's average letter width and height once, then scales template rectangles with them,
 * rounding each of the four numbers on its own.
 */
#include "app/dialog_units.h"

#include <QFontMetrics>

namespace quorvane {
namespace {

// a * b / c, rounded to the nearest whole number.
int MulDiv(int a, int b, int c) {
  return (a * b + c / 2) / c;
}

}  // namespace

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
  return QRect(MulDiv(x, base_x, 4), MulDiv(y, base_y, 8), MulDiv(width, base_x, 4),
               MulDiv(height, base_y, 8));
}

DialogUnits DialogUnitsFor(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The 52 letters over 26 give twice the average width; adding 1 before halving rounds it: 338
  // pixels give 13, then 7.
  return {(width / 26 + 1) / 2, metrics.height()};
}

QFont DialogFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(9);
  font.setWeight(QFont::Normal);
  return font;
}

}  // namespace quorvane
