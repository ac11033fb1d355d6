/*
 * Builds the status snapshot from the panel texts the engine keeps and the watch cycle's flags,
 * and keeps that copy in step with the view whenever a panel is set.
 */
#include "app/engine/engine.h"
#include "app/engine/menu_names.h"
#include "app/engine/state_words.h"

namespace orvantix {

WatchStatus Engine::Status() const {
  WatchStatus status;
  status.deviationText = panels_[kPanelDeviation - 1];
  status.stateWord = panels_[kPanelState - 1];
  status.refreshText = panels_[kPanelRefresh - 1];
  status.stopInText = panels_[kPanelStopIn - 1];
  status.message = panels_[kPanelMessage - 1];
  status.watching = cycle_.Armed();
  status.recording = cycle_.Recording();
  status.startPending = cycle_.StartPending();
  status.mailing = cycle_.Mailing();
  status.repairing = cycle_.Repairing();
  status.cameraReady = cameraReady_;
  // The camera is empty when the current driver index has no name in cameras_.
  status.camera = CameraCaption().value_or("");
  return status;
}

void Engine::Show(int panel, const std::string& text) {
  // Panels outside 1..5 are ignored, so panels_ is never indexed out of range; panel n lives at
  // panels_[n-1].
  if (panel < kPanelDeviation || panel > kPanelMessage) return;
  panels_[static_cast<std::size_t>(panel - 1)] = text;
  view_.SetPanelText(panel, text);
}

void Engine::SetCameraReady(bool ready) {
  cameraReady_ = ready;
  // Start/Stop is enabled exactly when a camera is ready.
  view_.Menu(menu::kStartStop).SetEnabled(ready);
}

void Engine::RemoteConsoleUnavailable() { Show(kPanelMessage, panel_text::kRemoteUnavailable); }

std::optional<std::string> Engine::CameraCaption() const {
  const auto camera = cameras_.find(kelvra_.DriverIndex());
  if (camera == cameras_.end()) return std::nullopt;
  return camera->second;
}

}  // namespace orvantix
