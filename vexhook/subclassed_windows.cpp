/*
 * Holds the hooked windows as shared entries in a vector searched linearly by handle; Add refuses
 * a handle already present, so ReturnObject, Find and Remove each meet at most one match.
 */
#include "vexhook/subclassed_windows.h"

#include <algorithm>
#include <stdexcept>

namespace vexhook {

SubclassedWindows::Entry SubclassedWindows::Add(Handle hWnd) {
  if (Find(hWnd)) throw std::invalid_argument("window already hooked");
  auto entry = std::make_shared<SubclassedWindow>(hWnd);
  // Front insertion: after adding windows A then B, Item(1) is B and Item(2) is A.
  entries_.insert(entries_.begin(), entry);
  return entry;
}

SubclassedWindows::Entry SubclassedWindows::ReturnObject(Handle hWnd) {
  if (Entry existing = Find(hWnd)) return existing;
  return Add(hWnd);
}

SubclassedWindows::Entry SubclassedWindows::Find(Handle hWnd) const {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [hWnd](const Entry& e) { return e->HWnd() == hWnd; });
  return it == entries_.end() ? nullptr : *it;
}

SubclassedWindows::Entry SubclassedWindows::Item(int position) const {
  if (position < 1 || position > Count()) throw std::out_of_range("no such window");
  return entries_[static_cast<std::size_t>(position - 1)];
}

// Only the window's entry leaves; its subscriptions are not marked ended here.
bool SubclassedWindows::Remove(Handle hWnd) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [hWnd](const Entry& e) { return e->HWnd() == hWnd; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void SubclassedWindows::Clear() {
  for (const Entry& window : entries_) {
    for (const auto& subscription : window->ContainedSubclassers().Snapshot()) {
      // Marked and cleared before the entries go, so a dispatch still walking a snapshot skips
      // these subscriptions.
      subscription->MarkEnded();
      subscription->SetContainedIWindFunc(nullptr);
    }
  }
  entries_.clear();
}

}  // namespace vexhook
