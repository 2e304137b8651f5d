// The rendering pass: scales, grid, labels, legend and curves onto the canvas.
#pragma once

#include <cstdint>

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

// Draws the whole plot of slots 1..graphCount onto `canvas` (which must be at
// least canvasWidth x (maxPlotHeight + 30)) and leaves its viewport origin at
// (50, plotHeight + 10). `valueResolution` is the window's current unit, kept
// when no graph is loaded.
PlotOutputs RenderPlot(canvas::Surface& canvas, const GraphSlots& graphs, int32_t graphCount,
                       const PlotGeometry& geometry, int32_t lineWidth, int32_t valueResolution);

}  // namespace lumvex
