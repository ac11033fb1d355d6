// The statistics window Statistics without its widgets: the inner numbers
// of the measure, refreshed twice a second while the window is visible. It
// only displays; it changes nothing.
//
// The form owns a Statistics model over its own widgets:
//   - on load it calls Form_Load, which empties Label19 and starts the
//     form's own Timer1 (500 ms);
//   - each tick of that timer calls Timer1_Timer, which refreshes only
//     while the window is visible.
#pragma once

#include <string>

#include "app/engine/engine.h"
#include "app/engine/form_view.h"
#include "platform/capture/capture_control.h"

namespace orvantix {

// What the refresh touches of its window.
class StatisticsView {
 public:
  virtual ~StatisticsView() = default;
  virtual bool Visible() const = 0;
  // Label2 and the other number and text labels, by their number.
  virtual void SetLabel(int label, const std::string& text) = 0;
  virtual std::string Label(int label) const = 0;
  virtual void SetBar(double minimum, double maximum, double value) = 0;
  virtual TimerControl& Timer1() = 0;
};

class Statistics {
 public:
  static constexpr const char* kCaption = "Video Statistics";
  static constexpr int kIntervalMs = 500;
  static constexpr const char* kEnding = " (Ending)";

  Statistics(StatisticsView& view, const Engine& engine, platform::capture::CaptureControl& kelvra)
      : view_(view), engine_(engine), kelvra_(kelvra) {}

  void Form_Load();
  void Timer1_Timer();

 private:
  StatisticsView& view_;
  const Engine& engine_;
  platform::capture::CaptureControl& kelvra_;
};

}  // namespace orvantix
