// How many workers measure frames: one per core the program may run on,
// or ORVANTIX_MEASURE_THREADS (1 = the frame event compresses each frame
// itself, as without workers).
#pragma once

#include <ostream>

namespace orvantix::measure {

inline constexpr const char* kMeasureThreadsVariable = "ORVANTIX_MEASURE_THREADS";
inline constexpr int kMaxMeasureThreads = 64;

// The cores in the program's CPU affinity, at least 1, at most the maximum.
int DefaultMeasureThreads();

// value: the variable's text, null when it is not set. A value that is not
// a whole number from 1 to kMaxMeasureThreads is said on err and gives the
// default.
int MeasureThreads(const char* value, std::ostream& err);

}  // namespace orvantix::measure
