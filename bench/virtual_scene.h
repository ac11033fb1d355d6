// The capture control on the virtual camera's scene, for the capture
// benchmarks: 25 frames a second at the given size.
#pragma once

#include <memory>
#include <string>

#include "platform/capture/capture_widget.h"

namespace orvanta::bench {

// Null when no virtual camera could be connected.
std::unique_ptr<platform::capture::CaptureWidget> OpenScene(const std::string& size,
                                                            platform::capture::CaptureEvents& sink);

}  // namespace orvanta::bench
