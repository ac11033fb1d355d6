/*
 * Keeps each device's dialog choices in an INI file, one section per cleaned device name. Load
 * reads the whole file with a size cap and fills only the fields whose keys parse as numbers. Save
 * reads the file again, sets the keys of the fields that are present, and writes the whole text
 * back in one atomic step, so the other sections stay as they were. A missing file counts as empty
 * for both calls. Controls are kept as a comma list of ids under "Controls", with one
 * "Control<id>" key for each id.
 */
#include "platform/capture/device_settings_file.h"

#include <charconv>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "platform/settings/ini_document.h"
#include "platform/system/atomic_file.h"
#include "platform/system/file_reader.h"

namespace platform::capture {
namespace {

using platform::settings::IniDocument;

// Owner read and write only, applied by the atomic write.
constexpr mode_t kFileMode = 0600;
// Far beyond the entries of any number of devices.
constexpr std::uint64_t kMaxFileBytes = 4 << 20;
// Control 9 is kept under the key "Control9".
constexpr const char* kControlPrefix = "Control";

// Device names come from drivers and may hold anything; a section name may not.
std::string SectionName(const std::string& device) {
  std::string name;
  // Control bytes, DEL and the INI delimiters become '_', so "Cam [HD]" gives "Cam _HD_"; names
  // that differ only in these characters or in outer spaces share one section.
  for (const char c : device) {
    // Unsigned, so UTF-8 bytes (0x80 and up) are not seen as negative and pass through unchanged.
    const auto u = static_cast<unsigned char>(c);
    name += (u < 0x20 || u == 0x7f || c == '[' || c == ']' || c == '=') ? '_' : c;
  }
  const auto first = name.find_first_not_of(' ');
  // Only spaces, or an empty name.
  if (first == std::string::npos) return "device";
  // Trims both ends: for "  ab " first is 2 and the last non-space is 3, giving length 2 and "ab".
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  return name;
}

template <typename T>
std::optional<T> Number(const IniDocument& document, const std::string& section,
                        std::string_view key) {
  const auto text = document.Get(section, key);
  if (!text) return std::nullopt;
  T value{};
  const char* end = text->data() + text->size();
  // The whole text must parse: "12x", " 12", "" and out-of-range values all give nullopt, and "-1"
  // fails for an unsigned T.
  auto [ptr, ec] = std::from_chars(text->data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// nullopt when the file exists and cannot be read (also a FIFO, device or
// folder in its place, or a file too large); `error` says why.
std::optional<IniDocument> Read(const std::filesystem::path& file, std::error_code& error) {
  std::string text;
  error = platform::system::ReadFile(file, kMaxFileBytes, text);
  // A missing file reads as an empty document, so the first Save creates it.
  if (error == std::errc::no_such_file_or_directory) error.clear();
  if (error) return std::nullopt;
  return IniDocument(text);
}

}  // namespace

DeviceSettings DeviceSettingsFile::Load(const std::string& device) const {
  DeviceSettings settings;
  std::error_code error;
  // The error is dropped: an unreadable file gives default settings, just as a missing one does.
  const auto document = Read(file_, error);
  if (!document) return settings;
  const std::string section = SectionName(device);
  const auto fourcc = Number<std::uint32_t>(*document, section, "Fourcc");
  const auto width = Number<int>(*document, section, "Width");
  const auto height = Number<int>(*document, section, "Height");
  // Zero sizes are allowed (they leave the choice to the device); a negative one drops the whole
  // format.
  if (fourcc && width && height && *width >= 0 && *height >= 0) {
    settings.format = FormatChoice{*fourcc, {*width, *height}};
  }
  settings.jpegQuality = Number<int>(*document, section, "JpegQuality");
  if (const auto own = Number<int>(*document, section, "CameraJpeg")) {
    // Any non-zero number counts as true.
    settings.cameraJpeg = *own != 0;
  }
  const auto rate = Number<int>(*document, section, "AudioRate");
  const auto channels = Number<int>(*document, section, "AudioChannels");
  if (rate && channels) settings.audioFormat = AudioFormat{*rate, *channels};
  const auto list = document->Get(section, "Controls");
  if (list) {
    std::istringstream ids(*list);
    std::string id;
    // Ids that do not parse, such as " 3" or an empty entry between two commas, are skipped.
    while (std::getline(ids, id, ',')) {
      std::uint32_t number = 0;
      auto [ptr, ec] = std::from_chars(id.data(), id.data() + id.size(), number);
      if (ec != std::errc() || ptr != id.data() + id.size()) continue;
      const auto value =
          Number<std::int32_t>(*document, section, kControlPrefix + std::to_string(number));
      if (value) settings.controls[number] = *value;
    }
  }
  return settings;
}

std::error_code DeviceSettingsFile::Save(const std::string& device,
                                         const DeviceSettings& settings) const {
  std::error_code error;
  // Read again so that other devices' sections survive; if the file cannot be read, nothing is
  // written.
  auto document = Read(file_, error);
  if (!document) return error;
  const std::string section = SectionName(device);
  // Only fields that are present are written; a field left unset keeps whatever key the file
  // already holds.
  if (settings.format) {
    document->Set(section, "Fourcc", std::to_string(settings.format->fourcc));
    document->Set(section, "Width", std::to_string(settings.format->size.width));
    document->Set(section, "Height", std::to_string(settings.format->size.height));
  }
  if (settings.jpegQuality)
    document->Set(section, "JpegQuality", std::to_string(*settings.jpegQuality));
  if (settings.cameraJpeg) document->Set(section, "CameraJpeg", *settings.cameraJpeg ? "1" : "0");
  if (settings.audioFormat) {
    document->Set(section, "AudioRate", std::to_string(settings.audioFormat->sampleRate));
    document->Set(section, "AudioChannels", std::to_string(settings.audioFormat->channels));
  }
  if (!settings.controls.empty()) {
    std::string ids;
    // The map iterates in ascending id order, so {3, 1} is stored as "1,3"; older Control keys
    // stay in the file, but Load only follows the list.
    for (const auto& [id, value] : settings.controls) {
      if (!ids.empty()) ids += ',';
      ids += std::to_string(id);
      document->Set(section, kControlPrefix + std::to_string(id), std::to_string(value));
    }
    document->Set(section, "Controls", ids);
  }
  return platform::system::WriteFileAtomically(file_, document->Text(), kFileMode);
}

}  // namespace platform::capture
