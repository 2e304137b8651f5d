// The pace of a long load's progress: nothing for half a second, then an
// update at most every 50 ms.
#include <gtest/gtest.h>

#include <chrono>

#include "base/progress_pacer.h"

namespace lumvex {
namespace {

using std::chrono::milliseconds;

TEST(ProgressPacer, ShowsAfterTheDelayThenAtASteadyPace)
{
    const ProgressPacer::Clock::time_point start{};
    ProgressPacer pacer(start);
    const struct {
        int atMs;
        bool due;
    } steps[] = {
        {0, false}, {100, false}, {499, false},  // a short load shows nothing
        {500, true},                             // shown
        {520, false}, {549, false},              // too soon after the last update
        {550, true}, {551, false}, {700, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.atMs);
        EXPECT_EQ(pacer.Due(start + milliseconds(s.atMs)), s.due);
        EXPECT_EQ(pacer.Shown(), s.atMs >= 500);
    }
}

TEST(Permille, FractionDone)
{
    EXPECT_EQ(Permille(0, 0), 0) << "an empty file";
    EXPECT_EQ(Permille(0, 1000), 0);
    EXPECT_EQ(Permille(1, 3), 333);
    EXPECT_EQ(Permille(999, 1000), 999);
    EXPECT_EQ(Permille(1000, 1000), 1000);
    EXPECT_EQ(Permille(5000, 1000), 1000) << "a file that grew while read";
    EXPECT_EQ(Permille(uint64_t{1} << 40, uint64_t{1} << 41), 500) << "past 32 bits";
}

}  // namespace
}  // namespace lumvex
