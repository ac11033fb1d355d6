/*
 * Fills the statistics window from the engine's state and the capture driver on each tick, after
 * Form_Load has cleared the status and started the timer.
 */
#include "app/ui/statistics.h"

#include "app/engine/state_words.h"
#include "app/engine/text_format.h"

namespace orvantix {

namespace {

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

void Statistics::Form_Load() {
  view_.SetLabel(19, "");
  view_.Timer1().SetInterval(kIntervalMs);
  view_.Timer1().SetEnabled(true);
}

void Statistics::Timer1_Timer() {
  // A hidden window reads nothing.
  if (!view_.Visible()) return;
  const EngineState& state = engine_.State();
  view_.SetLabel(2, NumberText(state.BaseCount));
  view_.SetLabel(4, NumberText(state.BaseSize));
  view_.SetLabel(7, NumberText(state.RefreshRemaining));
  view_.SetLabel(10, NumberText(state.FrameCount));
  view_.SetLabel(12, NumberText(state.LastSize));

  // Only written while empty, so the first driver status stays.
  if (view_.Label(15).empty()) view_.SetLabel(15, state.DriverStatus);

  // Full when the frame's deviation reaches the level that counts as motion;
  // a threshold of 0 (a stored sensitivity without a value) shows it empty.
  const double threshold = state.Threshold;
  // E.g. threshold 20 and deviation 35 fill the bar at 20 of 20.
  if (threshold > 0)
    view_.SetBar(0, threshold, std::min<double>(state.LastDeviation, threshold));
  else
    view_.SetBar(0, 1, 0);

  const WatchStatus watch = engine_.Status();
  std::string status = watch.stateWord;
  // A prefix test: any recording word gains " (Ending)" once the stop text has a non-space
  // character.
  if (status.rfind(state_word::kRecording, 0) == 0 && !IsBlank(watch.stopInText)) status += kEnding;
  view_.SetLabel(19, status);

  const int driver = kelvra_.DriverIndex();
  view_.SetLabel(16, kelvra_.DriverName(driver));
  view_.SetLabel(18, kelvra_.DriverVersion(driver));
}

}  // namespace orvantix
