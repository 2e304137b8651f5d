// The boxes that read the graphs at a time, drawn over the plot: the curve
// cursor's (the window's, beside the pointer) and the A/B markers' (in the
// picture). A box is a headline and one line per graph, each graph's led by a
// sample of its curve's colour, inside a black border on white.
//
// USAGE
//   ReadingBox box{u"1ч 5м 0с", {u"3.912 В", u"ещё не начался"}};
//   const canvas::Size size = box.Measure(*font);
//   box.Draw(dc, font, {left, top});   // selects font; leaves text transparent
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "canvas/painter.h"
#include "graphs/graph_record.h"
#include "plot/curve_reading.h"
#include "plot/plot_texts.h"

namespace lumvex {

struct ReadingBox {
    std::u16string headline;
    std::vector<std::u16string> lines;  // one per graph on show, slot 1 first

    // The box's outer size in `font`.
    canvas::Size Measure(const canvas::Font& font) const;
    // Draws the box with its top-left corner at `at`, each line's sample in
    // its slot's colour; the same pixels however often it is drawn, whatever
    // lies under it. Selects `font` into dc and leaves its text transparent.
    void Draw(canvas::Surface& dc, const std::shared_ptr<const canvas::Font>& font, canvas::Point at) const;
};

// What a box says of one graph at a time: its voltage recorded then, in its
// own unit ("3.912 В"), or why it has none.
std::u16string ReadingText(const CurveReading& reading, const GraphRecord& graph, const PlotTexts& texts);

// The curve cursor's box: the time, then each graph's voltage at it.
// `index` holds each graph's time order, one per graph.
ReadingBox ReadGraphsAt(std::span<const GraphRecord> graphs, std::span<const CurveTimeIndex> index, int64_t seconds,
                        const PlotTexts& texts);

// The A/B markers' box: the time from A to B, then each graph's voltage at A
// and at B, its change and the rate of it in millivolts a minute, B less A
// ("A 3.912 В  B 3.850 В  Δ -0.062 В  -0.95 мВ/мин").
ReadingBox CompareGraphs(std::span<const GraphRecord> graphs, std::span<const CurveTimeIndex> index, int64_t a,
                         int64_t b, const PlotTexts& texts);

}  // namespace lumvex
