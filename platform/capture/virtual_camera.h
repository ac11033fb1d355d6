// The virtual camera chosen by the environment (see environment.h): a
// built-in scene with scripted motion, a video file played in a loop, or the
// URI of a network camera.
#pragma once

#include <optional>
#include <string>

#include "platform/capture/environment.h"

namespace platform::capture {

struct VirtualCamera {
  enum class Kind { kScene, kFile, kUri };
  Kind kind = Kind::kScene;
  int calmSeconds = 20;
  int motionSeconds = 5;
  std::string location;  // kFile: path, kUri: URI
  int width = 640;
  int height = 480;

  // "Virtual camera (scene 20/5)", "Virtual camera (file clip.avi)", ...
  std::string Name() const;
};

// nullopt when the value is empty or malformed. A malformed value or size
// (the camera then keeps its default size) is explained in *problem.
std::optional<VirtualCamera> ParseVirtualCamera(const std::string& value, const std::string& size,
                                                std::string* problem = nullptr);
std::optional<VirtualCamera> VirtualCameraFromEnvironment(std::string* problem = nullptr);

}  // namespace platform::capture
