// The station window's event log: every line with its time and its device, filtered per device
// and saved as text.
#pragma once

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QDateTime>
#include <QSortFilterProxyModel>
#include <QString>
#include <cstdint>
#include <vector>

namespace quorvane {

// One line of the station's event log.
struct LogLine {
  enum class Kind : std::uint8_t {
    kText,       // a job's log text
    kMessage,    // a text the job asked to be acknowledged
    kPlain,      // what the text before means, in plain words
    kSeparator,  // a job starts: its task, its list and its device
    kStation,    // the station's own
  };
  QDateTime time;
  int row = 0;   // the device's row in the table; 0: the station's own
  QString name;  // the device's short name when it was told
  QString text;
  Kind kind = Kind::kText;
};

// The station's event log as a model: a row per line, shown as Format makes it (the display
// role), with the device's row under kRowRole. DeviceLogFilter shows it whole or for one
// device.
class StationLog : public QAbstractListModel {
  Q_OBJECT

 public:
  static constexpr int kRowRole = Qt::UserRole + 1;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void Add(LogLine line);
  const std::vector<LogLine>& lines() const { return lines_; }

  // Whether the filter `row` (0: every device) shows `line`. The station's own lines show
  // always.
  static bool Shows(const LogLine& line, int row);
  // One line as it is shown and saved.
  static QString Format(const LogLine& line);
  // The lines the filter shows, one per line, as plain text.
  QString Text(int row) const;

 private:
  std::vector<LogLine> lines_;
};

// The log's lines one device's filter shows (see StationLog::Shows): the window's log view, its
// copy and its saved file.
class DeviceLogFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit DeviceLogFilter(StationLog& log);
  // 0: every device.
  void Show(int row);
  int shown() const { return row_; }
  // The lines shown, one per line, as plain text.
  QString Text() const;

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  int row_ = 0;
};

}  // namespace quorvane
