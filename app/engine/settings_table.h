// The settings table: every key of the program lives under application
// "Orvantix", section "CONFIG", as a string.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/engine/menu_names.h"
#include "platform/settings/settings_store.h"

namespace orvantix {

namespace keys {
inline constexpr const char* kCamera = "Camera";
inline constexpr const char* kAudio = "Audio";
inline constexpr const char* kCaptureFPS = "CaptureFPS";
inline constexpr const char* kSensitivity = "Sensitivity";
inline constexpr const char* kRecStop = "RecStop";
inline constexpr const char* kTimeType = "TimeType";
inline constexpr const char* kNewBase = "NewBase";
inline constexpr const char* kSuspendRefresh = "SuspendRefresh";
inline constexpr const char* kVidPath = "VidPath";
inline constexpr const char* kEMail = "EMail";
inline constexpr const char* kSMTPServer = "SMTPServer";
inline constexpr const char* kLowSpace = "LowSpace";
inline constexpr const char* kRemotePW = "RemotePW";
inline constexpr const char* kRemotePort = "RemotePort";  // the listener's TCP port
inline constexpr const char* kNotify = "Notify";
inline constexpr const char* kAPM = "APM";
inline constexpr const char* kSaver = "SAVER";
inline constexpr const char* kPosLeft = "PosLeft";
inline constexpr const char* kPosTop = "PosTop";
inline constexpr const char* kPosWidth = "PosWidth";
inline constexpr const char* kPosHeight = "PosHeight";
inline constexpr const char* kMaxRecordSeconds = "MaxRecordSeconds";
}  // namespace keys

// What each key reads as when the settings file does not hold it, or holds
// no value of it. Start-up, the watch's state before start-up and the
// configuration take their defaults from here and nowhere else.
namespace defaults {
inline constexpr std::int16_t kCamera = menu::kFirstDeviceEntry;  // driver 0
inline constexpr bool kAudio = false;
inline constexpr std::int32_t kCaptureFPS = 5;
inline constexpr std::int16_t kSensitivity = 3;  // medium
inline constexpr std::int16_t kRecStop = 3;      // 30 s
inline constexpr std::int16_t kTimeType = 1;
inline constexpr std::int16_t kNewBase = 2;  // every minute
inline constexpr bool kSuspendRefresh = true;
// VidPath has none here: it is the XDG videos folder, found at run time.
inline constexpr const char* kEMail = "";
inline constexpr const char* kSMTPServer = "smtp.example.com";
inline constexpr std::int32_t kLowSpace = 20;  // MB
inline constexpr const char* kRemotePW = "";
inline constexpr std::int32_t kRemotePort = 23;
inline constexpr int kNotify = 1;
inline constexpr int kAPM = 0;
inline constexpr const char* kSaver = "";
// The main window's place, in twips.
inline constexpr std::int32_t kPosLeft = 1000;
inline constexpr std::int32_t kPosTop = 1000;
inline constexpr std::int32_t kPosWidth = 7950;
inline constexpr std::int32_t kPosHeight = 5805;
inline constexpr std::int32_t kMaxRecordSeconds = 600;
}  // namespace defaults

// What the stored index of a radio group stands for, entry 1 first.
namespace choices {
inline constexpr std::array<float, 5> kThresholds = {1.2f, 2.0f, 4.0f, 6.0f, 8.0f};
inline constexpr std::array<std::int16_t, 6> kRecordSeconds = {10, 20, 30, 60, 120, 300};
inline constexpr std::array<std::int16_t, 7> kRefreshSeconds = {30, 60, 300, 600, 1800, 3600, 0};
}  // namespace choices

class Settings {
 public:
  static constexpr const char* kApp = "Orvantix";
  static constexpr const char* kSection = "CONFIG";

  explicit Settings(platform::settings::SettingsStore& store) : store_(store) {}

  std::string Get(const std::string& key, const std::string& fallback) {
    return store_.GetSetting(kApp, kSection, key, fallback);
  }
  void Save(const std::string& key, const std::string& value) {
    store_.SaveSetting(kApp, kSection, key, value);
  }

 private:
  platform::settings::SettingsStore& store_;
};

// "True"/"False" as stored; reading also accepts any letter case.
std::string BoolText(bool value);
bool ParseBool(const std::string& text, bool fallback);
// Decimal text read as a number; fallback when it is not one.
double ParseNumber(const std::string& text, double fallback);

}  // namespace orvantix
