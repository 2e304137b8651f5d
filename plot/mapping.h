// What the plot's pixels stand for, both ways: recorded seconds and stored
// values to canvas pixels, as the rendering pass draws them, and canvas pixels
// back to seconds and values, as the readout reads them. Canvas pixels are the
// window's client pixels too: the paint shows the canvas from its top-left
// corner. Integer arithmetic, every quotient truncated toward zero, so a pixel
// maps back to the start of what it shows, not exactly to what was drawn there.
#pragma once

#include <cstdint>
#include <string>

#include "canvas/bitmap.h"
#include "graphs/graph_record.h"
#include "plot/geometry.h"
#include "plot/scales.h"

namespace lumvex {

// The readout's two lines: "1ч 26м 6с" and "3.968 В".
struct Readout {
    std::u16string time;
    std::u16string volts;
};

// The scales of a rendering pass and the unit its values are labelled in.
struct PlotMapping {
    ValueScale value;
    TimeScale time;
    int32_t unit = kThousandths;

    // --- plot to pixels. Plot coordinates put (0, 0) at the plot's bottom-left
    // corner, y negative upward; Origin() is that corner's canvas pixel.
    canvas::Point Origin() const { return {kPlotLeft, kPlotTop + value.plotHeight}; }
    int32_t X(int32_t seconds) const { return seconds / time.secondsPerPixel; }
    // A value in the unit on show.
    int32_t Y(int64_t v) const
    {
        const int64_t bottom = int64_t{value.minDivision} * value.valueStep;
        return -static_cast<int32_t>((v - bottom) * value.divisionHeight / value.valueStep);
    }
    // Point i of a graph, whose values may be stored in a finer unit than the one on show.
    int32_t Y(const GraphRecord& graph, int32_t i) const
    {
        return Y(ValueInUnit(graph.values[static_cast<size_t>(i)], graph.valueResolution, unit));
    }
    canvas::Point PlotToPixels(int32_t seconds, int64_t v) const
    {
        return {Origin().x + X(seconds), Origin().y + Y(v)};
    }

    // --- pixels to plot. 64-bit: seconds a pixel times a wide plot can pass 2^31.
    // The time of canvas column x: the plot's left edge is time 0.
    int64_t SecondsAt(int32_t x) const { return int64_t{time.secondsPerPixel} * (x - kPlotLeft); }
    // The value, in the unit on show, of canvas row y: the top edge is the top
    // division's value, and every divisionHeight rows below it a step less.
    int64_t ValueAt(int32_t y) const
    {
        const int64_t step = value.valueStep;
        return step * value.maxDivision - (int64_t{y - kPlotTop} * step) / value.divisionHeight;
    }
    // What the readout says for a press at canvas pixel `point`, inside the
    // plot or not.
    Readout ReadoutAt(canvas::Point point) const;
};

}  // namespace lumvex
