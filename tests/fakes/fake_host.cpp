/*
 * Keeps settings in one map whose keys join app, section and key with slashes and lowercase them,
 * so lookups ignore case; Value and Has read the Orvantix CONFIG section directly for tests.
 */
#include "tests/fakes/fake_host.h"

#include <algorithm>
#include <cctype>

namespace orvantix::tests {

std::string MemorySettings::Fold(const std::string& app, const std::string& section,
                                 const std::string& key) {
  std::string folded = app + "/" + section + "/" + key;
  // Example: Orvantix, CONFIG, VidPath folds to orvantix/config/vidpath; the cast to unsigned char
  // keeps tolower defined for bytes above 127.
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return folded;
}

std::string MemorySettings::GetSetting(const std::string& app, const std::string& section,
                                       const std::string& key, const std::string& fallback) {
  auto it = values_.find(Fold(app, section, key));
  return it == values_.end() ? fallback : it->second;
}

void MemorySettings::SaveSetting(const std::string& app, const std::string& section,
                                 const std::string& key, const std::string& value) {
  values_[Fold(app, section, key)] = value;
}

std::string MemorySettings::Value(const std::string& key) const {
  auto it = values_.find(Fold("Orvantix", "CONFIG", key));
  return it == values_.end() ? "<unset>" : it->second;
}

bool MemorySettings::Has(const std::string& key) const {
  return values_.count(Fold("Orvantix", "CONFIG", key)) > 0;
}

}  // namespace orvantix::tests
