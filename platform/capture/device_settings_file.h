// What the operator chose in a device's dialogs (frame format, picture
// controls, compression quality or the camera's own JPEG, sound format), kept per device in a file
// of the capture control's own beside the program's settings, so that a
// device comes back as it was left. One INI section per device name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "platform/capture/driver_settings.h"

namespace platform::capture {

struct DeviceSettings {
  std::optional<FormatChoice> format;
  std::optional<int> jpegQuality;
  std::optional<bool> cameraJpeg;  // a JPEG camera's frames recorded as they come
  std::optional<AudioFormat> audioFormat;
  std::map<std::uint32_t, std::int32_t> controls;  // only those the operator changed
};

class DeviceSettingsFile {
 public:
  static constexpr const char* kFileName = "KelvraDevices.ini";

  explicit DeviceSettingsFile(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& Path() const { return file_; }

  // Nothing stored (or an unreadable file) gives empty settings.
  DeviceSettings Load(const std::string& device) const;
  // Replaces the device's section and keeps every other one. A file that
  // exists but cannot be read (also a FIFO, device or folder in its place,
  // or a file over 4 MiB) is never written over; the error says why.
  std::error_code Save(const std::string& device, const DeviceSettings& settings) const;

 private:
  std::filesystem::path file_;
};

}  // namespace platform::capture
