#include "bench/cpu_time.h"

#include <sys/resource.h>

#include <filesystem>
#include <fstream>

namespace orvanta::bench {
namespace {

// schedstat's first field is the time the task spent on a CPU, in
// nanoseconds: finer than stat's clock ticks for short bursts.
double ScheduledSeconds(const std::filesystem::path& task) {
  std::ifstream schedstat(task / "schedstat");
  double nanoseconds = 0;
  schedstat >> nanoseconds;
  return nanoseconds / 1e9;
}

}  // namespace

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds(pid_t tid) {
  return ScheduledSeconds(std::filesystem::path("/proc/self/task") / std::to_string(tid));
}

double NamedThreadsCpuSeconds(const std::string& prefix) {
  double seconds = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.starts_with(prefix)) seconds += ScheduledSeconds(task.path());
  }
  return seconds;
}

}  // namespace orvanta::bench
