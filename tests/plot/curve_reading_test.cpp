// A graph read at one time: the sample recorded at or before it, for files
// whose times grow and for files whose times do not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plot/curve_reading.h"

namespace lumvex {
namespace {

using State = CurveReading::State;

// A graph of (seconds, stored value) points in file order.
std::unique_ptr<GraphRecord> Graph(const std::vector<std::pair<int32_t, uint16_t>>& points)
{
    auto g = std::make_unique<GraphRecord>();
    for (size_t i = 0; i < points.size(); ++i) {
        g->times[i] = points[i].first;
        g->values[i] = points[i].second;
    }
    g->lastIndex = static_cast<int32_t>(points.size()) - 1;
    return g;
}

// The reading by its definition, sample by sample: the latest time not after
// `t`, the last in the file of those recorded at that time.
CurveReading ByDefinition(const GraphRecord& g, int64_t t)
{
    if (!g.HasPoints())
        return {};
    int32_t best = -1;
    int32_t lowest = g.times[0], highest = g.times[0];
    for (int32_t i = 0; i <= g.lastIndex; ++i) {
        lowest = std::min(lowest, g.times[i]);
        highest = std::max(highest, g.times[i]);
        if (g.times[i] <= t && (best < 0 || g.times[i] >= g.times[best]))
            best = i;
    }
    if (t < lowest)
        return {State::NotStarted};
    if (t > highest)
        return {State::Ended};
    return {State::Recorded, g.values[best], best};
}

struct Case {
    const char* what;
    std::vector<std::pair<int32_t, uint16_t>> points;
    bool ascending;
    // Times asked for, and what each must give.
    std::vector<std::pair<int64_t, CurveReading>> readings;
};

TEST(CurveReading, TheSampleAtOrBeforeTheTime)
{
    const std::vector<Case> cases = {
        {"no points", {}, true, {{0, {State::NoPoints}}, {100, {State::NoPoints}}}},
        {"one point",
         {{60, 4000}},
         true,
         {{59, {State::NotStarted}}, {60, {State::Recorded, 4000, 0}}, {61, {State::Ended}}}},
        {"growing times",
         {{0, 4200}, {10, 4100}, {20, 4000}, {30, 3900}},
         true,
         {{-1, {State::NotStarted}},
          {0, {State::Recorded, 4200, 0}},
          {9, {State::Recorded, 4200, 0}},
          {10, {State::Recorded, 4100, 1}},
          {29, {State::Recorded, 4000, 2}},
          {30, {State::Recorded, 3900, 3}},
          {31, {State::Ended}}}},
        {"a time recorded twice: the later sample",
         {{0, 1}, {10, 2}, {10, 3}, {20, 4}},
         true,
         {{10, {State::Recorded, 3, 2}}, {15, {State::Recorded, 3, 2}}}},
        {"a clock set back: read by time, not by file order",
         {{100, 10}, {200, 20}, {300, 30}, {0, 40}, {150, 50}},
         false,
         {{-1, {State::NotStarted}},
          {0, {State::Recorded, 40, 3}},
          {120, {State::Recorded, 10, 0}},
          {150, {State::Recorded, 50, 4}},
          {250, {State::Recorded, 20, 1}},
          {300, {State::Recorded, 30, 2}},
          {301, {State::Ended}}}},
        {"falling times",
         {{30, 1}, {20, 2}, {10, 3}},
         false,
         {{5, {State::NotStarted}}, {10, {State::Recorded, 3, 2}}, {25, {State::Recorded, 2, 1}}, {31, {State::Ended}}}},
        {"times at the 32-bit limits",
         {{-2147483647 - 1, 7}, {2147483647, 8}},
         true,
         {{-2147483649LL, {State::NotStarted}}, {0, {State::Recorded, 7, 0}}, {2147483648LL, {State::Ended}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto g = Graph(c.points);
        const CurveTimeIndex index(*g);
        EXPECT_EQ(index.Ascending(), c.ascending);
        for (const auto& [t, want] : c.readings) {
            SCOPED_TRACE(t);
            EXPECT_EQ(index.At(*g, t), want);
            EXPECT_EQ(ByDefinition(*g, t), want);  // the table agrees with the definition
        }
    }
}

// Every time from before the first to after the last sample, on recordings
// with repeated and backward times: the search gives what the definition does.
TEST(CurveReading, AgreesWithTheDefinitionAtEveryTime)
{
    std::vector<std::vector<std::pair<int32_t, uint16_t>>> recordings = {
        {{0, 1}, {5, 2}, {5, 3}, {9, 4}, {14, 5}},
        {{7, 1}, {3, 2}, {3, 3}, {12, 4}, {0, 5}, {12, 6}, {7, 7}},
        {{4, 1}, {4, 2}, {4, 3}},
    };
    // Long enough (42 samples, 14 times three times each, out of order) that
    // an unstable sort would reorder equal times: the library sorts short
    // runs alike either way.
    recordings.emplace_back();
    for (int k = 0; k < 42; ++k)
        recordings.back().push_back({static_cast<int32_t>(k * 5 % 14), static_cast<uint16_t>(100 + k)});
    for (const auto& points : recordings) {
        const auto g = Graph(points);
        const CurveTimeIndex index(*g);
        for (int64_t t = -2; t <= 16; ++t)
            EXPECT_EQ(index.At(*g, t), ByDefinition(*g, t)) << "t " << t << ", first time " << points[0].first;
    }
}

}  // namespace
}  // namespace lumvex
