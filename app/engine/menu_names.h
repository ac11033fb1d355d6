// Names of the main window's menu items and menu arrays. The engine, the
// menu commands, the form and the remote console all reach the menus
// through these names, never through literals.
#pragma once

namespace orvantix::menu {

// Menu bar
inline constexpr const char* kStartStop = "mnuStartStop";
inline constexpr const char* kSuspend = "mnuSuspend";
inline constexpr const char* kSettings = "mnuSettings";
inline constexpr const char* kLog = "mnuLog";
inline constexpr const char* kHelpMain = "mnuHelpMain";

// Start/Stop
inline constexpr const char* kStart = "mnuStart";
inline constexpr const char* kTimer = "mnuTimer";

// Settings
inline constexpr const char* kDeviceMain = "mnuDeviceMain";
inline constexpr const char* kSource = "mnuSource";
inline constexpr const char* kFormat = "mnuFormat";
inline constexpr const char* kCompress = "mnuCompress";
inline constexpr const char* kAudio = "mnuAudio";
inline constexpr const char* kAudioFormat = "mnuAudioFormat";
inline constexpr const char* kSensitivityMain = "mnuSensitivityMain";
inline constexpr const char* kRecordingMain = "mnuRecordingMain";
inline constexpr const char* kRefreshBase = "mnuRefreshBase";
inline constexpr const char* kSuspendRefresh = "mnuSuspendRefresh";
inline constexpr const char* kStat = "mnuStat";
inline constexpr const char* kConfig = "mnuConfig";

// Log
inline constexpr const char* kLogShow = "mnuLogShow";
inline constexpr const char* kLogClear = "mnuLogClear";

// Help
inline constexpr const char* kDoc = "mnuDoc";
inline constexpr const char* kOnline = "mnuOnline";
inline constexpr const char* kAbout = "mnuAbout";

// Menu arrays (radio groups); entries are addressed by index.
inline constexpr const char* kDevice = "mnuDevice";  // 1 "(none)", 2.. the drivers
inline constexpr const char* kSensitivity = "mnuSensitivity";
inline constexpr const char* kTimeType = "mnuTimeType";
inline constexpr const char* kRec = "mnuRec";
inline constexpr const char* kRefresh = "mnuRefresh";

// The device menu's entry of driver 0; driver i is entry i + kFirstDeviceEntry.
inline constexpr int kFirstDeviceEntry = 2;
inline constexpr int kNoDeviceEntry = 1;

}  // namespace orvantix::menu
