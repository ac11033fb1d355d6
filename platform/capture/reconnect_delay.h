// How long the capture control waits before it tries a lost camera again:
// a second at first, doubling with each failed try, never more than 30 s,
// so a camera that is back soon is back soon and one that stays away costs
// little.
#pragma once

#include <chrono>

namespace platform::capture {

class ReconnectDelay {
 public:
  static constexpr std::chrono::milliseconds kFirst{1000};
  static constexpr std::chrono::milliseconds kLongest{30000};

  // The wait before the next try; each call makes the following one longer.
  std::chrono::milliseconds Next();
  void Reset() { next_ = kFirst; }

 private:
  std::chrono::milliseconds next_ = kFirst;
};

}  // namespace platform::capture
