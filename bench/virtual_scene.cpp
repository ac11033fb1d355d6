/*
 * Sets the scene and its frame size in the environment before the capture widget is made, then
 * selects the first driver slot named as the virtual camera, at 25 frames a second.
 */
#include "bench/virtual_scene.h"

#include <cstdlib>

#include "platform/capture/environment.h"

namespace orvanta::bench {

std::unique_ptr<platform::capture::CaptureWidget> OpenScene(
    const std::string& size, platform::capture::CaptureEvents& sink) {
  using platform::capture::CaptureWidget;
  ::setenv(platform::capture::kVirtualCameraVariable, "scene", 1);
  ::setenv(platform::capture::kVirtualCameraSizeVariable, size.c_str(), 1);
  auto widget = std::make_unique<CaptureWidget>();
  widget->SetEventSink(&sink);
  widget->SetFrameRate(25);
  for (int index = 0; index < CaptureWidget::kMaxDrivers; ++index) {
    if (widget->DriverName(index).starts_with("Virtual camera")) {
      widget->SetDriverIndex(index);
      return widget;
    }
  }
  // No slot is named as the virtual camera, so the widget is dropped and the caller gets null.
  return nullptr;
}

}  // namespace orvanta::bench
