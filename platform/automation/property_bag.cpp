/*
 * An in-memory bag kept as an ordered list with keys matched without regard to case. Write never
 * keeps a value equal to its default.
 */
#include "platform/automation/property_bag.h"

#include <strings.h>

#include <algorithm>

namespace platform::automation {

namespace {

bool SameKey(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

Variant MemoryPropertyBag::Read(std::string_view key, const Variant& defaultValue) const {
  for (const auto& [name, value] : entries_) {
    if (SameKey(name, key)) return value;
  }
  return defaultValue;
}

void MemoryPropertyBag::Write(std::string_view key, const Variant& value,
                              const Variant& defaultValue) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [key](const auto& entry) { return SameKey(entry.first, key); });
  // Writing the default erases a stored key: writing 5 and then the default 0 leaves no entry, and
  // a later Read returns whatever default it is given.
  if (value == defaultValue) {
    if (it != entries_.end()) entries_.erase(it);
    return;
  }
  if (it != entries_.end()) {
    it->second = value;
  } else {
    entries_.emplace_back(std::string(key), value);
  }
}

}  // namespace platform::automation
