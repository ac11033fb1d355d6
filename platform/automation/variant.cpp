#include "platform/automation/variant.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/automation/automation_error.h"

namespace platform::automation {

namespace {

constexpr const char* kSource = "Variant";

[[noreturn]] void Mismatch() { throw AutomationError(kTypeMismatch, kSource, "Type mismatch"); }
[[noreturn]] void Overflow() { throw AutomationError(kOverflow, kSource, "Overflow"); }

double ParseNumber(const std::string& text) {
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  // Empty text, or text of spaces only, is a type mismatch and does not become 0.
  if (*begin == '\0') Mismatch();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(begin, &end);
  while (*end == ' ') ++end;
  // Trailing spaces are allowed; any other leftover character, errno ERANGE or a non-finite result
  // such as parsed "inf" or "nan" makes it a mismatch.
  if (*end != '\0' || errno == ERANGE || !std::isfinite(value)) Mismatch();
  return value;
}

template <class Int>
Int ToInteger(double value) {
  // Halves to even, as automation rounds.
  const double rounded = std::nearbyint(value);
  // The negated test also sends NaN to Overflow. Example: 32767.5 rounds to 32768, above int16
  // max, so it overflows; 2.5 rounds to 2.
  if (!(rounded >= std::numeric_limits<Int>::min() && rounded <= std::numeric_limits<Int>::max()))
    Overflow();
  return static_cast<Int>(rounded);
}

}  // namespace

double Variant::ToDouble() const {
  switch (Type()) {
    case VarType::kEmpty:
      return 0;
    case VarType::kBool:
      // True is -1, so ToInt16 of true gives -1.
      return std::get<bool>(value_) ? -1 : 0;
    case VarType::kInt16:
      return std::get<std::int16_t>(value_);
    case VarType::kInt32:
      return std::get<std::int32_t>(value_);
    case VarType::kDouble:
      return std::get<double>(value_);
    case VarType::kString:
      return ParseNumber(std::get<std::string>(value_));
  }
  // Reached only if Type() is outside the cases above, which the six variant alternatives never
  // produce.
  Mismatch();
}

bool Variant::ToBool() const {
  if (Type() == VarType::kBool) return std::get<bool>(value_);
  if (Type() == VarType::kString) {
    const std::string& text = std::get<std::string>(value_);
    if (text == "True" || text == "true") return true;
    if (text == "False" || text == "false") return false;
  }
  // Any nonzero number is true: "0.5" gives true and empty gives false.
  return ToDouble() != 0;
}

std::int16_t Variant::ToInt16() const {
  // The same type returns directly, with no round trip through double.
  if (Type() == VarType::kInt16) return std::get<std::int16_t>(value_);
  return ToInteger<std::int16_t>(ToDouble());
}

std::int32_t Variant::ToInt32() const {
  if (Type() == VarType::kInt32) return std::get<std::int32_t>(value_);
  return ToInteger<std::int32_t>(ToDouble());
}

std::string Variant::ToString() const {
  switch (Type()) {
    case VarType::kEmpty:
      return "";
    case VarType::kBool:
      return std::get<bool>(value_) ? "True" : "False";
    case VarType::kInt16:
      return std::to_string(std::get<std::int16_t>(value_));
    case VarType::kInt32:
      return std::to_string(std::get<std::int32_t>(value_));
    case VarType::kDouble: {
      // Shortest exact text, "." as separator whatever the locale.
      char buffer[32];
      // With no format given, to_chars writes the shortest text that reads back as the same
      // double, e.g. 0.1 gives "0.1"; 32 bytes leave room for the longest such text.
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(value_));
      return {buffer, result.ptr};
    }
    case VarType::kString:
      return std::get<std::string>(value_);
  }
  return "";
}

}  // namespace platform::automation
