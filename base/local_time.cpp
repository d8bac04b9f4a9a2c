/*
 * Reads the system clock once and splits that one moment into local calendar fields, milliseconds
 * and the offset from UTC, so the parts belong together.
 */
#include "base/local_time.h"

#include <chrono>
#include <ctime>

namespace quorvane {

LocalTime NowLocal() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
#ifdef _WIN32
  // Local time minus UTC, from the two broken-down times of the same moment.
  std::tm utc{};
  gmtime_s(&utc, &seconds);
  int days = local.tm_yday - utc.tm_yday;
  // Around New Year the day-of-year difference is useless (0 - 364). Local 01:30 on 1 January
  // against 23:30 UTC gives days = 1, so 1440 - 22 * 60 = 120 minutes.
  if (local.tm_year != utc.tm_year) days = local.tm_year > utc.tm_year ? 1 : -1;
  const int offset = days * 1440 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
#else
  const int offset = static_cast<int>(local.tm_gmtoff / 60);
#endif
  return {
      local.tm_year + 1900, local.tm_mon + 1,         local.tm_mday, local.tm_hour, local.tm_min,
      local.tm_sec,         static_cast<int>(millis), offset};
}

}  // namespace quorvane
