/*
 * Converts between a record's time text and a count of milliseconds in UTC, and writes the current
 * local time in the same 29-character form that the reader demands.
 */
#include "records/record_time.h"

#include <cstdio>

#include "base/local_time.h"

namespace quorvane::records {
namespace {

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day falls at the year's end: 1970-01-01 becomes year
  // 1969, day 306, and gives 0.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero; the shift by 399 makes it round down for negative years.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

}  // namespace

std::optional<long long> UtcMilliseconds(const std::string& time) {
  int year = 0;
  unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0, oh = 0, om = 0;
  char sign = 0;
  if (time.size() != 29 ||
      std::sscanf(time.c_str(), "%4d-%2u-%2uT%2u:%2u:%2u.%3u%c%2u:%2u", &year, &month, &day, &hour,
                  &minute, &second, &milli, &sign, &oh, &om) != 10 ||
      (sign != '+' && sign != '-') || month < 1 || month > 12 || day < 1 || day > 31) {
    return std::nullopt;
  }
  // Local time is ahead of UTC by the offset, so it is subtracted: 17:31+01:00 gives 16:31.
  const long long offset = (sign == '-' ? -1 : 1) * static_cast<long long>(oh * 60 + om);
  const long long minutes = DaysFromCivil(year, month, day) * 1440 + hour * 60 + minute - offset;
  return (minutes * 60 + second) * 1000 + milli;
}

std::string NowWithOffset() {
  const LocalTime now = NowLocal();
  const int offset = now.utc_offset_minutes;
  // Split without its sign, -90 prints as -01:30.
  const int size = offset < 0 ? -offset : offset;
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", now.year,
                now.month, now.day, now.hour, now.minute, now.second, now.millisecond,
                offset < 0 ? '-' : '+', size / 60, size % 60);
  return text;
}

}  // namespace quorvane::records
