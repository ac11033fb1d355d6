/*
 * Holds the list from EnumerateDrivers, rebuilt on each Refresh with the virtual camera that the
 * environment names. At gives checked access by index, and IsScene and IsMedia split the virtual
 * entries into the scene and everything else.
 */
#include "platform/capture/driver_catalog.h"

#include <iostream>
#include <string>

namespace platform::capture {

void DriverCatalog::Refresh() {
  std::string problem;
  drivers_ = EnumerateDrivers(VirtualCameraFromEnvironment(&problem));
  // Said once: the drivers are looked at more than once at start-up.
  if (!problem.empty() && !environmentReported_) {
    // Set before printing, so later Refresh calls stay quiet.
    environmentReported_ = true;
    std::cerr << "orvantix: " << problem << '\n';
  }
}

const DriverEntry* DriverCatalog::At(int index) const {
  // A returned pointer stays valid only until the next Refresh replaces the vector.
  if (index < 0 || index >= static_cast<int>(drivers_.size())) return nullptr;
  return &drivers_[index];
}

bool IsScene(const DriverEntry& driver) {
  return driver.kind == DriverEntry::Kind::kVirtual &&
         driver.virtualCamera.kind == VirtualCamera::Kind::kScene;
}

bool IsMedia(const DriverEntry& driver) {
  return driver.kind == DriverEntry::Kind::kVirtual && !IsScene(driver);
}

}  // namespace platform::capture
