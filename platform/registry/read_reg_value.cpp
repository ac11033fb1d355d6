/*
 * Turns a typed value from any RegistryView into the text callers expect. Numbers become
 * zero-padded decimal, texts lose their terminating zero, and any other data is kept byte for
 * byte.
 */
#include "platform/registry/read_reg_value.h"

#include <cstdio>

namespace platform::registry {

RegistryValue TextValue(const std::string& text) {
  RegistryValue value{ValueType::kString, {text.begin(), text.end()}};
  // ReadRegValue later strips this zero from text values.
  value.data.push_back(0);
  return value;
}

std::optional<std::string> ReadRegValue(const RegistryView& view, std::uint32_t root,
                                        const std::string& subKey, const std::string& valueName) {
  // Valid roots are the seven predefined keys, 0x80000000 to 0x80000006.
  if (root < kHkeyClassesRoot || root > kHkeyDynData) return std::nullopt;
  if (!view.KeyExists(root, subKey)) return std::string();
  const std::optional<RegistryValue> value = view.QueryValue(root, subKey, valueName);
  if (!value || value->data.size() > kMaxValueBytes) return std::string();

  const std::vector<std::uint8_t>& data = value->data;
  if (value->type == ValueType::kDword) {
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < 4 && i < data.size(); ++i)
      number |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    char text[16];
    // Examples: 30 gives "030", 5 gives "005" and 1200 gives "1200". Data shorter than four bytes
    // uses only the bytes present.
    std::snprintf(text, sizeof text, "%03u", number);
    return std::string(text);
  }
  std::string text(data.begin(), data.end());
  // Only a text's terminating zero is dropped; binary data is kept whole.
  const bool isText = value->type == ValueType::kString || value->type == ValueType::kExpandString;
  if (isText && !text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace platform::registry
