// Capture drivers by index: the V4L2 capture devices in device order, then
// the virtual camera (when one is configured) at the first free index; at
// most CaptureControl::kMaxDrivers in all.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/capture/capture_control.h"
#include "platform/capture/virtual_camera.h"

namespace platform::capture {

struct DriverEntry {
  enum class Kind { kV4l2, kVirtual };
  Kind kind = Kind::kV4l2;
  std::string name;
  std::string version;
  std::string device;           // kV4l2: /dev/videoN
  VirtualCamera virtualCamera;  // kVirtual
};

std::vector<DriverEntry> EnumerateDrivers(const std::optional<VirtualCamera>& virtualCamera,
                                          const std::string& deviceFolder = "/dev");

}  // namespace platform::capture
