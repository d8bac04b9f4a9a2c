/*
 * Formats only the time into the bounded buffer and appends the text afterwards, so neither its
 * length nor a percent sign in it matters.
 */
#include "app/log_entry.h"

#include <cstdio>

namespace quorvane {

std::string FrameLogEntry(std::string_view text, const LocalTime& time) {
  char header[64];
  std::snprintf(header, sizeof header, "-----%04d-%02d-%02d  %02d:%02d:%02d:%03d-----\r\n",
                time.year, time.month, time.day, time.hour, time.minute, time.second,
                time.millisecond);
  std::string entry = header;
  entry += text;
  entry += "\r\n\r\n";
  return entry;
}

}  // namespace quorvane
