/*
 * Keeps the current device's stored record in settings_ and the values in use in separate fields.
 * Load replaces the record with the device's stored one, or an empty one without a file, then
 * overrides only the values that record contains, clamped; each setter updates both. Save writes
 * the record unless there is no file or a dialog is open, and turns a file error into a message.
 */
#include "platform/capture/device_choices.h"

#include <algorithm>
#include <system_error>

namespace platform::capture {
namespace {

// Example: 4000 Hz with 6 channels becomes 8000 Hz with 2.
AudioFormat Clamped(const AudioFormat& format) {
  return {std::clamp(format.sampleRate, 8000, 192000), std::clamp(format.channels, 1, 2)};
}

}  // namespace

void DeviceChoices::SetFile(const std::filesystem::path& file) {
  file_ = std::make_unique<DeviceSettingsFile>(file);
}

std::optional<FormatChoice> DeviceChoices::Load(const std::string& device) {
  // Without a file the record is empty: controls and format are lost, but quality and sound format
  // keep their current values.
  settings_ = file_ ? file_->Load(device) : DeviceSettings{};
  if (settings_.jpegQuality) jpegQuality_ = std::clamp(*settings_.jpegQuality, 1, 100);
  // A JPEG camera's frames are recorded as they come unless a quality was
  // chosen for it before that choice existed.
  cameraJpeg_ = settings_.cameraJpeg.value_or(!settings_.jpegQuality.has_value());
  if (settings_.audioFormat) audioFormat_ = Clamped(*settings_.audioFormat);
  return settings_.format;
}

void DeviceChoices::SetJpegQuality(int quality) {
  jpegQuality_ = std::clamp(quality, 1, 100);
  // The clamped value is what is recorded, so 150 is stored as 100.
  settings_.jpegQuality = jpegQuality_;
}

void DeviceChoices::SetCameraJpeg(bool on) {
  cameraJpeg_ = on;
  settings_.cameraJpeg = on;
}

void DeviceChoices::SetAudioFormat(const AudioFormat& format) {
  audioFormat_ = Clamped(format);
  settings_.audioFormat = audioFormat_;
}

std::optional<std::string> DeviceChoices::Save(const std::string& device) const {
  // While a dialog is open nothing is written and no error is reported; the choices reach the file
  // only on a later Save after SetDialogOpen(false).
  if (!file_ || dialogOpen_) return std::nullopt;
  if (const std::error_code error = file_->Save(device, settings_)) {
    // The message names the file's path and the system error's text.
    return "Device settings not saved in " + file_->Path().string() + ": " + error.message();
  }
  return std::nullopt;
}

}  // namespace platform::capture
