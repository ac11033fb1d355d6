/*
 * Turns times and numbers into display text: the local date-time through strftime, and numbers
 * through to_chars, which gives the shortest text that reads back to the same value when no
 * precision is given.
 */
#include "app/engine/text_format.h"

#include <charconv>
#include <ctime>

namespace orvantix {

std::string DateTimeText(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[128];
  // strftime returns 0 when the text does not fit, and the result is then empty.
  const std::size_t n = std::strftime(buffer, sizeof buffer, "%x %X", &local);
  return std::string(buffer, n);
}

std::string ShortestDecimal(double value) {
  // Single-precision settings such as 1.2f must read 1.2, not 1.2000000477.
  const float f = static_cast<float>(value);
  char buffer[64];
  // Fixed notation never uses an exponent: 0.25 gives "0.25".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, f, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::string NumberText(double value) {
  const std::string text = ShortestDecimal(value);
  // The blank stands where a minus sign would be.
  return value >= 0 ? " " + text : text;
}

std::string DoubleNumberText(double value) {
  char buffer[64];
  // General notation with 15 digits drops trailing zeros but turns to exponent form for very large
  // or very small values.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  const std::string text(buffer, result.ptr);
  return value >= 0 ? " " + text : text;
}

std::string DecimalText(long long value) { return std::to_string(value); }

}  // namespace orvantix
