// The "Date: " value of a mail: "Sat, 05 Dec 2026 14:03:09 +0100", with
// English names whatever the locale and the local offset in force at that
// moment, daylight saving included, as mail readers parse it.
#pragma once

#include <ctime>
#include <string>

namespace tarnix {

// "+hhmm" or "-hhmm" for an offset east of UTC in seconds, to the minute.
std::string TimeZoneOffset(long offsetSeconds);
std::string DateHeaderText(std::time_t when);

}  // namespace tarnix
