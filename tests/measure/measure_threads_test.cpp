/*
 * Checks how the number of measure threads is chosen. DefaultMeasureThreads must equal the CPUs in
 * this process's affinity mask, capped at kMaxMeasureThreads. MeasureThreads(text, err) takes a
 * whole number from 1 to 64 and otherwise writes a message quoting the text to err and returns the
 * default; a null text gives the default with nothing written.
 */
#include "app/measure/measure_threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <sstream>

namespace orvantix::measure {
namespace {

TEST(MeasureThreadsTest, DefaultIsOneWorkerPerCoreThisProgramMayUse) {
  cpu_set_t set;
  CPU_ZERO(&set);
  // sched_getaffinity with pid 0 reads the calling thread's mask, which can hold fewer CPUs than
  // the machine has.
  ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
  EXPECT_EQ(DefaultMeasureThreads(), std::min(CPU_COUNT(&set), kMaxMeasureThreads));
  std::ostringstream err;
  EXPECT_EQ(MeasureThreads(nullptr, err), DefaultMeasureThreads());
  EXPECT_EQ(err.str(), "");
}

TEST(MeasureThreadsTest, TakesAWholeNumberFromOneTo64) {
  // Both ends of the range, 1 and 64, are accepted, along with a value in between.
  for (const auto& [text, threads] : {std::pair{"1", 1}, {"3", 3}, {"64", 64}}) {
    std::ostringstream err;
    EXPECT_EQ(MeasureThreads(text, err), threads) << text;
    EXPECT_EQ(err.str(), "") << text;
  }
}

TEST(MeasureThreadsTest, AnythingElseIsSaidAndGivesTheDefault) {
  // The rejected texts are zero, a negative, 65, a value too big for int, empty text, a word,
  // trailing characters, a leading space and a fraction.
  for (const char* text : {"0", "-2", "65", "100000000000", "", "two", "2x", " 2", "2.5"}) {
    SCOPED_TRACE(text);
    std::ostringstream err;
    EXPECT_EQ(MeasureThreads(text, err), DefaultMeasureThreads());
    EXPECT_NE(
        err.str().find(std::string("ORVANTIX_MEASURE_THREADS=") + text + " is not understood"),
        std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("from 1 to 64"), std::string::npos) << err.str();
  }
}

}  // namespace
}  // namespace orvantix::measure
