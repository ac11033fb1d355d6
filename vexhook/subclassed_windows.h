// The hooked windows of one thread: each with the procedure it had before
// the shared one was put on it, and its subscriptions.
#pragma once

#include <memory>
#include <vector>

#include "platform/window/window_proc.h"
#include "vexhook/subclassers.h"

namespace vexhook {

class SubclassedWindow {
 public:
  explicit SubclassedWindow(Handle hWnd) : hWnd_(hWnd) {}

  Handle HWnd() const { return hWnd_; }
  void SetHWnd(Handle hWnd) { hWnd_ = hWnd; }
  // Null until the shared procedure has been put on the window.
  platform::window::WindowProc OriginalWindowFunction() const { return original_; }
  void SetOriginalWindowFunction(platform::window::WindowProc original) { original_ = original; }
  Subclassers& ContainedSubclassers() { return subclassers_; }

 private:
  Handle hWnd_;
  platform::window::WindowProc original_;
  Subclassers subclassers_;
};

class SubclassedWindows {
 public:
  using Entry = std::shared_ptr<SubclassedWindow>;

  // Inserts at the first position, so the newest window comes first.
  // Throws std::invalid_argument when the window is present.
  Entry Add(Handle hWnd);
  // Get or create.
  Entry ReturnObject(Handle hWnd);
  // Null when the window is not hooked.
  Entry Find(Handle hWnd) const;
  // Position 1 is the first; throws std::out_of_range outside 1..Count.
  Entry Item(int position) const;
  int Count() const { return static_cast<int>(entries_.size()); }
  bool Remove(Handle hWnd);
  // Ends every window and subscription and starts empty.
  void Clear();
  std::vector<Entry> Snapshot() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace vexhook
