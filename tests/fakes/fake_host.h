// Clock, host services and settings for engine tests.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "app/engine/clock.h"
#include "platform/settings/settings_store.h"
#include "platform/system/system_services.h"

namespace orvantix::tests {

// Time stands still until the test moves it.
class FakeClock : public Clock {
 public:
  // The steady clock starts one hour past its epoch and the wall clock at a fixed instant, so
  // every run sees the same times.
  std::chrono::steady_clock::time_point steady{std::chrono::hours(1)};
  // 2002-05-28 22:19:26 UTC
  std::chrono::system_clock::time_point wall{std::chrono::seconds(1022624366)};

  std::chrono::steady_clock::time_point SteadyNow() const override { return steady; }
  std::chrono::system_clock::time_point WallNow() const override { return wall; }
  // Both clocks move together, so intervals measured on either one agree.
  void Advance(std::chrono::milliseconds d) {
    steady += d;
    wall += d;
  }
};

class FakeSystem : public platform::system::SystemServices {
 public:
  // FreeSpaceMB returns this for any path, so a test lowers it to make the disk look full.
  double freeMB = 100000;
  std::string systemFolder = "/savers/";
  std::vector<std::string> opened;

  double FreeSpaceMB(const std::string&) override { return freeMB; }
  std::string SystemFolder() override { return systemFolder; }
  // Every open is recorded and reported as successful.
  bool ShellOpen(const std::string& target) override {
    opened.push_back(target);
    return true;
  }
};

// Settings in memory, keys compared without regard to case.
class MemorySettings : public platform::settings::SettingsStore {
 public:
  // Returns fallback when the folded key is absent; SaveSetting overwrites any earlier value.
  std::string GetSetting(const std::string& app, const std::string& section, const std::string& key,
                         const std::string& fallback) override;
  void SaveSetting(const std::string& app, const std::string& section, const std::string& key,
                   const std::string& value) override;
  // Value stored under CONFIG, or "<unset>".
  std::string Value(const std::string& key) const;
  // Has tells an unset key apart from one stored with any text, including the text "<unset>" that
  // Value returns.
  bool Has(const std::string& key) const;

 private:
  static std::string Fold(const std::string& app, const std::string& section,
                          const std::string& key);
  std::map<std::string, std::string> values_;
};

}  // namespace orvantix::tests
