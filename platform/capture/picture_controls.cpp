/*
 * Sends picture controls to the place that holds them for the driver's kind. V4L2 nodes are opened
 * for each List or Apply; a scene forwards to the SceneRenderer made in Reset; other virtual
 * sources keep brightness and contrast here and push them to the pipeline. Reset must run for each
 * newly chosen driver, because List and Apply pick the scene branch from scene_, not from the
 * driver.
 */
#include "platform/capture/picture_controls.h"

#include <algorithm>

#include "platform/capture/driver_catalog.h"
#include "platform/capture/preview_pipeline.h"
#include "platform/capture/scene_renderer.h"
#include "platform/capture/v4l2_device.h"

namespace platform::capture {
namespace {

// These ids only mean something to List and Apply here.
constexpr std::uint32_t kMediaBrightnessId = 1;
constexpr std::uint32_t kMediaContrastId = 2;

}  // namespace

void PictureControls::Reset(const DriverEntry& driver) {
  mediaBrightness_ = 0;
  // The same defaults that List reports for the two controls.
  mediaContrast_ = 100;
  scene_ = IsScene(driver) ? std::make_shared<SceneRenderer>(driver.virtualCamera.calmSeconds,
                                                             driver.virtualCamera.motionSeconds)
                           : nullptr;
}

std::vector<DriverControl> PictureControls::List(const DriverEntry& driver) const {
  if (driver.kind == DriverEntry::Kind::kV4l2) return V4l2Device(driver.device).Controls();
  if (scene_) return scene_->ControlList();
  return {DriverControl::Integer(kMediaBrightnessId, "Brightness", -100, 100, 0, mediaBrightness_),
          DriverControl::Integer(kMediaContrastId, "Contrast", 0, 200, 100, mediaContrast_)};
}

void PictureControls::Apply(const DriverEntry& driver, std::uint32_t id, std::int32_t value,
                            PreviewPipeline* pipeline) {
  if (driver.kind == DriverEntry::Kind::kV4l2) {
    V4l2Device(driver.device).SetControl(id, value);
  } else if (scene_) {
    scene_->SetControl(id, value);
  } else {
    // Values are clamped, so a contrast of 250 is stored as 200; an unknown id changes nothing but
    // still pushes the balance.
    if (id == kMediaBrightnessId) mediaBrightness_ = std::clamp(value, -100, 100);
    if (id == kMediaContrastId) mediaContrast_ = std::clamp(value, 0, 200);
    if (pipeline) pipeline->SetBalance(mediaBrightness_, mediaContrast_);
  }
}

void PictureControls::Prepare(const DriverEntry& driver, PreviewPipeline& pipeline) const {
  // V4L2 and scene drivers are left untouched.
  if (IsMedia(driver)) pipeline.SetBalance(mediaBrightness_, mediaContrast_);
}

}  // namespace platform::capture
