// Reads one registry value as text, the way the program's callers expect it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/registry/registry_view.h"

namespace platform::registry {

// The largest value that is read; longer data reads as empty text.
inline constexpr std::size_t kMaxValueBytes = 255;

// Nothing for a root that is not a predefined key. Empty text for a missing
// key or value or one longer than kMaxValueBytes. A number reads as decimal
// text of at least three digits ("007"); a text without its terminating
// zero; binary data one character per byte.
std::optional<std::string> ReadRegValue(const RegistryView& view, std::uint32_t root,
                                        const std::string& subKey, const std::string& valueName);

}  // namespace platform::registry
