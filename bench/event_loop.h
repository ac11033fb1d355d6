// Runs the Qt event loop of a benchmark for a while, so queued frames and
// timers are handled as in the program.
#pragma once

#include <chrono>

namespace orvanta::bench {

void RunFor(std::chrono::milliseconds duration);

}  // namespace orvanta::bench
