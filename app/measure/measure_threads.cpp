/*
 * Picks the number of measure workers from the CPU affinity mask or from an environment value,
 * reporting a bad value and falling back to the default.
 */
#include "app/measure/measure_threads.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <thread>

namespace orvantix::measure {

int DefaultMeasureThreads() {
  int cores = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts only the CPUs this process may run on.
  if (sched_getaffinity(0, sizeof(set), &set) == 0) cores = CPU_COUNT(&set);
  // hardware_concurrency may return 0; the clamp then gives 1.
  if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, kMaxMeasureThreads);
}

int MeasureThreads(const char* value, std::ostream& err) {
  if (value == nullptr) return DefaultMeasureThreads();
  const std::string_view text(value);
  int threads = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
  // The whole text must parse: "4x", " 4", "+4" and "0" all fall back.
  if (error == std::errc{} && end == text.data() + text.size() && threads >= 1 &&
      threads <= kMaxMeasureThreads)
    return threads;
  const int fallback = DefaultMeasureThreads();
  err << "orvantix: " << kMeasureThreadsVariable << "=" << text
      << " is not understood; frames are measured on " << fallback
      << (fallback == 1 ? " thread" : " threads") << ". Use a whole number from 1 to "
      << kMaxMeasureThreads << ".\n";
  return fallback;
}

}  // namespace orvantix::measure
