// The value type of dispatch calls: empty, Boolean, 16- and 32-bit integers,
// double and text, with the conversions the automation boundary makes.
// Booleans convert to numbers as -1 (true) and 0 (false).
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace platform::automation {

enum class VarType { kEmpty, kBool, kInt16, kInt32, kDouble, kString };

class Variant {
 public:
  Variant() = default;
  Variant(bool value) : value_(value) {}                      // NOLINT(google-explicit-constructor)
  Variant(std::int16_t value) : value_(value) {}              // NOLINT(google-explicit-constructor)
  Variant(std::int32_t value) : value_(value) {}              // NOLINT(google-explicit-constructor)
  Variant(double value) : value_(value) {}                    // NOLINT(google-explicit-constructor)
  Variant(std::string value) : value_(std::move(value)) {}    // NOLINT(google-explicit-constructor)
  Variant(const char* value) : value_(std::string(value)) {}  // NOLINT(google-explicit-constructor)

  VarType Type() const { return static_cast<VarType>(value_.index()); }
  bool IsEmpty() const { return Type() == VarType::kEmpty; }

  // Each throws AutomationError: kTypeMismatch for text that is no number,
  // kOverflow for a number outside the target's range.
  bool ToBool() const;
  std::int16_t ToInt16() const;
  std::int32_t ToInt32() const;
  double ToDouble() const;
  std::string ToString() const;

  friend bool operator==(const Variant&, const Variant&) = default;

 private:
  std::variant<std::monostate, bool, std::int16_t, std::int32_t, double, std::string> value_;
};

}  // namespace platform::automation
