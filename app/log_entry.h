#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// A moment in local time, to the millisecond.
struct LocalTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

LocalTime NowLocal();

// One event log entry: "-----2021-03-05  14:05:09:007-----", CR LF, the text as it is, then
// CR LF CR LF.
std::string FrameLogEntry(std::string_view text, const LocalTime& time);

}  // namespace quorvane
