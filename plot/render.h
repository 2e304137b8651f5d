// The rendering pass: grid, labels, legend and curves of the window a
// mapping shows, onto the canvas, in canvas pixels throughout.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "canvas/painter.h"
#include "graphs/graph_record.h"
#include "plot/curve_reading.h"
#include "plot/geometry.h"
#include "plot/mapping.h"
#include "plot/plot_texts.h"
#include "plot/scales.h"

namespace lumvex {

// A time label the pass draws: the vertical grid line it stands under (the
// full view's line number i, a zoomed view's multiple of its step), the left
// edge of its box in plot coordinates (x from the plot's left edge), and its
// text.
struct TimeLabelPlacement {
    int64_t line;
    int left;
    std::u16string text;
    friend bool operator==(const TimeLabelPlacement&, const TimeLabelPlacement&) = default;
};

// A vertical grid line that may carry a label: its x in plot coordinates, its
// number (lines counted from time 0 in grid steps) and its label's text.
struct TimeGridLine {
    int x;
    int64_t number;
    std::u16string text;
};

// Which of `lines` (left to right, numbered in steps of `valueStep` of the
// labels' unit) carry their labels, measured in `measure`'s selected font.
// Every k-th line is labelled, the lines whose numbers are multiples of k, for
// one k for the whole axis: the least k that keeps a space's width between
// neighbouring labels, or a little more when that gives round labels (0, 0.5,
// 1 ... rather than 0, 0.333, 0.667 ...). Each label is centred under its
// line; one that would reach the unit label at `unitLeft` is left out.
std::vector<TimeLabelPlacement> PlaceTimeLabels(std::vector<TimeGridLine> lines, double valueStep, int unitLeft,
                                                const canvas::Surface& measure);
// The same for the full view's lines of `scale`.
std::vector<TimeLabelPlacement> PlaceTimeLabels(int32_t plotWidth, const TimeScale& scale,
                                                const canvas::Surface& measure);
// The same for the time axis a mapping shows, full or zoomed.
std::vector<TimeLabelPlacement> PlaceTimeLabels(const PlotMapping& map, const canvas::Surface& measure);
// Whether a step between labels reads as round: 1, 2, 2.5, 3 or 5 times a
// power of ten (0.25, 0.5, 3, 50 ...).
bool IsRoundLabelStep(double step);

// The full view of `graphs` (slot 1 first), their values shown in `unit`.
PlotMapping MapFullView(std::span<const GraphRecord> graphs, int32_t unit, const PlotGeometry& geometry);

// What a picture shows besides the graphs in their window.
struct PlotExtras {
    // The words of a view zoomed to seconds and of the markers' box; without
    // them such a view is labelled in minutes.
    const PlotTexts* texts = nullptr;
    // Each graph's samples in time order, as many as there are graphs: a
    // zoomed view then draws only the samples near its window, and the
    // markers' box reads the graphs. Empty: every sample is drawn.
    std::span<const CurveTimeIndex> index;
    // The A and B markers, in seconds.
    std::optional<int64_t> markerA, markerB;
};

// Draws the plot of `graphs` in the window `map` shows through `dc`, whose
// page is at least the plot's width and margins wide and its height and
// margins tall: clears the page's shown part, then grid, labels, legend and
// curves. The full view is the original's picture; a zoomed one has grids of
// its own and its curves clipped to the plot. Every kind of picture is this
// one pass: a Painter over the canvas for the PNG and the window, a
// VectorPainter (canvas/vector.h) for SVG and PDF.
void DrawPlot(canvas::Surface& dc, const PlotMapping& map, std::span<const GraphRecord> graphs, int32_t lineWidth,
              const PlotExtras& extras = {});
// The same onto a canvas's pixels.
void DrawPlot(canvas::Bitmap& canvas, const PlotMapping& map, std::span<const GraphRecord> graphs, int32_t lineWidth,
              const PlotExtras& extras = {});

// The full view at once: maps and draws it, and returns the mapping.
PlotMapping RenderPlot(canvas::Surface& dc, std::span<const GraphRecord> graphs, int32_t unit,
                       const PlotGeometry& geometry, int32_t lineWidth);
PlotMapping RenderPlot(canvas::Bitmap& canvas, std::span<const GraphRecord> graphs, int32_t unit,
                       const PlotGeometry& geometry, int32_t lineWidth);

}  // namespace lumvex
