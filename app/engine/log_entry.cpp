#include "app/engine/engine.h"

namespace orvantix {

void Engine::AddLogEntry(const std::string& first, const std::string& second,
                         const std::string& filePath) {
  // Without the camera's menu entry there is nothing to write, message rows
  // included.
  const auto camera = CameraCaption();
  if (!camera) return;
  const std::string failure = log_.AddLogEntry(first, second, filePath, *camera, state_.Threshold);
  if (!failure.empty()) Note("activity log row not written: " + failure);
}

}  // namespace orvantix
