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

namespace lumvex {

// --- A zoomed window's grids, made by the full view's idea: round steps, lines
// far enough apart for their labels. Lines stand at the multiples of the step
// that lie in the window, so they keep their places while the window pans.

// What a zoomed view's time axis is labelled in, chosen by the visible span.
enum class TimeUnit : uint8_t { Seconds, Minutes, Hours };

struct WindowGrid {
    int64_t step = 1;   // between lines: seconds, or value units
    int64_t first = 0;  // the first line: the least multiple of step at or after the window's start
    int64_t last = 0;   // the last line: the greatest multiple at or before its end
};

// Values: the finest step of 1, 2, 5, 10, 20, 50, ... units whose lines
// stand at least a division's 20 pixels apart. Finer than the full view's
// table: 1, 2 and 5 mV where the window is narrow.
WindowGrid ChooseWindowValueGrid(int64_t v0, int64_t v1, int32_t plotHeight);
// Times: the least step round in the labels' unit (ChooseTimeUnit) whose
// lines stand at least 30 pixels apart, the full view's narrowest divisions:
// 1, 2, 5, 10, 15, 30 s ...; a quarter, a half, 1, 2, 5 ... minutes; a
// quarter, a half, 1, 2, 3, 6, 12, 24 hours, then 2, 5, 10 ... days.
WindowGrid ChooseWindowTimeGrid(int64_t t0, int64_t t1, int32_t plotWidth);
// Seconds up to ten minutes on show, minutes up to two hours (where the full
// view turns to hours too), hours beyond.
TimeUnit ChooseTimeUnit(int64_t seconds);
inline constexpr int64_t SecondsPer(TimeUnit unit)
{
    return unit == TimeUnit::Seconds ? 1 : unit == TimeUnit::Minutes ? 60 : 3600;
}

}  // namespace lumvex
