// The classic dialog's event log entries, framed with their time as the log shows them.
#pragma once

#include <string>
#include <string_view>

#include "base/local_time.h"

namespace quorvane {

// One event log entry: "-----2021-03-05  14:05:09:007-----", CR LF, the text as it is, then
// CR LF CR LF.
std::string FrameLogEntry(std::string_view text, const LocalTime& time);

}  // namespace quorvane
