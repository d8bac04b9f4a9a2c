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
  long zone = 0;
  _get_timezone(&zone);
  const int offset = static_cast<int>(-zone / 60) + (local.tm_isdst > 0 ? 60 : 0);
#else
  const int offset = static_cast<int>(local.tm_gmtoff / 60);
#endif
  return {
      local.tm_year + 1900, local.tm_mon + 1,         local.tm_mday, local.tm_hour, local.tm_min,
      local.tm_sec,         static_cast<int>(millis), offset};
}

}  // namespace quorvane
