// One loaded graph, and the units its values are stored in. The five slots
// that hold them are the graph store (graph_store.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace lumvex {

inline constexpr int kMaxPoints = 30000;
inline constexpr int kSlotCount = 5;

// Unit of stored values. A stored value counts thousandths of a volt when its
// resolution is 10 and hundredths when it is 100.
inline constexpr int32_t kThousandths = 10;
inline constexpr int32_t kHundredths = 100;

struct GraphRecord {
    // Storage a file never filled is zeroed, so every run is repeatable.
    std::array<uint16_t, kMaxPoints> values{};
    std::array<int32_t, kMaxPoints> times{};
    int32_t lastIndex = -1;  // index of the last valid point, -1 for none
    std::u16string name;     // file name without folder: the legend text
    // Unit of this graph's own values. Loads of different units can be on show
    // together; each graph is read at its true voltage (see DisplayResolution).
    int32_t valueResolution = kThousandths;

    bool HasPoints() const { return lastIndex >= 0; }
    int32_t PointCount() const { return lastIndex + 1; }
};

using GraphSlots = std::array<GraphRecord, kSlotCount>;

// The unit graphs are shown in together: hundredths while any of them is
// stored in hundredths, thousandths otherwise; with none, `fallback`.
inline int32_t DisplayResolution(std::span<const GraphRecord> graphs, int32_t fallback)
{
    if (graphs.empty())
        return fallback;
    for (const GraphRecord& g : graphs)
        if (g.valueResolution != kThousandths)
            return kHundredths;
    return kThousandths;
}

// A stored value of `graph` brought to `displayResolution` (the coarser or the
// same unit), truncated as every other value division is.
inline uint16_t ValueInUnit(uint16_t v, int32_t graphResolution, int32_t displayResolution)
{
    return graphResolution == displayResolution ? v : static_cast<uint16_t>(v * graphResolution / displayResolution);
}

}  // namespace lumvex
