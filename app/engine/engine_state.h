// The watch's state, owned by the main window's engine. Names are the ones
// the rest of the program uses for them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "app/engine/settings_table.h"
#include "platform/capture/capture_control.h"

namespace orvantix {

using SteadyTime = std::chrono::steady_clock::time_point;

struct EngineState {
  // Start-up
  bool DebugMode = false;
  std::int16_t DeviceCount = 0;
  bool NoOverlay = false;
  std::int32_t PrevWidth = 0;
  std::int32_t PrevHeight = 0;
  // Picture frame size before clamping, so that a window shrunk below the
  // margins and grown again gets its frame back.
  std::int32_t PicFrameWidth = 0;
  std::int32_t PicFrameHeight = 0;

  // Settings read once at start-up
  std::string VidPath;
  std::string EMail;
  std::string SMTPServer;
  std::int32_t LowSpace = defaults::kLowSpace;
  std::string RemotePW;  // decoded
  std::int32_t RemotePort = defaults::kRemotePort;
  int Notify = defaults::kNotify;
  int APM = defaults::kAPM;
  std::string SAVER;
  bool SuspendRefresh = defaults::kSuspendRefresh;

  // Motion detection
  std::int32_t BaseSize = 0;
  SteadyTime BaseTime{};
  float Threshold = choices::kThresholds[defaults::kSensitivity - 1];
  float LastDeviation = 0.0f;
  std::int32_t LastSize = 0;
  std::int32_t FrameCount = 0;
  std::int32_t BaseCount = 0;
  std::string DriverStatus;
  platform::capture::FrameHeader FrameHeader{};
  std::string OutFile;

  // Recording cycle; its phase is Engine::Cycle().
  SteadyTime StopRequestTime{};
  // The built-in choices stay in force when a stored index has no entry.
  std::int16_t RecordSeconds = choices::kRecordSeconds[defaults::kRecStop - 1];
  std::int16_t TimeType = 0;
  std::int16_t RefreshSeconds = choices::kRefreshSeconds[defaults::kNewBase - 1];
  // A recording ends after this long whatever the scene does; 0 = no limit.
  std::int32_t MaxRecordSeconds = defaults::kMaxRecordSeconds;
  SteadyTime RecordStartTime{};
  // The start time text of the recording, as its log row and mail show it.
  std::string RecordStartText;
  // Why the last recording failed, until one succeeds; starts are retried
  // at most every few seconds meanwhile.
  std::string RecordingFailure;
  SteadyTime RecordingFailureTime{};
  std::int16_t RefreshRemaining = 0;
  std::string SnapshotDib;
  std::string SnapshotJpg;
};

}  // namespace orvantix
