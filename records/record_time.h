// The times record lines carry: the local time with its UTC offset.
#pragma once

#include <optional>
#include <string>

namespace quorvane::records {

// A record's time ("2026-12-15T17:31:02.123+01:00") in milliseconds since 1970 in UTC; none
// when it is not one.
std::optional<long long> UtcMilliseconds(const std::string& time);

// The local time now with its UTC offset: "2026-12-15T17:31:02.123+01:00".
std::string NowWithOffset();

}  // namespace quorvane::records
