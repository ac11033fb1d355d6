/*
 * Applies the menu choices to the running watch and stores them. SelectDevice switches the capture
 * driver and enables the driver's dialogs and Start/Stop only after the switch succeeded. The
 * radio Select methods share ChooseRadioEntry, which traces, applies the value from the choices
 * table, checks the entry and saves its index. TakeOverConfiguration and SetSuspendRefresh copy
 * values into the state.
 */
#include <array>
#include <climits>
#include <optional>

#include "app/engine/engine.h"
#include "app/engine/menu_names.h"

namespace orvantix {

namespace {

// The value behind entry `index` (1-based) of a radio group, if it has one.
template <typename T, std::size_t N>
std::optional<T> EntryValue(const std::array<T, N>& values, std::int16_t index) {
  // An index of 0, a negative one or one past the table gives no value, and callers then leave the
  // state as it was. Example: sensitivity 3 gives kThresholds[2], 4.0.
  if (index < 1 || static_cast<std::size_t>(index) > N) return std::nullopt;
  return values[static_cast<std::size_t>(index - 1)];
}

// Checks exactly the entry `index` of a menu array, lowest entry first.
void CheckOnly(FormView& view, const char* name, int index) {
  // The bounds and the presence of each entry are asked of the view, since a menu array may have
  // gaps, such as device slots without a driver.
  for (int i = view.MenuArrayLBound(name); i <= view.MenuArrayUBound(name); ++i)
    if (view.HasMenuArrayEntry(name, i)) view.MenuArray(name, i).SetChecked(i == index);
}

}  // namespace

void Engine::SelectDevice(std::int16_t entry) {
  // Everything that needs a camera is disabled before the switch, so a failed switch leaves it
  // disabled.
  for (const char* name : {menu::kFormat, menu::kSource, menu::kCompress})
    view_.Menu(name).SetEnabled(false);
  SetCameraReady(false);
  // Menu entry back to driver index: entry kFirstDeviceEntry is driver 0.
  const int driver = entry - menu::kFirstDeviceEntry;
  Trace("Device_Click", "Select device " + DecimalText(driver));
  try {
    kelvra_.SetDriverIndex(driver);
  } catch (const platform::capture::CaptureError&) {
    view_.MessageBox("The selected video device is currently not available.",
                     MsgBoxStyle::kCriticalOk);
    Trace("Device_Click", "Can't select device");
    // INT_MIN matches no entry, so every device entry ends unchecked.
    CheckOnly(view_, menu::kDevice, INT_MIN);
    // With Start/Stop disabled a running watch could no longer be switched
    // off, so it is switched off here.
    if (cycle_.Armed()) StartStop();
    return;
  }
  Trace("Device_Click", "Device selected");
  CheckOnly(view_, menu::kDevice, entry);
  // Only a successful switch is saved, and it is saved as the menu entry number.
  settings_.Save(keys::kCamera, DecimalText(entry));
  view_.Menu(menu::kFormat).SetEnabled(kelvra_.HasFormatDialog());
  view_.Menu(menu::kSource).SetEnabled(kelvra_.HasSourceDialog());
  // Compression is always enabled once a device works, unlike the two driver dialogs.
  view_.Menu(menu::kCompress).SetEnabled(true);
  SetCameraReady(true);
}

void Engine::ChooseRadioEntry(const RadioGroup& group, std::int16_t index,
                              const std::function<void()>& apply) {
  Trace(group.context, group.firstStep);
  // apply runs before the entry is checked and the index saved, so an index with no value in the
  // table is still stored.
  apply();
  CheckOnly(view_, group.menu, index);
  settings_.Save(group.key, DecimalText(index));
  Trace(group.context, group.lastStep);
}

void Engine::SelectSensitivity(std::int16_t index) {
  ChooseRadioEntry({menu::kSensitivity, keys::kSensitivity, "Sensitivity_Click",
                    "Change sensitivity", "Sensitivity changed"},
                   index, [&] {
                     if (auto value = EntryValue(choices::kThresholds, index))
                       state_.Threshold = *value;
                   });
}

void Engine::SelectTimeType(std::int16_t index) {
  // The stop rule takes any index as it is; only 1 and 2 have entries.
  ChooseRadioEntry({menu::kTimeType, keys::kTimeType, "RecType_Click", "Change Recording Time Type",
                    "Recording Time Type changed"},
                   index, [&] { state_.TimeType = index; });
}

void Engine::SelectRecordingTime(std::int16_t index) {
  ChooseRadioEntry(
      {menu::kRec, keys::kRecStop, "Rec_Click", "Change Recording Time", "Recording Time changed"},
      index, [&] {
        // An index outside 1..6 keeps the previous RecordSeconds.
        if (auto value = EntryValue(choices::kRecordSeconds, index)) state_.RecordSeconds = *value;
      });
}

void Engine::SelectRefreshTime(std::int16_t index) {
  ChooseRadioEntry({menu::kRefresh, keys::kNewBase, "Refresh_Click", "Change Refresh Time",
                    "Refresh Time changed"},
                   index, [&] {
                     // The last entry's value is 0 seconds.
                     if (auto value = EntryValue(choices::kRefreshSeconds, index))
                       state_.RefreshSeconds = *value;
                   });
}

void Engine::TakeOverConfiguration(const WatchConfiguration& configuration) {
  // Only the state is written: nothing here saves to the store or touches the remote listener, and
  // RemotePW is taken as clear text, not decoded.
  state_.VidPath = configuration.VidPath;
  state_.EMail = configuration.EMail;
  state_.SMTPServer = configuration.SMTPServer;
  state_.LowSpace = configuration.LowSpace;
  state_.RemotePW = configuration.RemotePW;
  state_.Notify = configuration.Notify;
  state_.APM = configuration.APM;
  state_.SAVER = configuration.SAVER;
}

void Engine::SetSuspendRefresh(bool on) {
  view_.Menu(menu::kSuspendRefresh).SetChecked(on);
  state_.SuspendRefresh = on;
  // Saved through BoolText and read back at start-up by ParseBool.
  settings_.Save(keys::kSuspendRefresh, BoolText(on));
}

}  // namespace orvantix
