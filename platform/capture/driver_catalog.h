// The drivers a capture session offers by index, looked at afresh when the
// session asks. A virtual camera that the environment names wrongly is
// said on stderr once, however often the drivers are looked at.
#pragma once

#include <vector>

#include "platform/capture/driver_list.h"

namespace platform::capture {

class DriverCatalog {
 public:
  void Refresh();

  bool Empty() const { return drivers_.empty(); }
  // nullptr when there is no driver at that index.
  const DriverEntry* At(int index) const;

 private:
  std::vector<DriverEntry> drivers_;
  bool environmentReported_ = false;
};

// The virtual scene, whose controls the session's renderer keeps.
bool IsScene(const DriverEntry& driver);
// A video file or stream: the pipeline applies its picture controls.
bool IsMedia(const DriverEntry& driver);

}  // namespace platform::capture
