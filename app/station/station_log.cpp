/*
 * Keeps the log's lines in a vector that grows at its end and offers them as a flat list model.
 * Add announces each new row, and DeviceLogFilter, sitting on top, passes it on when Shows agrees.
 * Screen, copy and file read alike because their text comes from Format.
 */
#include "app/station/station_log.h"

namespace quorvane {

int StationLog::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant StationLog::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const LogLine& line = lines_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole) return Format(line);
  if (role == kRowRole) return line.row;
  return {};
}

void StationLog::Add(LogLine line) {
  // The new row's index is the count before the push, so it must be announced first.
  beginInsertRows({}, rowCount(), rowCount());
  lines_.push_back(std::move(line));
  endInsertRows();
}

DeviceLogFilter::DeviceLogFilter(StationLog& log) {
  setSourceModel(&log);
}

void DeviceLogFilter::Show(int row) {
  row_ = row;
  invalidateFilter();
}

QString DeviceLogFilter::Text() const {
  QString text;
  for (int r = 0; r < rowCount(); ++r) {
    text += index(r, 0).data().toString();
    text += QLatin1Char('\n');
  }
  return text;
}

bool DeviceLogFilter::filterAcceptsRow(int source_row, const QModelIndex&) const {
  // The cast holds because the constructor sets a StationLog as the source.
  const auto& log = static_cast<const StationLog&>(*sourceModel());
  return StationLog::Shows(log.lines()[static_cast<std::size_t>(source_row)], row_);
}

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
      // Blanks as wide as the time and name put the text under the line it explains: 12:04:07.250
      // becomes 12 blanks.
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
