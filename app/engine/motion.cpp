#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/engine/deviation.h"
#include "app/engine/engine.h"
#include "app/engine/menu_names.h"
#include "app/engine/state_words.h"

namespace orvantix {

namespace {

// The date-time text without ".", "/" and ":", blanks as "-".
std::string FileNameFromDateTime(const std::string& text) {
  std::string name;
  name.reserve(text.size());
  for (const char c : text) {
    if (c == '.' || c == '/' || c == ':') continue;
    name += (c == ' ') ? '-' : c;
  }
  return name;
}

}  // namespace

std::string Engine::FreeCaptureFile(const std::string& startText) const {
  // Names have one-second resolution: another instance on the folder, or a
  // clock set back, must not make a recording overwrite an earlier one.
  const std::string stem = state_.VidPath + FileNameFromDateTime(startText);
  std::string name = stem + ".avi";
  std::error_code ec;
  for (int n = 1; std::filesystem::exists(name, ec); ++n)
    name = stem + "-" + std::to_string(n) + ".avi";
  return name;
}

void Engine::FrameCallback(const platform::capture::FrameHeader& header) {
  if (kelvra_.IsCapturing() || !cycle_.Armed()) return;
  Trace("Frame_Callback", "Begin");
  Frame_Handler(header);
  Trace("Frame_Callback", "End");
}

void Engine::StreamCallback(const platform::capture::FrameHeader& header) {
  Trace("Stream_Callback", "Begin");
  Frame_Handler(header);
  Trace("Stream_Callback", "End");
}

void Engine::StatusCallback(int code, const std::string& text) {
  namespace capture = platform::capture;
  std::string status = text;
  if (!status.empty() && status.back() == '\0') status.pop_back();
  // It may arrive while the recording is being ended, before it is logged.
  if (code == platform::capture::kStatusCaptureError && cycle_.CaptureStarted())
    captureError_ = status;
  state_.DriverStatus = status;
  if (view_.StatisticsVisible()) view_.SetStatisticsDriverStatus(status);

  switch (code) {
    case capture::kStatusDeviceLost:
      Trace("Status_Callback", panel_text::kCameraLost + status);
      Tell({WatchEventKind::kCameraLost, "", status});
      // The capture has ended: the recording ends now, logged with its start
      // time from panel 5, before panel 5 tells of the loss.
      if (cycle_.Recording() && !cycle_.StartPending() && !kelvra_.IsCapturing()) {
        SuspendRecording();
      }
      if (!cycle_.Recording()) Show(kPanelMessage, panel_text::kCameraLost + status);
      break;
    case capture::kStatusDeviceRestored:
      Trace("Status_Callback", status);
      Tell({WatchEventKind::kCameraBack});
      if (panels_[kPanelMessage - 1].starts_with(panel_text::kCameraLost)) Show(kPanelMessage, "");
      break;
    case capture::kStatusReconnectFailed:
    case capture::kStatusSettingsNotSaved:
      Trace("Status_Callback", status);
      break;
    case capture::kStatusDeviceError:
      Trace("Status_Callback", status);
      std::cerr << "orvantix: " << status << '\n';
      break;
    default:
      break;
  }
}

void Engine::SetFrameMeasure(FrameMeasure* measure) {
  measure_ = measure;
  ++measureEpoch_;  // a former measure's results are not waited for
}

void Engine::Frame_Handler(const platform::capture::FrameHeader& header) {
  // Compressing here holds the UI thread: what waits runs first. A frame
  // handed to the measure's workers returns at once.
  if (!measure_) PumpMessages();
  // While a recording is being ended its frames are not decided on: a
  // motion frame there would start a new recording behind the end's back.
  if (!cycle_.Armed() || cycle_.Mailing() || cycle_.Ending()) return;

  Trace("Frame_Handler", "Step 1");
  state_.FrameHeader = header;
  const std::uint32_t n = header.dwBytesUsed;
  if (n > 0 && header.lpData == nullptr) return;  // nothing to measure
  Trace("Frame_Handler", "Step 2");

  if (measure_) {
    measure_->Submit(header.lpData, n, measureEpoch_);
    Trace("Frame_Handler", "Step 3");
    return;
  }
  Trace("Frame_Handler", "Step 3");
  ApplyMeasure(compressor_.CompressedSize(header.lpData, n));
}

void Engine::MeasuredFramesReady() {
  FrameMeasure::Result result;
  while (measure_ && measure_->TakeResult(result)) {
    // A result is taken as a frame of the moment it arrives: dropped after
    // the watch was switched off (also when it is on again), while a mail
    // goes out or a recording is being ended.
    if (result.tag != measureEpoch_ || !cycle_.Armed() || cycle_.Mailing() || cycle_.Ending())
      continue;
    ApplyMeasure(result.size);
  }
}

void Engine::ApplyMeasure(std::int32_t size) {
  if (size == 0) return;

  if (state_.BaseSize == 0) {
    state_.BaseSize = size;
    state_.BaseTime = clock_.SteadyNow();
    ++state_.BaseCount;
  }

  Trace("Frame_Handler", "Step 4");
  const float deviation = DeviationPercent(size, state_.BaseSize);
  Show(kPanelDeviation, DeviationText(deviation, state_.Threshold));

  state_.LastDeviation = deviation;
  state_.LastSize = size;
  ++state_.FrameCount;

  const bool quiet = deviation < state_.Threshold && !cycle_.ForceRecord();
  if (quiet) {
    if (kelvra_.IsCapturing() && !cycle_.StopPending()) {
      Trace("Frame_Handler", "Initiate Stop (variable recording time)");
      state_.StopRequestTime = clock_.SteadyNow();
      cycle_.RequestStop();
    }
  } else {
    // A capture that ended by itself is ended and logged by the next Timer1
    // tick; a start before that would take its file name from it.
    const bool endedCapture = cycle_.Recording() && cycle_.CaptureStarted();
    if (!kelvra_.IsCapturing() && !cycle_.AwaitCalm() && !RetryHeldBack() && !endedCapture) {
      Trace("Frame_Handler", "Initiate Start");
      state_.RecordStartText = NowText();
      // A failure stays in view until a recording succeeds.
      if (state_.RecordingFailure.empty()) Show(kPanelMessage, state_.RecordStartText);
      view_.Menu(menu::kSuspend).SetEnabled(true);
      cycle_.DecideRecording();
      captureError_.clear();
      state_.RecordStartTime = clock_.SteadyNow();
      Show(kPanelState, state_word::kRecording);
      Trace("Frame_Handler", "Set outfile");
      state_.OutFile = FreeCaptureFile(state_.RecordStartText);
      kelvra_.SetCaptureFile(state_.OutFile);
      view_.Timer2().SetInterval(1);
      view_.Timer2().SetEnabled(true);
    }
    if (state_.TimeType == 1 && cycle_.StopPending()) cycle_.CancelStop();
  }

  if (kelvra_.IsCapturing() && state_.TimeType == 2 && !cycle_.StopPending()) {
    Trace("Frame_Handler", "Initiate Stop (fixed recording time)");
    state_.StopRequestTime = clock_.SteadyNow();
    cycle_.RequestStop();
  }

  if (deviation < state_.Threshold && cycle_.AwaitCalm()) {
    cycle_.CalmReturned();
    Show(kPanelState, state_word::kStandby);
  }
}

}  // namespace orvantix
