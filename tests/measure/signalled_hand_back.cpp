/*
 * Each ResultsReady call raises a shared count under the mutex and wakes every waiter;
 * WaitForCalls blocks until the count reaches a target, giving up after 60 s, and Calls reads the
 * count.
 */
#include "tests/measure/signalled_hand_back.h"

#include <chrono>

namespace orvantix::tests {

void SignalledHandBack::ResultsReady() {
  {
    std::lock_guard lock(mutex_);
    ++calls_;
  }
  // The count is raised under the lock, so a waiter's predicate sees it; the notify comes after
  // the lock is released, so a woken waiter can take the mutex at once.
  called_.notify_all();
}

bool SignalledHandBack::WaitForCalls(int calls) {
  std::unique_lock lock(mutex_);
  // The count only ever grows, so waiting for a number already reached returns true at once. The
  // predicate is checked again after each wakeup, and the result is false only if the count is
  // still short at the timeout.
  return called_.wait_for(lock, std::chrono::seconds(60), [&] { return calls_ >= calls; });
}

int SignalledHandBack::Calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace orvantix::tests
