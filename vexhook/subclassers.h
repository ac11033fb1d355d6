// The subscriptions of one window, in dispatch order: pre-processing runs
// from the last position to the first, post-processing from the first to
// the last.
#pragma once

#include <memory>
#include <vector>

#include "vexhook/subclasser.h"

namespace vexhook {

class Subclassers {
 public:
  using Entry = std::shared_ptr<Subclasser>;

  // Appends when outsideCall is true or the collection is empty, else
  // inserts at the first position. Throws std::invalid_argument when the
  // implementer already has a subscription here.
  Entry Add(IWindFunc* implementer, bool outsideCall);
  // Get or create.
  Entry ReturnObject(IWindFunc* implementer, bool outsideCall);
  // Null when the implementer has no subscription here.
  Entry Find(IWindFunc* implementer) const;
  // Position 1 is the first; throws std::out_of_range outside 1..Count.
  Entry Item(int position) const;
  int Count() const { return static_cast<int>(entries_.size()); }
  // Ends the implementer's subscription; false when it has none.
  bool Remove(IWindFunc* implementer);
  // A copy of the order as it stands, for a dispatch that may change it.
  std::vector<Entry> Snapshot() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace vexhook
