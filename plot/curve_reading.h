// A graph read at one time, as the curve cursor reads every graph: the sample
// recorded at or before that time.
//
// Recorded times normally only grow, and then the sample is found by a binary
// search. A file whose times do not (a logger's clock set back, two runs in
// one file) is read as if its samples were sorted by time, keeping file order
// among equal times: the sample with the latest time not after the one asked
// for, the last in the file of those recorded at that time. So every time
// between a recording's earliest and latest time has exactly one answer,
// whatever the order of the file.
#pragma once

#include <cstdint>
#include <vector>

#include "graphs/graph_record.h"

namespace lumvex {

struct CurveReading {
    enum class State : uint8_t {
        NoPoints,    // the recording holds no point
        NotStarted,  // the time lies before its first recorded time
        Recorded,    // `value` (in the graph's own unit) was recorded at or before the time
        Ended,       // the time lies after its last recorded time
    };
    State state = State::NoPoints;
    uint16_t value = 0;
    int32_t index = -1;  // the sample's index in the recording
    friend bool operator==(CurveReading, CurveReading) = default;
};

// The order of one graph's samples by time, made once for all the readings of
// it (a binary search each). Valid while the graph's points stay as they were.
class CurveTimeIndex {
public:
    explicit CurveTimeIndex(const GraphRecord& graph);
    CurveReading At(const GraphRecord& graph, int64_t seconds) const;
    // Whether the file's own order is already the order by time.
    bool Ascending() const { return order_.empty(); }

private:
    int32_t Time(const GraphRecord& graph, int32_t rank) const;
    int32_t Index(int32_t rank) const { return order_.empty() ? rank : order_[static_cast<size_t>(rank)]; }

    std::vector<int32_t> order_;  // sample indices by time; empty when the file's order is it
};

}  // namespace lumvex
