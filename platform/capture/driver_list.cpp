/*
 * Lists the entries named video<N> in the device folder in numeric order, keeps the nodes that
 * answer a capture query, and appends the configured virtual camera last. Both stop at
 * CaptureControl::kMaxDrivers.
 */
#include "platform/capture/driver_list.h"

#include <gst/gst.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "platform/capture/v4l2_device.h"

namespace platform::capture {
namespace {

// /dev/video* sorted by number, so indexes follow device order.
std::vector<std::pair<int, std::string>> VideoNodes(const std::string& folder) {
  std::vector<std::pair<int, std::string>> nodes;
  std::error_code error;
  // With the error_code overload, an unreadable folder yields no entries instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("video")) continue;
    int number = 0;
    const char* begin = name.data() + 5;
    const char* end = name.data() + name.size();
    // "video10" gives 10; "video" alone or "video0a" is skipped because parsing fails or stops
    // short.
    auto [ptr, ec] = std::from_chars(begin, end, number);
    if (ec != std::errc() || ptr != end) continue;
    nodes.emplace_back(number, entry.path().string());
  }
  // Pairs sort by number first, so video2 comes before video10, unlike name order.
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

std::string VirtualVersion() {
  guint major = 0, minor = 0, micro = 0, nano = 0;
  gst_version(&major, &minor, &micro, &nano);
  // Reports the GStreamer version found at run time; the nano part is dropped.
  return "Orvanta virtual camera 1.0, GStreamer " + std::to_string(major) + "." +
         std::to_string(minor) + "." + std::to_string(micro);
}

}  // namespace

std::vector<DriverEntry> EnumerateDrivers(const std::optional<VirtualCamera>& virtualCamera,
                                          const std::string& deviceFolder) {
  std::vector<DriverEntry> drivers;
  for (const auto& [number, path] : VideoNodes(deviceFolder)) {
    if (drivers.size() >= CaptureControl::kMaxDrivers) break;
    const V4l2Device device(path);
    const auto identity = device.QueryCapture();
    // Nodes that do not answer are left out, so indexes count only answering devices.
    if (!identity) continue;
    DriverEntry entry;
    entry.kind = DriverEntry::Kind::kV4l2;
    entry.name = identity->card;
    entry.version = identity->VersionText();
    entry.device = path;
    drivers.push_back(std::move(entry));
  }
  // The virtual camera is added only if a slot is free.
  if (virtualCamera && drivers.size() < CaptureControl::kMaxDrivers) {
    DriverEntry entry;
    entry.kind = DriverEntry::Kind::kVirtual;
    entry.name = virtualCamera->Name();
    entry.version = VirtualVersion();
    entry.virtualCamera = *virtualCamera;
    drivers.push_back(std::move(entry));
  }
  return drivers;
}

}  // namespace platform::capture
