// A hand-back that only counts its calls, so a test can wait for the
// workers and then take the results on its own thread, when it chooses.
#pragma once

#include <condition_variable>
#include <mutex>

#include "app/engine/frame_measure.h"

namespace orvantix::tests {

class SignalledHandBack : public MeasureHandBack {
 public:
  void ResultsReady() override;
  // Waits until the count has reached `calls`; false after 60 s (a hang).
  bool WaitForCalls(int calls);
  int Calls();

 private:
  std::mutex mutex_;
  std::condition_variable called_;
  int calls_ = 0;
};

}  // namespace orvantix::tests
