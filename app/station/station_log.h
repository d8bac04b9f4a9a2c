// The station window's event log: every line with its time and its device, filtered per device
// and saved as text.
#pragma once

#include <QCoreApplication>
#include <QDateTime>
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

// The station's event log: every line with its time and device, shown whole or for one device.
class StationLog {
  Q_DECLARE_TR_FUNCTIONS(StationLog)

 public:
  void Add(LogLine line) { lines_.push_back(std::move(line)); }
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

}  // namespace quorvane
