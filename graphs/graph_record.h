// The five-slot graph store: what is on show, at most five recordings of at most
// 30000 points each. Storage is inline and allocated once with its owner; a
// graph is identified only by its slot (1..5), which also fixes its colour, its
// legend row and its number in the delete submenu.
#pragma once

#include <array>
#include <cstdint>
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

// What the view must do after a removal.
enum class FollowUp { None, ReRender, EmptyView };

// Removes graph n (1..5). Graphs above n move down one slot; the shift always
// copies up to slot 5, which itself keeps its content. A number above the
// count does nothing.
FollowUp RemoveGraph(GraphSlots& graphs, int32_t& graphCount, int n);

// Sets the count to 0 and leaves every slot's content in place.
FollowUp RemoveAllGraphs(int32_t& graphCount);

// The unit the window shows: hundredths while any loaded graph is stored in
// hundredths, thousandths otherwise. With nothing loaded, `fallback` stays.
int32_t DisplayResolution(const GraphSlots& graphs, int32_t graphCount, int32_t fallback);

// A stored value of `graph` brought to `displayResolution` (the coarser or the
// same unit), truncated as every other value division is.
inline uint16_t ValueInUnit(uint16_t v, int32_t graphResolution, int32_t displayResolution)
{
    return graphResolution == displayResolution ? v : static_cast<uint16_t>(v * graphResolution / displayResolution);
}

}  // namespace lumvex
