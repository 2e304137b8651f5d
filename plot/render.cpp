#include "plot/render.h"

#include <array>
#include <string>

#include "plot/format.h"
#include "plot/style.h"

namespace lumvex {
namespace {

using canvas::Pen;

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
                                                const canvas::Painter& measure)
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

PlotMapping RenderPlot(canvas::Bitmap& canvas, std::span<const GraphRecord> graphs, int32_t unit,
                       const PlotGeometry& geometry, int32_t lineWidth)
{
    PlotMapping map{};
    const int32_t plotWidth = geometry.plotWidth;

    canvas::Painter dc(canvas);
    dc.SelectFont(LabelFont());
    const Pen gridPen{1, canvas::kBlack};

    map.unit = unit;
    const ValueScale vs = ChooseValueScale(graphs, geometry.maxPlotHeight, unit);
    map.value = vs;
    const int32_t divisions = vs.maxDivision - vs.minDivision;

    dc.PatBlt(0, 0, geometry.canvasWidth, vs.canvasHeight);
    // Labels are drawn on opaque white boxes, the painter's fresh state.
    dc.SetViewportOrg(map.Origin().x, map.Origin().y);

    const TimeScale ts = ChooseTimeScale(plotWidth, vs.maxTime, !graphs.empty());
    map.time = ts;

    // Value grid, bottom to top, each label centred on its line left of the axis.
    dc.SelectPen(gridPen);
    for (int32_t i = 0; i <= divisions; ++i) {
        const int y = -vs.divisionHeight * i;
        dc.MoveTo(0, y);
        dc.LineTo(plotWidth, y);
        const std::u16string label = ValueLabel(vs.minDivision + i, vs.valueStep, unit);
        const int width = dc.GetTextExtent(label).cx;
        dc.TextOut(-5 - width, -8 + y, label);
    }

    // Time grid, left to right; the labels under it lie below the axis, clear
    // of the lines.
    for (int32_t i = 0; i <= ts.divisionCount && ts.divisionCount > 0; ++i) {
        const int x = static_cast<int>(int64_t(plotWidth) * i / ts.divisionCount);
        dc.MoveTo(x, 0);
        dc.LineTo(x, -vs.plotHeight);
    }
    for (const TimeLabelPlacement& label : PlaceTimeLabels(plotWidth, ts, dc))
        dc.TextOut(label.left, 3, label.text);
    dc.TextOut(plotWidth + kUnitLabelGap, 3, ts.unitLabel);

    // Legend entry, start mark and curve of each graph, in slot order: later
    // graphs cross over earlier ones.
    for (size_t g = 0; g < graphs.size(); ++g) {
        const GraphRecord& graph = graphs[g];
        const Pen marker{3, kSlotColors[g]};
        const Pen curve{lineWidth, kSlotColors[g]};
        const int legendTop = 20 * static_cast<int>(g) - vs.plotHeight;

        dc.SelectPen(marker);
        dc.MoveTo(plotWidth - 177, legendTop + 11);
        dc.LineTo(plotWidth - 153, legendTop + 11);
        dc.TextOut(plotWidth - 147, legendTop + 3, graph.name);

        // A graph without points has only its legend entry; its slot's storage
        // holds nothing of it.
        if (!graph.HasPoints() || ts.secondsPerPixel <= 0)
            continue;
        const int y0 = map.Y(graph, 0);
        dc.MoveTo(-1, y0);
        dc.LineTo(1, y0);

        dc.SelectPen(curve);
        dc.MoveTo(0, y0);
        // Most points of a long recording land on the pixel the curve already
        // ends on (over half of them in five full recordings). The segment to
        // such a point has no length and changes no pixel after the segment
        // just drawn to it (canvas/painter.h), so it is not drawn. The first
        // one is: nothing has drawn its dot yet.
        canvas::Point end{};
        for (int32_t j = 0; j <= graph.lastIndex; ++j) {
            const canvas::Point next{map.X(graph.times[j]), map.Y(graph, j)};
            if (j > 0 && next == end)
                continue;
            dc.LineTo(next.x, next.y);
            end = next;
        }
    }
    return map;
}

}  // namespace lumvex
