/*
 * Reads a graph at a given time by rank, a sample's position in time order. The constructor builds
 * a rank-to-sample table when the file's times ever fall; Index hides whether it exists, so one
 * binary search serves both cases.
 */
#include "plot/curve_reading.h"

#include <algorithm>
#include <numeric>

namespace lumvex {

CurveTimeIndex::CurveTimeIndex(const GraphRecord& graph)
{
    const int32_t n = graph.PointCount();
    const auto times = graph.times.begin();
    if (std::is_sorted(times, times + n))
        return;
    order_.resize(static_cast<size_t>(n));
    std::iota(order_.begin(), order_.end(), 0);
    // Times 5, 3, 5 give the order 1, 0, 2; an unstable sort could swap the fives.
    std::stable_sort(order_.begin(), order_.end(), [&graph](int32_t a, int32_t b) {
        return graph.times[static_cast<size_t>(a)] < graph.times[static_cast<size_t>(b)];
    });
}

int32_t CurveTimeIndex::Time(const GraphRecord& graph, int32_t rank) const
{
    return graph.times[static_cast<size_t>(Index(rank))];
}

CurveReading CurveTimeIndex::At(const GraphRecord& graph, int64_t seconds) const
{
    const int32_t n = graph.PointCount();
    if (n <= 0)
        return {};
    if (seconds < Time(graph, 0))
        return {CurveReading::State::NotStarted};
    if (seconds > Time(graph, n - 1))
        return {CurveReading::State::Ended};
    // The first rank recorded after `seconds`; the one before it is the reading.
    int32_t lo = 0, hi = n;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (Time(graph, mid) <= seconds)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The check against rank 0 keeps lo at least 1. Times 10, 20, 20, 30 read at 20 leave lo = 3,
    // hence rank 2.
    const int32_t i = Index(lo - 1);
    return {CurveReading::State::Recorded, graph.values[static_cast<size_t>(i)], i};
}

}  // namespace lumvex
