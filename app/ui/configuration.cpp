/*
 * Backs the configuration dialog with plain logic over the ConfigurationView, Engine, capture,
 * settings, listener and power interfaces. Form_Load copies the engine's state, the capture rate,
 * the listener's address, the standby note and the saver list into the view. Command1_Click reads
 * the view back, checks the folder and the free-space limit, hands a WatchConfiguration to the
 * engine, applies APM, stores each value through Settings and closes the view. Both the load and
 * Text1_LostFocus refresh the status line through ShowFreeSpace, and typed numbers pass through
 * LeadingNumber, which ignores trailing text.
 */
#include "app/ui/configuration.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <locale>

#include "app/engine/password.h"
#include "app/engine/switches.h"
#include "app/engine/text_format.h"

namespace orvantix {

namespace {

// Strips spaces only, not tabs or newlines, from both ends. An empty or all-space text gives "",
// and "  /v/ " gives "/v/".
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A NaN fails the >= test and gives 0, as does anything below the int32 minimum; values above the
// maximum are capped. For example, 2.5 gives 2, 3.5 gives 4 and 1e12 gives 2147483647.
std::int32_t RoundToInt32(double value) {
  // Halves go to the even neighbour (the default rounding mode).
  const double rounded = std::nearbyint(value);
  if (!(rounded >= std::numeric_limits<std::int32_t>::min())) return 0;
  return static_cast<std::int32_t>(
      std::min<double>(rounded, std::numeric_limits<std::int32_t>::max()));
}

std::string FpsToolTip(int value) { return DecimalText(value) + " fps"; }

}  // namespace

Configuration::Configuration(ConfigurationView& view, Engine& engine,
                             platform::capture::CaptureControl& kelvra,
                             platform::settings::SettingsStore& store,
                             platform::system::SystemServices& system, ListenerControl* listener,
                             PowerAndSavers& power)
    : view_(view),
      engine_(engine),
      kelvra_(kelvra),
      settings_(store),
      system_(system),
      listener_(listener),
      power_(power) {}

// Scans the longest prefix made of spaces, an optional sign, digits and an optional fraction, and
// passes only that prefix to std::stod. Exponents are not taken, so "1e3" reads as 1. Other
// examples: "  -2.5kB" gives -2.5, ".5" gives 0.5 and "5." gives 5.
double Configuration::LeadingNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  }
  // No digit was read, as in "", "-" or a lone ".".
  if (i == digits || (i == digits + 1 && text[digits] == '.')) return 0;
  try {
    // The catch covers std::out_of_range, which stod throws for a digit run too long for a double.
    return std::stod(text.substr(start, i - start));
  } catch (const std::exception&) {
    return 0;
  }
}

// "%.1f" rounds to one decimal, so 12.46 becomes "12.5", and a ',' locale then shows "12,5".
std::string Configuration::FreeSpaceText(double megabytes) {
  char number[64];
  std::snprintf(number, sizeof number, "%.1f", megabytes);
  std::string text = number;
  // The number itself is formatted in the C locale; only the separator is
  // the user's.
  try {
    // std::locale("") throws std::runtime_error when the environment names a locale that does not
    // exist; the text then keeps its '.'.
    const char separator = std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    std::replace(text.begin(), text.end(), '.', separator);
  } catch (const std::runtime_error&) {
  }
  return "Free space on selected drive is " + text + " MB";
}

void Configuration::ShowFreeSpace(const std::string& folder) {
  view_.SetFreeSpaceText(FreeSpaceText(system_.FreeSpaceMB(folder)));
}

void Configuration::Slider1_Change() { view_.SetSliderToolTip(FpsToolTip(view_.SliderValue())); }

