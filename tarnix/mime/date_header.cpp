/*
 * Formats a Date header value in local time. Day and month names come from fixed English tables
 * rather than the locale, and the zone offset is taken from tm_gmtoff of the broken-down time.
 */
#include "tarnix/mime/date_header.h"

#include <cstdio>
#include <cstdlib>

namespace tarnix {

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string TimeZoneOffset(long offsetSeconds) {
  // Rounds to the nearest minute on the absolute value: 3600 gives 60 minutes ("+0100"), and
  // -19800 gives 330 minutes ("-0530").
  const long minutes = (std::labs(offsetSeconds) + 30) / 60;
  char text[16];
  std::snprintf(text, sizeof text, "%c%02ld%02ld", offsetSeconds < 0 ? '-' : '+',
                (minutes / 60) % 100, minutes % 60);
  return text;
}

std::string DateHeaderText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d ", kDays[local.tm_wday],
                local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour,
                local.tm_min, local.tm_sec);
  // The format ends with a blank, so the offset follows the time after one space.
  return text + TimeZoneOffset(local.tm_gmtoff);
}

}  // namespace tarnix
