// Value and time axis scales: pure arithmetic over the store and the geometry.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "graphs/graph_record.h"
#include "plot/geometry.h"

namespace lumvex {

struct ValueScale {
    int32_t divisionHeight = 20;  // pixels per value division
    int32_t valueStep = 10;       // stored units per division
    int32_t minDivision = 0;      // division index of the plot's bottom edge
    int32_t maxDivision = 1;      // division index of the plot's top edge
    int32_t plotHeight = 20;
    int32_t canvasHeight = 20 + kCanvasMarginHeight;
    int32_t maxTime = 0;          // latest last time over the loaded graphs, >= 0
};

// The finest step of the 1-2-5 series (10, 20, 50, 100, ... stored units) whose
// division range holds every point of `graphs` at 20 pixels a division within
// maxPlotHeight. Values of each graph are read in `displayResolution` units.
ValueScale ChooseValueScale(std::span<const GraphRecord> graphs, int32_t maxPlotHeight, int32_t displayResolution);

inline constexpr std::u16string_view kMinutesLabel = u"Минуты  ";
inline constexpr std::u16string_view kHoursLabel = u"Часы    ";

struct TimeScale {
    int32_t secondsPerPixel = 0;
    int32_t divisionCount = 0;  // N: the plot has N + 1 vertical lines
    double labelStep = 0.0;     // label of line i is i * labelStep, in the unit below
    std::u16string_view unitLabel = kMinutesLabel;
};

// plotWidth must be a positive multiple of 600. `graphsLoaded` tells an empty
// store (all zero) from graphs that all end at time 0 (one second a pixel).
TimeScale ChooseTimeScale(int32_t plotWidth, int32_t maxTime, bool graphsLoaded);

}  // namespace lumvex
