// The status bar's panels and the words the watch shows in panel 2. The
// remote console and the statistics window read the same words through
// Engine::Status().
#pragma once

namespace orvantix {

enum StatusPanel : int {
  kPanelDeviation = 1,  // current deviation against the base, in %
  kPanelState = 2,      // one of the state words below
  kPanelRefresh = 3,    // time to the next base image
  kPanelStopIn = 4,     // time to the end of the recording
  kPanelMessage = 5,    // start time of the recording, or a message
};

namespace state_word {
inline constexpr const char* kOff = "OFF";
inline constexpr const char* kStandby = "STANDBY";
inline constexpr const char* kRecording = "RECORDING";
inline constexpr const char* kRecorded = "RECORDED";
inline constexpr const char* kMailing = "MAILING";
}  // namespace state_word

namespace panel_text {
inline constexpr const char* kLowDiskSpace = "LOW DISK SPACE";
inline constexpr const char* kOverlayDisabled = "Overlay disabled";
inline constexpr const char* kWait = "Wait";
inline constexpr const char* kCaptureStopped = "Recording ended: the capture stopped";
inline constexpr const char* kRecordingFailed = "Recording failed: ";
inline constexpr const char* kRemoteUnavailable = "Remote control unavailable";
inline constexpr const char* kNoFramesWritten = "no frame was written";
inline constexpr const char* kCameraLost = "Camera lost: ";
inline constexpr const char* kRepairingRecording = "Repairing recording …";
inline constexpr const char* kNotApplicable = "n/a";  // panels 1 and 3 while a mail goes out
}  // namespace panel_text

}  // namespace orvantix
