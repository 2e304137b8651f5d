// The rendering pass: scales, grid, labels, legend and curves onto the canvas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas/surface.h"
#include "graphs/graph_record.h"
#include "plot/geometry.h"
#include "plot/scales.h"

namespace lumvex {

struct PlotOutputs {
    ValueScale value;
    TimeScale time;
    int32_t valueResolution;  // the unit the labels and the readout show
};

// A time label the pass draws: the vertical grid line it stands under, the
// left edge of its box in plot coordinates, and its text.
struct TimeLabelPlacement {
    int32_t line;
    int left;
    std::u16string text;
    friend bool operator==(const TimeLabelPlacement&, const TimeLabelPlacement&) = default;
};

// The time labels under the grid lines of `scale`, measured in `measure`'s
// selected font. Each is centred under its line and drawn only where a space's
// width separates its box from the last label drawn and it does not reach the
// unit label; the first is always drawn.
std::vector<TimeLabelPlacement> PlaceTimeLabels(int32_t plotWidth, const TimeScale& scale,
                                                const canvas::Surface& measure);

// Draws the whole plot of slots 1..graphCount onto `canvas` (which must be at
// least canvasWidth x (maxPlotHeight + 30)) and leaves its viewport origin at
// (50, plotHeight + 10). `valueResolution` is the window's current unit, kept
// when no graph is loaded.
PlotOutputs RenderPlot(canvas::Surface& canvas, const GraphSlots& graphs, int32_t graphCount,
                       const PlotGeometry& geometry, int32_t lineWidth, int32_t valueResolution);

}  // namespace lumvex
