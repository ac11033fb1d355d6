// CPU time as the benchmarks read it: the whole process, one thread, or the
// threads of one name.
#pragma once

#include <sys/types.h>

#include <string>

namespace orvanta::bench {

// User and system time of the whole process, in seconds.
double ProcessCpuSeconds();
// Time on a CPU of one thread of this process, to the nanosecond.
double ThreadCpuSeconds(pid_t tid);
// The same, summed over this process's threads whose name starts with prefix.
double NamedThreadsCpuSeconds(const std::string& prefix);

}  // namespace orvanta::bench
