// What the plot's pixels stand for, both ways, in one space: canvas pixels,
// which are the window's client pixels too (the paint shows the canvas from
// its top-left corner). Seconds and values go to the pixels the rendering pass
// draws them on; pixels come back to the seconds and values the readout and
// the curve cursor read there.
//
// The plot shows a window of the recordings: the times t0..t1 across its
// width, the values v0..v1 up its height. The full view is the original's:
// t0 = 0 at the plot's left edge and t1 = seconds per pixel x plot width at
// its right one, v0 and v1 the bottom and top grid lines. Every division is an
// integer one, truncated toward zero, the product formed first; so in the full
// view the pixels are exactly the original's (t / secondsPerPixel), and a
// pixel maps back to the start of what it shows:
//   SecondsAt(XAt(t)) <= t <= SecondsAt(XAt(t) + 1) for t in the window.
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

// The part of the recordings a plot shows: seconds from the recordings' start
// across it, values in the unit on show up it. Both spans are positive.
struct PlotWindow {
    int64_t t0 = 0, t1 = 1;
    int64_t v0 = 0, v1 = 1;

    int64_t Seconds() const { return t1 - t0; }
    int64_t Values() const { return v1 - v0; }
    // Whether this window lies inside `extent`.
    bool Inside(const PlotWindow& extent) const
    {
        return t0 >= extent.t0 && t1 <= extent.t1 && v0 >= extent.v0 && v1 <= extent.v1;
    }
    friend bool operator==(const PlotWindow&, const PlotWindow&) = default;
};

// The full view's window for these scales: what the original always showed.
// An empty store's time scale has no seconds a pixel; its window takes one,
// so its spans stay positive (nothing is drawn at a time then).
inline PlotWindow FullWindow(const ValueScale& value, const TimeScale& time, int32_t plotWidth)
{
    const int64_t secondsPerPixel = time.secondsPerPixel > 0 ? time.secondsPerPixel : 1;
    return {0, secondsPerPixel * plotWidth, int64_t{value.minDivision} * value.valueStep,
            int64_t{value.maxDivision} * value.valueStep};
}

struct PlotMapping {
    // The full view's scales (the original's tables) and the unit values are
    // shown in; they fix the plot's size, which zooming never changes.
    ValueScale value;
    TimeScale time;
    int32_t unit = kThousandths;
    int32_t plotWidth = 600;
    // What the plot shows; the full view unless zoomed.
    PlotWindow window = FullWindow(value, time, plotWidth);

    // The plot's rectangle on the canvas, and its bottom-left corner.
    canvas::Rect Plot() const { return {kPlotLeft, kPlotTop, plotWidth, value.plotHeight}; }
    canvas::Point Origin() const { return {kPlotLeft, kPlotTop + value.plotHeight}; }
    PlotWindow Full() const { return FullWindow(value, time, plotWidth); }
    bool Zoomed() const { return window != Full(); }

    // --- seconds and values to canvas pixels. 64-bit: a zoomed window puts
    // far points far off the canvas.
    int64_t XAt(int64_t seconds) const { return kPlotLeft + (seconds - window.t0) * plotWidth / window.Seconds(); }
    // A value in the unit on show.
    int64_t YAt(int64_t v) const
    {
        return kPlotTop + value.plotHeight - (v - window.v0) * value.plotHeight / window.Values();
    }
    // Point i of a graph, whose values may be stored in a finer unit than the one on show.
    int64_t YAt(const GraphRecord& graph, int32_t i) const
    {
        return YAt(ValueInUnit(graph.values[static_cast<size_t>(i)], graph.valueResolution, unit));
    }

    // --- canvas pixels to seconds and values.
    int64_t SecondsAt(int32_t x) const { return window.t0 + int64_t{x - kPlotLeft} * window.Seconds() / plotWidth; }
    // The value, in the unit on show, of canvas row y: the top edge is v1, and
    // the value falls evenly down to v0 at the bottom edge.
    int64_t ValueAt(int32_t y) const
    {
        return window.v1 - int64_t{y - kPlotTop} * window.Values() / value.plotHeight;
    }
    // What the readout says for a press at canvas pixel `point`, inside the
    // plot or not.
    Readout ReadoutAt(canvas::Point point) const;

    // Stops the program if a scale could divide by zero or the window has
    // left the recordings' extent.
    void Verify() const;
};

}  // namespace lumvex
