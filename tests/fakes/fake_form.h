// A main window for engine tests: the menu tree as the real form builds it,
// panels, timers, message boxes with scripted answers, and placement.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/engine/form_view.h"

namespace orvantix::tests {

// Menu item whose state is plain public fields, so a test reads or sets them directly; each
// override just stores or returns its field.
class FakeMenuItem : public MenuItem {
 public:
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  std::string caption;

  void SetEnabled(bool on) override { enabled = on; }
  bool Enabled() const override { return enabled; }
  void SetVisible(bool on) override { visible = on; }
  bool Visible() const override { return visible; }
  void SetChecked(bool on) override { checked = on; }
  bool Checked() const override { return checked; }
  void SetCaption(const std::string& c) override { caption = c; }
  std::string Caption() const override { return caption; }
};

// Timer that never fires by itself; it only records interval and enabled, and a test calls the
// engine's handler when enabled is set.
class FakeTimer : public TimerControl {
 public:
  int interval = 0;
  bool enabled = false;
  void SetInterval(int ms) override { interval = ms; }
  int Interval() const override { return interval; }
  void SetEnabled(bool on) override { enabled = on; }
  bool Enabled() const override { return enabled; }
};

// Form view whose caption, rectangles, statistics flags and panels are public fields that the
// overrides read or write; modal windows are only recorded by name in shown.
class FakeForm : public FormView {
 public:
  FakeForm();

  std::string caption;
  std::map<int, std::string> panels;
  FakeTimer timer1;
  FakeTimer timer2;
  std::deque<MsgBoxResult> answers;  // next message box answers; default Ok/No
  std::vector<std::pair<std::string, MsgBoxStyle>> messages;
  Rect window{0, 0, 7950, 5805};
  bool minimized = false;
  // All rectangles share one unit; available is a 1920 by 1080 area scaled by 15 in that unit.
  Rect available{0, 0, 1920 * 15, 1080 * 15};
  Rect picFrame{0, 0, 7470, 4800};
  // kelvra is inset 120 on each side of picFrame: 7470 - 2*120 = 7230 wide and 4800 - 2*120 = 4560
  // high.
  Rect kelvra{120, 120, 7230, 4560};
  bool statisticsLoaded = false;
  bool statisticsVisible = false;
  std::string statisticsStatus;    // the statistics window's driver status label
  std::vector<std::string> shown;  // modal windows shown, by name
  // Runs when the window is placed, as the real form lays itself out.
  std::function<void()> onResize;

  void SetCaption(const std::string& c) override { caption = c; }
  std::string Caption() const override { return caption; }
  void SetPanelText(int panel, const std::string& text) override { panels[panel] = text; }
  std::string PanelText(int panel) const;
  MenuItem& Menu(const std::string& name) override;
  MenuItem& MenuArray(const std::string& name, int index) override;
  void LoadMenuArrayEntry(const std::string& name, int index) override;
  bool HasMenuArrayEntry(const std::string& name, int index) const override;
  int MenuArrayLBound(const std::string& name) const override;
  int MenuArrayUBound(const std::string& name) const override;
  TimerControl& Timer1() override { return timer1; }
  TimerControl& Timer2() override { return timer2; }
  MsgBoxResult MessageBox(const std::string& text, MsgBoxStyle style) override;
  Rect WindowRect() const override { return window; }
  // Setting the rectangle runs onResize, which the harness wires to the engine's Form_Resize.
  void SetWindowRect(const Rect& rect) override;
  bool IsMinimized() const override { return minimized; }
  Rect AvailableArea() const override { return available; }
  Rect PicFrameRect() const override { return picFrame; }
  // Only width and height change; the left and top stay where they were.
  void SetPicFrameSize(int width, int height) override;
  Rect KelvraRect() const override { return kelvra; }
  void SetKelvraSize(int width, int height) override;
  void LoadStatistics() override { statisticsLoaded = true; }
  // Showing also loads the window, and unloading clears both flags, while hiding clears only
  // visibility.
  void ShowStatistics() override { statisticsLoaded = statisticsVisible = true; }
  void HideStatistics() override { statisticsVisible = false; }
  void UnloadStatistics() override { statisticsLoaded = statisticsVisible = false; }
  bool StatisticsVisible() const override { return statisticsVisible; }
  void SetStatisticsDriverStatus(const std::string& text) override { statisticsStatus = text; }
  void ShowConfigurationModal() override { shown.push_back("Configuration"); }
  void ShowAboutModal() override { shown.push_back("frmAbout"); }
  void ShowTimerFormModal() override { shown.push_back("TimerForm"); }

  // Menu items by name ("mnuStart") or array entry ("mnuRec(3)").
  FakeMenuItem& Item(const std::string& key);
  // Indexes of the checked entries of a menu array.
  std::vector<int> CheckedEntries(const std::string& name) const;

 private:
  // Single menu items by name; Item casts the MenuItem references that Menu returns back to this
  // type.
  std::map<std::string, FakeMenuItem> items_;
  // Each menu array is an ordered map from index to item, so its bounds are its first and last
  // keys.
  std::map<std::string, std::map<int, FakeMenuItem>> arrays_;
};

}  // namespace orvantix::tests
