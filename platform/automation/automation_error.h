// The error a dispatch call raises: a 32-bit number, the source that raised
// it and a description, as a client reads them from its error object.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform::automation {

// Numbers of the automation layer's own errors.
inline constexpr std::int32_t kMemberNotFound = static_cast<std::int32_t>(0x80020003);
inline constexpr std::int32_t kTypeMismatch = static_cast<std::int32_t>(0x80020005);
inline constexpr std::int32_t kUnknownName = static_cast<std::int32_t>(0x80020006);
inline constexpr std::int32_t kOverflow = static_cast<std::int32_t>(0x8002000A);
inline constexpr std::int32_t kBadParamCount = static_cast<std::int32_t>(0x8002000E);
inline constexpr std::int32_t kInvalidArgument = static_cast<std::int32_t>(0x80070057);
inline constexpr std::int32_t kInvalidClassString = static_cast<std::int32_t>(0x800401F3);
inline constexpr std::int32_t kClassNotRegistered = static_cast<std::int32_t>(0x80040154);
inline constexpr std::int32_t kModuleNotFound = static_cast<std::int32_t>(0x8007007E);

class AutomationError : public std::runtime_error {
 public:
  AutomationError(std::int32_t number, std::string source, const std::string& description);
  ~AutomationError() override;
  AutomationError(const AutomationError&) = default;
  AutomationError& operator=(const AutomationError&) = default;

  std::int32_t Number() const { return number_; }
  const std::string& Source() const { return source_; }
  std::string Description() const { return what(); }

 private:
  std::int32_t number_;
  std::string source_;
};

}  // namespace platform::automation
