// What the operator chose in the connected device's dialogs (format, picture
// controls, compression, sound format) and where it is kept per device
// (DeviceSettingsFile). A device's stored choices come back when it is
// chosen; each change is stored at once, except while a dialog is open: a
// slider sends many values, so the file is written once, when it closes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/capture/device_settings_file.h"
#include "platform/capture/driver_settings.h"

namespace platform::capture {

class DeviceChoices {
 public:
  // Without a file nothing is kept.
  void SetFile(const std::filesystem::path& file);

  // Another device was chosen: what is stored for it replaces the current
  // choices, which stay where it has none. Its stored format, if any.
  std::optional<FormatChoice> Load(const std::string& device);
  // A format was stored for the device when it was chosen.
  bool HasStoredFormat() const { return settings_.format.has_value(); }
  // Its stored control values, to apply once it plays.
  const std::map<std::uint32_t, std::int32_t>& Controls() const { return settings_.controls; }

  int JpegQuality() const { return jpegQuality_; }
  bool CameraJpeg() const { return cameraJpeg_; }
  const AudioFormat& Audio() const { return audioFormat_; }

  // Each records the choice for the device; the value taken is clamped.
  void SetFormat(const FormatChoice& format) { settings_.format = format; }
  void SetControl(std::uint32_t id, std::int32_t value) { settings_.controls[id] = value; }
  void SetJpegQuality(int quality);
  void SetCameraJpeg(bool on);
  void SetAudioFormat(const AudioFormat& format);

  void SetDialogOpen(bool open) { dialogOpen_ = open; }
  // Stores the device's choices unless a dialog is open. Why they could
  // not be stored, if so.
  std::optional<std::string> Save(const std::string& device) const;

 private:
  std::unique_ptr<DeviceSettingsFile> file_;
  DeviceSettings settings_;  // of the current device
  bool dialogOpen_ = false;
  int jpegQuality_ = 85;
  bool cameraJpeg_ = true;
  AudioFormat audioFormat_;
};

}  // namespace platform::capture
