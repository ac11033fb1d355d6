// The picture controls of the connected source, whatever its kind: a V4L2
// device's own, the virtual scene's (its renderer keeps them), or the
// brightness and contrast that the pipeline applies to a file or stream.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/capture/driver_list.h"
#include "platform/capture/driver_settings.h"

namespace platform::capture {

class PreviewPipeline;
class SceneRenderer;

class PictureControls {
 public:
  // Another device was chosen: its own scene (when it is one), defaults
  // for a file's balance.
  void Reset(const DriverEntry& driver);

  // What the device's pipeline draws the scene with; null for other devices.
  std::shared_ptr<SceneRenderer> Scene() const { return scene_; }

  std::vector<DriverControl> List(const DriverEntry& driver) const;
  // pipeline: the running one, if any; it applies a file's balance.
  void Apply(const DriverEntry& driver, std::uint32_t id, std::int32_t value,
             PreviewPipeline* pipeline);
  // A new pipeline of a file or stream starts with the balance chosen so far.
  void Prepare(const DriverEntry& driver, PreviewPipeline& pipeline) const;

 private:
  std::shared_ptr<SceneRenderer> scene_;
  int mediaBrightness_ = 0;
  int mediaContrast_ = 100;
};

}  // namespace platform::capture
