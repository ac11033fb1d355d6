// A registry to read from: root keys, key paths and typed values. The host
// has none of its own; views answer what the program asks of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::registry {

// The predefined root keys.
inline constexpr std::uint32_t kHkeyClassesRoot = 0x80000000;
inline constexpr std::uint32_t kHkeyCurrentUser = 0x80000001;
inline constexpr std::uint32_t kHkeyLocalMachine = 0x80000002;
inline constexpr std::uint32_t kHkeyUsers = 0x80000003;
inline constexpr std::uint32_t kHkeyPerformanceData = 0x80000004;
inline constexpr std::uint32_t kHkeyCurrentConfig = 0x80000005;
inline constexpr std::uint32_t kHkeyDynData = 0x80000006;

enum class ValueType : std::uint32_t {
  kString = 1,
  kExpandString = 2,
  kBinary = 3,
  kDword = 4,
};

struct RegistryValue {
  ValueType type = ValueType::kBinary;
  // As stored: a text with its terminating zero, a number least
  // significant byte first.
  std::vector<std::uint8_t> data;
};

// Key paths use "\" and, like value names, compare without regard to case.
class RegistryView {
 public:
  virtual ~RegistryView() = default;
  virtual bool KeyExists(std::uint32_t root, const std::string& subKey) const = 0;
  // Nothing when the key or the value is missing.
  virtual std::optional<RegistryValue> QueryValue(std::uint32_t root, const std::string& subKey,
                                                  const std::string& valueName) const = 0;
};

// A text value as stored, with its terminating zero.
RegistryValue TextValue(const std::string& text);

}  // namespace platform::registry
