/*
 * Turns stored log lines into the text that is shown, copied and saved: Text filters the lines in
 * the order they were added and formats those that pass.
 */
#include "app/station/station_log.h"

namespace quorvane {

bool StationLog::Shows(const LogLine& line, int row) {
  return row == 0 || line.row == 0 || line.row == row;
}

QString StationLog::Format(const LogLine& line) {
  const QString time = line.time.toString(QStringLiteral("HH:mm:ss.zzz"));
  switch (line.kind) {
    case LogLine::Kind::kText:
      return QStringLiteral("%1  %2  %3").arg(time, line.name, line.text);
    case LogLine::Kind::kMessage:
      return QStringLiteral("%1  %2  %3").arg(time, line.name, tr("Message: %1").arg(line.text));
    case LogLine::Kind::kPlain:
      // Blanks replace the time and the name, so that the arrow stands two columns past the start
      // of the text above: 09:05:07.120 becomes 12 blanks.
      return QStringLiteral("%1  %2    -> %3")
          .arg(QString(time.size(), QLatin1Char(' ')), QString(line.name.size(), QLatin1Char(' ')),
               line.text);
    case LogLine::Kind::kSeparator:
      return QStringLiteral("---- %1  %2 ----")
          .arg(line.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), line.text);
    case LogLine::Kind::kStation:
      return QStringLiteral("%1  %2").arg(time, line.text);
  }
  return line.text;
}

QString StationLog::Text(int row) const {
  QString text;
  for (const LogLine& line : lines_) {
    if (!Shows(line, row)) continue;
    text += Format(line);
    text += QLatin1Char('\n');
  }
  return text;
}

}  // namespace quorvane
