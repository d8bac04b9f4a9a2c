/*
 * Draws a device's state as a small picture in code, with no image files. StateIcon asks Draw for
 * one pixmap per size and gathers them into a single icon. Draw works on a 16 by 16 grid that the
 * painter scales to the wanted size, so a shape's coordinates are written once and hold at each
 * size.
 */
#include "app/station/state_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace quorvane {
namespace {

QPixmap Draw(DeviceState state, int size) {
  QPixmap pixmap(size, size);
  // A new pixmap's contents are undefined, so it is cleared before anything is painted.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // For size 24 the factor is 1.5: the ring's 10 units become 15 pixels, and a pen of 2 units
  // becomes 3.
  painter.scale(size / 16.0, size / 16.0);
  QPen pen;
  pen.setWidthF(2.0);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  switch (state) {
    case DeviceState::kReady:  // an open ring
      pen.setColor(QColor(0x60, 0x60, 0x60));
      painter.setPen(pen);
      painter.drawEllipse(QRectF(3, 3, 10, 10));
      break;
    case DeviceState::kWorking: {  // an arrow pointing on
      pen.setColor(QColor(0x1f, 0x5f, 0xbf));
      painter.setPen(pen);
      painter.setBrush(pen.color());
      QPainterPath arrow;
      arrow.moveTo(3, 3);
      arrow.lineTo(13, 8);
      arrow.lineTo(3, 13);
      arrow.closeSubpath();
      painter.drawPath(arrow);
      break;
    }
    case DeviceState::kDone:  // a tick
      pen.setColor(QColor(0x1a, 0x7f, 0x2e));
      pen.setWidthF(2.5);
      painter.setPen(pen);
      painter.drawPolyline(
          std::array{QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}.data(), 3);
      break;
    case DeviceState::kFailed:  // a cross
      pen.setColor(QColor(0xc0, 0x1c, 0x1c));
      pen.setWidthF(2.5);
      painter.setPen(pen);
      painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
      painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
      break;
    case DeviceState::kStopped:  // a square, in amber: stopped as asked, not failed
      pen.setColor(QColor(0xb0, 0x6a, 0x00));
      painter.setPen(pen);
      painter.setBrush(pen.color());
      painter.drawRect(QRectF(4, 4, 8, 8));
      break;
    case DeviceState::kUpToDate:  // an equals sign
      pen.setColor(QColor(0x1a, 0x7f, 0x2e));
      pen.setWidthF(2.5);
      painter.setPen(pen);
      painter.drawLine(QPointF(3, 5.5), QPointF(13, 5.5));
      painter.drawLine(QPointF(3, 10.5), QPointF(13, 10.5));
      break;
  }
  return pixmap;
}

}  // namespace

QIcon StateIcon(DeviceState state) {
  QIcon icon;
  // Drawn anew for each size, since scaling one bitmap would blur its lines.
  for (const int size : {16, 24, 32, 48}) icon.addPixmap(Draw(state, size));
  return icon;
}

}  // namespace quorvane
