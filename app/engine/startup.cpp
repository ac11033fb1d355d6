/*
 * Brings the engine up from the stored settings and winds it down again. Form_Load sets the
 * caption and optional tracing, and lists the capture drivers into the device menu. It then reads
 * each stored key through StoredInt, StoredIndex or ParseBool, each falling back to the defaults
 * table, and hands the values to the camera, the state and the Select methods. Next it places the
 * window inside the available area, and last it starts the watch when the Start switch is given
 * and a camera is ready. Form_Unload switches an armed watch off and saves the window's place for
 * the next start.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>

#include "app/engine/engine.h"
#include "app/engine/menu_names.h"
#include "app/engine/password.h"
#include "app/engine/state_words.h"
#include "app/version.h"

namespace orvantix {

namespace {

// A stored index or measure; the fallback when the text is not a number
// that fits.
std::int32_t StoredInt(Settings& settings, const char* key, std::int32_t fallback,
                       std::int32_t low = INT_MIN, std::int32_t high = INT_MAX) {
  // The fallback is also the text asked for when the key is absent, so a missing key and a
  // non-number both end in it. Example: "5.6" rounds to 6, while "70000" read for an index lies
  // above SHRT_MAX and gives the fallback.
  const double value = ParseNumber(settings.Get(key, std::to_string(fallback)), fallback);
  const double rounded = std::nearbyint(value);
  // Written as a negation so that a NaN, which fails both comparisons, also takes the fallback.
  if (!(rounded >= low && rounded <= high)) return fallback;
  return static_cast<std::int32_t>(rounded);
}

// The range is limited to int16 before the cast, so the cast never wraps.
std::int16_t StoredIndex(Settings& settings, const char* key, std::int16_t fallback) {
  return static_cast<std::int16_t>(StoredInt(settings, key, fallback, SHRT_MIN, SHRT_MAX));
}

// A stored placement that does not fit the screens would make a window of
// any size the store says (gigabytes of backing store): keep it inside.
Rect ClampedTo(const Rect& area, Rect rect) {
  // Sizes are clamped first because the upper bound of each position depends on them. Example: an
  // area of 0,0 1920x1080 and a stored width of 5000 at left 3000 give width 1920, then a left
  // range of 0..0, so left 0.
  rect.width = std::clamp(rect.width, 0, std::max(area.width, 0));
  rect.height = std::clamp(rect.height, 0, std::max(area.height, 0));
  rect.left = std::clamp(rect.left, area.left, area.left + area.width - rect.width);
  rect.top = std::clamp(rect.top, area.top, area.top + area.height - rect.height);
  return rect;
}

std::string WithTrailingSlash(std::string folder) {
  // An empty folder stays empty rather than turning into "/".
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

void Engine::Form_Load() {
  const std::string caption = std::string(kTitle) + " V" + version::kShortText;
  view_.SetCaption(caption);

  state_.DebugMode = false;
  if (switches_.Debug) {
    state_.DebugMode = true;
    // Without a writable trace file the program still runs, untraced.
    if (!tracer_.Open(options_.traceFilePath))
      std::cerr << "orvantix: cannot open the trace file " << options_.traceFilePath << ": "
                << tracer_.OpenError() << "; running untraced\n";
    Trace("Init", caption);
    view_.SetCaption(caption + "  D E B U G");
  }

  state_.DeviceCount = 0;
  if (!switches_.NoHw) {
    // Every driver slot is probed and empty names are skipped. A driver's menu entry is its index
    // plus kFirstDeviceEntry, and cameras_ keeps its name under the driver index for
    // CameraCaption.
    for (int index = 0; index < platform::capture::CaptureControl::kMaxDrivers; ++index) {
      const std::string name = kelvra_.DriverName(index);
      if (name.empty()) continue;
      Trace("Init", "Hardware detected: " + name);
      ++state_.DeviceCount;
      view_.LoadMenuArrayEntry(menu::kDevice, index + menu::kFirstDeviceEntry);
      MenuItem& entry = view_.MenuArray(menu::kDevice, index + menu::kFirstDeviceEntry);
      entry.SetCaption(name);
      cameras_[index] = name;
      entry.SetEnabled(true);
      entry.SetChecked(false);
      entry.SetVisible(true);
      // The "no device" entry hides once any driver is found.
      view_.MenuArray(menu::kDevice, menu::kNoDeviceEntry).SetVisible(false);
    }
  }

  if (state_.DeviceCount > 0) {
    // The stored Camera value is a menu entry number, not a driver index; SelectDevice takes the
    // offset off.
    SelectDevice(StoredIndex(settings_, keys::kCamera, defaults::kCamera));
  } else {
    // Without a camera, the driver dialogs and Start/Stop stay disabled.
    for (const char* name : {menu::kFormat, menu::kSource, menu::kCompress})
      view_.Menu(name).SetEnabled(false);
    SetCameraReady(false);
  }

  kelvra_.SetCaptureAudio(
      ParseBool(settings_.Get(keys::kAudio, BoolText(defaults::kAudio)), defaults::kAudio));
  // A stored audio choice is dropped when the driver has no audio, and the audio menus are then
  // hidden.
  if (!kelvra_.HasAudio()) kelvra_.SetCaptureAudio(false);
  view_.Menu(menu::kAudio).SetChecked(kelvra_.CaptureAudio());
  view_.Menu(menu::kAudio).SetVisible(kelvra_.HasAudio());
  view_.Menu(menu::kAudioFormat).SetVisible(kelvra_.HasAudio());

  Show(kPanelState, state_word::kOff);

  // Options 1 to 9 of the capture control get these fixed values at every start; they are not
  // settings.
  constexpr int kFixedOptions[] = {0, 0, 0, 1, 1, 0, 0, 0, 100};
  for (int i = 0; i < 9; ++i) kelvra_.SetOption(i + 1, kFixedOptions[i]);
  // A rate below one frame a second would stall the camera: take the default.
  kelvra_.SetFrameRate(StoredInt(settings_, keys::kCaptureFPS, defaults::kCaptureFPS, 1, 1000));

  state_.NoOverlay = switches_.NoOverlay;
  if (state_.NoOverlay) Show(kPanelMessage, panel_text::kOverlayDisabled);

  // Each Select method checks its radio entry and saves the index, so the index read here is
  // written back as it was read.
  SelectSensitivity(StoredIndex(settings_, keys::kSensitivity, defaults::kSensitivity));
  SelectRecordingTime(StoredIndex(settings_, keys::kRecStop, defaults::kRecStop));
  SelectTimeType(StoredIndex(settings_, keys::kTimeType, defaults::kTimeType));
  SelectRefreshTime(StoredIndex(settings_, keys::kNewBase, defaults::kNewBase));
  state_.SuspendRefresh =
      ParseBool(settings_.Get(keys::kSuspendRefresh, BoolText(defaults::kSuspendRefresh)),
                defaults::kSuspendRefresh);
  view_.Menu(menu::kSuspendRefresh).SetChecked(state_.SuspendRefresh);

  Trace("Init", "Telnet Init Begin");
  // Ports below 1024 need root on Linux, so the port is a setting.
  state_.RemotePort = StoredInt(settings_, keys::kRemotePort, defaults::kRemotePort, 1, 65535);
  // Without a remote console object, the port is only kept in the state.
  if (remote_) remote_->SetLocalPort(state_.RemotePort);
  // The options' videos folder is the default, and the slash keeps the rule that VidPath ends with
  // "/".
  state_.VidPath = WithTrailingSlash(settings_.Get(keys::kVidPath, options_.defaultVidPath));
  state_.EMail = settings_.Get(keys::kEMail, defaults::kEMail);
  state_.SMTPServer = settings_.Get(keys::kSMTPServer, defaults::kSMTPServer);
  state_.LowSpace = StoredInt(settings_, keys::kLowSpace, defaults::kLowSpace);
  state_.MaxRecordSeconds =
      StoredInt(settings_, keys::kMaxRecordSeconds, defaults::kMaxRecordSeconds, 0);
  state_.RemotePW = settings_.Get(keys::kRemotePW, defaults::kRemotePW);
  // An empty stored password means no remote console. Listening starts only when the decoded
  // password is non-empty and the NoRemote switch is off; a failure to listen is shown in panel 5
  // and start-up goes on.
  if (!state_.RemotePW.empty()) {
    state_.RemotePW = DecodePassword(state_.RemotePW);
    if (!state_.RemotePW.empty() && !switches_.NoRemote) {
      Trace("Init", "Telnet Bind/Listen");
      if (remote_ && !remote_->StartListening())
        Show(kPanelMessage, panel_text::kRemoteUnavailable);
    }
  }

  state_.Notify = StoredInt(settings_, keys::kNotify, defaults::kNotify);
  state_.APM = StoredInt(settings_, keys::kAPM, defaults::kAPM);
  state_.SAVER = settings_.Get(keys::kSaver, defaults::kSaver);

  cycle_.Load();
  view_.Timer1().SetInterval(250);
  view_.LoadStatistics();
  log_.CreateFromTemplateIfMissing();
  if (hook_) hook_->HookMessages();

  // The window's size before the stored placement is applied is kept as the previous size,
  // together with the picture frame's size.
  const Rect current = view_.WindowRect();
  state_.PrevWidth = current.width;
  state_.PrevHeight = current.height;
  state_.PicFrameWidth = view_.PicFrameRect().width;
  state_.PicFrameHeight = view_.PicFrameRect().height;

  Trace("Init", "Position Window");
  Rect placed;
  placed.left = StoredInt(settings_, keys::kPosLeft, defaults::kPosLeft);
  placed.top = StoredInt(settings_, keys::kPosTop, defaults::kPosTop);
  // Sizes have a lower bound of 0 so a negative one falls back to the default; positions take any
  // number, and ClampedTo brings them into the area.
  placed.width = StoredInt(settings_, keys::kPosWidth, defaults::kPosWidth, 0);
  placed.height = StoredInt(settings_, keys::kPosHeight, defaults::kPosHeight, 0);
  view_.SetWindowRect(ClampedTo(view_.AvailableArea(), placed));

  // Start-up may have written panel 5 over the repair's note.
  if (cycle_.Repairing()) RepairStarted();
  // A running repair takes the start over, so StartStop is called only when no repair is in
  // progress.
  if (switches_.Start && cameraReady_) {
    if (cycle_.Repairing())
      cycle_.StartAfterRepair();
    else
      StartStop();
  }
}

void Engine::Form_Unload() {
  // An armed watch is switched off through StartStop before anything is saved.
  if (cycle_.Armed()) StartStop();

  // The place is saved as it is now; ClampedTo brings it back on screen at the next start.
  const Rect window = view_.WindowRect();
  settings_.Save(keys::kPosLeft, DecimalText(window.left));
  settings_.Save(keys::kPosTop, DecimalText(window.top));
  settings_.Save(keys::kPosWidth, DecimalText(window.width));
  settings_.Save(keys::kPosHeight, DecimalText(window.height));
  if (hook_) hook_->UnhookMessages();

  view_.UnloadStatistics();

  // Tracing is closed last, so the steps of the unload are still traced.
  if (state_.DebugMode) {
    Trace("End", "Unload completed");
    tracer_.Close();
    state_.DebugMode = false;
  }
}

}  // namespace orvantix
