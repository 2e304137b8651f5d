// The rendering pass: scales, grid, labels, legend and curves onto the canvas.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "canvas/painter.h"
#include "graphs/graph_record.h"
#include "plot/geometry.h"
#include "plot/mapping.h"
#include "plot/scales.h"

namespace lumvex {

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
                                                const canvas::Painter& measure);

// Draws the whole plot of `graphs` (slot 1 first) onto `canvas` (which must be
// at least canvasWidth x MaxCanvasHeight()), its values labelled in `unit`, and
// returns what the plot's pixels stand for.
PlotMapping RenderPlot(canvas::Bitmap& canvas, std::span<const GraphRecord> graphs, int32_t unit,
                       const PlotGeometry& geometry, int32_t lineWidth);

}  // namespace lumvex
