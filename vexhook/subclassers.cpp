/*
 * Holds one window's subscriptions as shared entries in a vector, at most one per implementer
 * pointer, found by linear search; the vector's order is the dispatch order.
 */
#include "vexhook/subclassers.h"

#include <algorithm>
#include <stdexcept>

namespace vexhook {

Subclassers::Entry Subclassers::Add(IWindFunc* implementer, bool outsideCall) {
  if (Find(implementer)) throw std::invalid_argument("implementer already subscribed");
  auto entry = std::make_shared<Subclasser>(implementer);
  // With A present, Add(B, true) gives A,B and Add(B, false) gives B,A, so false runs B's
  // pre-processing after A's and its post-processing before.
  if (outsideCall || entries_.empty()) {
    entries_.push_back(entry);
  } else {
    entries_.insert(entries_.begin(), entry);
  }
  return entry;
}

Subclassers::Entry Subclassers::ReturnObject(IWindFunc* implementer, bool outsideCall) {
  if (Entry existing = Find(implementer)) return existing;
  return Add(implementer, outsideCall);
}

Subclassers::Entry Subclassers::Find(IWindFunc* implementer) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [implementer](const Entry& e) {
    return e->ContainedIWindFunc() == implementer;
  });
  return it == entries_.end() ? nullptr : *it;
}

Subclassers::Entry Subclassers::Item(int position) const {
  if (position < 1 || position > Count()) throw std::out_of_range("no such subscription");
  return entries_[static_cast<std::size_t>(position - 1)];
}

bool Subclassers::Remove(IWindFunc* implementer) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [implementer](const Entry& e) {
    return e->ContainedIWindFunc() == implementer;
  });
  if (it == entries_.end()) return false;
  (*it)->MarkEnded();
  // Cleared without a release: the implementer was never kept alive.
  (*it)->SetContainedIWindFunc(nullptr);
  // A dispatch snapshot may still hold the entry; the Ended mark stops it from being called.
  entries_.erase(it);
  return true;
}

}  // namespace vexhook