// The unreadable note and a disabled Check2 are set before the read, so they stay on view if
// ReadStandbyNote throws out of this method.
void Configuration::Form_Load() {
  const EngineState& state = engine_.State();
  view_.SetText(1, state.VidPath);
  view_.SetText(2, state.EMail);
  view_.SetText(3, state.SMTPServer);

  // A rate the slider cannot show is shown at its nearest end.
  view_.SetSliderValue(std::clamp(static_cast<int>(kelvra_.FrameRate()), kMinFps, kMaxFps));
  // The rate cannot change while capturing; Command1_Click also sets it only when not capturing.
  view_.SetSliderEnabled(!kelvra_.IsCapturing());
  view_.SetSliderToolTip(FpsToolTip(view_.SliderValue()));

  view_.SetText(4, DecimalText(state.LowSpace));
  view_.SetText(5, state.RemotePW);
  // The local address is shown only when a remote password is set and a listener exists.
  if (!state.RemotePW.empty() && listener_)
    view_.SetText(6, listener_->LocalIP());
  else
    view_.SetLocalAddressVisible(false);

  view_.SetChecked(1, state.Notify != 0);
  view_.SetChecked(2, state.APM != 0);

  view_.SetPowerNote(kStandbyUnreadable);
  view_.SetCheckEnabled(2, false);
  const StandbyNote note = power_.ReadStandbyNote();
  view_.SetPowerNote(note.text);
  view_.SetCheckEnabled(2, note.check2Enabled);

  const ScreenSaverList savers = power_.ScreenSavers();
  view_.SetSaverEntries(savers.entries, savers.selected);

  // Uses the stored folder, not the text box's current text.
  ShowFreeSpace(state.VidPath);
}

void Configuration::Command1_Click() {
  const std::string folder = Trim(view_.Text(1));
  // Recordings need a folder: a file of that name would fail every one.
  std::error_code ec;
  // The error_code overload makes an unreadable path count as missing instead of throwing.
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
    view_.MessageBox(kMissingFolder, MsgBoxStyle::kExclamationOk);
    return;
  }

  const std::string limit = Trim(view_.Text(4));
  // Free space is asked for the untrimmed box text. For example, 50 MB free against "100MB" gives
  // 50 < 100 and shows the warning. Answering No leaves the dialog open with nothing taken over.
  if (system_.FreeSpaceMB(view_.Text(1)) < LeadingNumber(limit)) {
    const std::string warning =
        "Warning: There is less diskspace available on the selected drive than the " +
        view_.Text(4) +
        " MB you just entered. The program WILL NOT start capturing under these "
        "circumstances. Do you really want to continue ?";
    if (view_.MessageBox(warning, MsgBoxStyle::kExclamationYesNo) != MsgBoxResult::kYes) return;
  }

  WatchConfiguration taken;
  // The folder is non-empty here, so back() is valid. "/video" becomes "/video/".
  taken.VidPath = folder.back() == '/' ? folder : folder + "/";
  taken.EMail = Trim(view_.Text(2));
  taken.SMTPServer = Trim(view_.Text(3));
  if (!kelvra_.IsCapturing()) kelvra_.SetFrameRate(view_.SliderValue());
  // For example, "20.5" becomes 20 (halves go to the even neighbour).
  taken.LowSpace = RoundToInt32(LeadingNumber(limit));
  // The engine gets the password as typed. A password of only spaces still takes the cleared
  // branch below.
  taken.RemotePW = view_.Text(5);
  taken.Notify = view_.Checked(1) ? 1 : 0;
  taken.APM = view_.Checked(2) ? 1 : 0;
  taken.SAVER = view_.SaverText();
  engine_.TakeOverConfiguration(taken);
  power_.ApplyAPM(taken.APM);

  // The values above are in effect already when the password is refused:
  // the dialog stays open and nothing has been stored.
  if (!Trim(taken.RemotePW).empty()) {
    // An empty encoding is the refusal signal.
    const std::string stored = EncodePassword(taken.RemotePW);
    if (stored.empty()) {
      view_.MessageBox(kBadPassword, MsgBoxStyle::kExclamationOk);
      return;
    }
    settings_.Save(keys::kRemotePW, stored);
    // The listener is opened only when it is closed (State 0) and the engine's CommandSwitches
    // does not have NoRemote set.
    if (listener_ && listener_->State() == 0 && !engine_.CommandSwitches().NoRemote) {
      listener_->Bind();
      listener_->Listen();
    }
  } else {
    settings_.Save(keys::kRemotePW, "");
    if (listener_ && listener_->State() != 0) listener_->Close();
  }

  // These are stored only after the password step has passed. The rate saved is whatever kelvra
  // reports, which is unchanged while capturing.
  settings_.Save(keys::kVidPath, taken.VidPath);
  settings_.Save(keys::kEMail, taken.EMail);
  settings_.Save(keys::kSMTPServer, taken.SMTPServer);
  settings_.Save(keys::kCaptureFPS, DecimalText(kelvra_.FrameRate()));
  settings_.Save(keys::kLowSpace, DecimalText(taken.LowSpace));
  settings_.Save(keys::kNotify, DecimalText(taken.Notify));
  settings_.Save(keys::kAPM, DecimalText(taken.APM));
  settings_.Save(keys::kSaver, taken.SAVER);
  view_.Close();
}

}  // namespace orvantix
