#include "app/engine/engine.h"
#include "app/engine/menu_names.h"

namespace orvantix {

void Engine::AddLogEntry(const std::string& first, const std::string& second,
                         const std::string& filePath) {
  // The camera is the device menu's entry of the driver in use; without
  // that entry there is nothing to write, message rows included.
  const int entry = kelvra_.DriverIndex() + menu::kFirstDeviceEntry;
  if (!view_.HasMenuArrayEntry(menu::kDevice, entry)) return;
  const std::string camera = view_.MenuArray(menu::kDevice, entry).Caption();
  const std::string failure = log_.AddLogEntry(first, second, filePath, camera, state_.Threshold);
  if (!failure.empty()) Note("activity log row not written: " + failure);
}

}  // namespace orvantix
