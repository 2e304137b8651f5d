#include "plot/render.h"

#include <array>
#include <string>

#include "plot/format.h"

namespace lumvex {
namespace {

using canvas::Pen;
using canvas::Rgb;
using canvas::Surface;

// Slot colours, slot 1 first.
constexpr std::array<canvas::ColorRef, kSlotCount> kGraphColors = {
    Rgb(0, 0, 223), Rgb(223, 0, 0), Rgb(0, 223, 0), Rgb(0, 223, 223), Rgb(223, 223, 0),
};

// The unit label's left edge, right of the plot.
constexpr int kUnitLabelGap = 15;

// "%.3f", then the trailing zeros and then the trailing points dropped:
// 12.000 -> 12, 0.500 -> 0.5, 0.167 stays.
std::u16string TimeLabel(double value)
{
    std::string text = FixedAscii(value, 3);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    while (!text.empty() && text.back() == '.')
        text.pop_back();
    return Widen(text);
}

std::u16string ValueLabel(int32_t division, int32_t step, int32_t resolution)
{
    const double units = static_cast<double>(division) * static_cast<double>(step);
    std::u16string text = resolution == kThousandths ? FormatFixed(units / 1000.0, 2) : FormatFixed(units / 100.0, 1);
    text += u'V';
    return text;
}

}  // namespace

std::vector<TimeLabelPlacement> PlaceTimeLabels(int32_t plotWidth, const TimeScale& scale,
                                                const canvas::Surface& measure)
{
    std::vector<TimeLabelPlacement> placed;
    // Dense divisions (2 x P lines with fractional steps) put labels closer
    // than they are wide. Overwritten, or merely touching, two labels read as
    // one other number ("10.210.8"), so a label needs a space's width of room
    // after the last one; the unit label, all letters, only must not be hit.
    const int space = measure.GetTextExtent(u" ").cx;
    const int unitLeft = plotWidth + kUnitLabelGap;
    int lastRight = 0;
    for (int32_t i = 0; i <= scale.divisionCount && scale.divisionCount > 0; ++i) {
        const int x = static_cast<int>(int64_t(plotWidth) * i / scale.divisionCount);
        std::u16string label = TimeLabel(i * scale.labelStep);
        const int width = measure.GetTextExtent(label).cx;
        const int left = x - width / 2;
        const bool clear = placed.empty() || (left >= lastRight + space && left + width <= unitLeft);
        if (!clear)
            continue;
        lastRight = left + width;
        placed.push_back({i, left, std::move(label)});
    }
    return placed;
}

PlotMapping RenderPlot(Surface& canvas, std::span<const GraphRecord> graphs, int32_t unit, const PlotGeometry& geometry,
                       int32_t lineWidth)
{
    PlotMapping map{};
    const int32_t plotWidth = geometry.plotWidth;

    canvas.SelectFont(canvas::CreateFont(u"Arial", 16, 500));
    const Pen gridPen{1, Rgb(0, 0, 0)};

    map.unit = unit;
    const ValueScale vs = ChooseValueScale(graphs, geometry.maxPlotHeight, unit);
    map.value = vs;
    const int32_t divisions = vs.maxDivision - vs.minDivision;

    canvas.SetViewportOrg(0, 0);
    canvas.PatBlt(0, 0, geometry.canvasWidth, vs.canvasHeight);
    canvas.SetViewportOrg(map.Origin().x, map.Origin().y);
    canvas.SetBkMode(canvas::BkMode::Opaque);
    canvas.SetBkColor(Rgb(255, 255, 255));

    const TimeScale ts = ChooseTimeScale(plotWidth, vs.maxTime, !graphs.empty());
    map.time = ts;

    // Value grid, bottom to top, each label centred on its line left of the axis.
    canvas.SelectPen(gridPen);
    for (int32_t i = 0; i <= divisions; ++i) {
        const int y = -vs.divisionHeight * i;
        canvas.MoveTo(0, y);
        canvas.LineTo(plotWidth, y);
        const std::u16string label = ValueLabel(vs.minDivision + i, vs.valueStep, unit);
        const int width = canvas.GetTextExtent(label).cx;
        canvas.TextOut(-5 - width, -8 + y, label);
    }

    // Time grid, left to right; the labels under it lie below the axis, clear
    // of the lines.
    for (int32_t i = 0; i <= ts.divisionCount && ts.divisionCount > 0; ++i) {
        const int x = static_cast<int>(int64_t(plotWidth) * i / ts.divisionCount);
        canvas.MoveTo(x, 0);
        canvas.LineTo(x, -vs.plotHeight);
    }
    for (const TimeLabelPlacement& label : PlaceTimeLabels(plotWidth, ts, canvas))
        canvas.TextOut(label.left, 3, label.text);
    canvas.TextOut(plotWidth + kUnitLabelGap, 3, ts.unitLabel);

    // Legend entry, start mark and curve of each graph, in slot order: later
    // graphs cross over earlier ones.
    for (size_t g = 0; g < graphs.size(); ++g) {
        const GraphRecord& graph = graphs[g];
        const Pen marker{3, kGraphColors[g]};
        const Pen curve{lineWidth, kGraphColors[g]};
        const int legendTop = 20 * static_cast<int>(g) - vs.plotHeight;

        canvas.SelectPen(marker);
        canvas.MoveTo(plotWidth - 177, legendTop + 11);
        canvas.LineTo(plotWidth - 153, legendTop + 11);
        canvas.TextOut(plotWidth - 147, legendTop + 3, graph.name);

        // A graph without points has only its legend entry; its slot's storage
        // holds nothing of it.
        if (!graph.HasPoints() || ts.secondsPerPixel <= 0)
            continue;
        const int y0 = map.Y(graph, 0);
        canvas.MoveTo(-1, y0);
        canvas.LineTo(1, y0);

        canvas.SelectPen(curve);
        canvas.MoveTo(0, y0);
        for (int32_t j = 0; j <= graph.lastIndex; ++j)
            canvas.LineTo(map.X(graph.times[j]), map.Y(graph, j));
    }
    canvas.SelectFont(nullptr);
    return map;
}

}  // namespace lumvex
