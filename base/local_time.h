// The local time, to the millisecond, as logs and records tell it.
#pragma once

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
  int utc_offset_minutes = 0;  // local time minus UTC
};

LocalTime NowLocal();

}  // namespace quorvane
