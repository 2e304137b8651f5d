#include "plot/render.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/verify.h"
#include "plot/format.h"
#include "plot/reading_box.h"
#include "plot/style.h"

namespace lumvex {
namespace {

using canvas::Pen;

// The unit label's left edge, right of the plot.
constexpr int kUnitLabelGap = 15;
// The legend's rows: each graph's line starts this far left of the plot's
// right edge, one row every kLegendRow pixels from its top.
constexpr int kLegendLeft = 177;
constexpr int kLegendRow = 20;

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

// A zoomed view's value label: as the full view's, with a decimal more where
// its step is finer than the last one the full view's labels show.
std::u16string WindowValueLabel(int64_t value, int64_t step, int32_t resolution)
{
    const bool thousandths = resolution == kThousandths;
    const int decimals = (thousandths ? 2 : 1) + (step < 10 ? 1 : 0);
    std::u16string text = FormatFixed(static_cast<double>(value) / (thousandths ? 1000.0 : 100.0), decimals);
    text += u'V';
    return text;
}

// A point of the canvas, 64-bit: a zoomed view's far samples lie far off it.
struct Point64 {
    int64_t x = 0, y = 0;
    friend bool operator==(Point64, Point64) = default;
};

// The painter takes ints, and draws exactly within this reach of the canvas.
constexpr int64_t kReach = int64_t{1} << 20;

bool InReach(Point64 p) { return std::llabs(p.x) <= kReach && std::llabs(p.y) <= kReach; }

// Cuts a segment to the reach (Liang-Barsky), its new ends rounded to whole
// pixels: a segment that long crosses the canvas at a slope off by less than
// a pixel in a million. False when nothing of it is left.
bool CutToReach(Point64& a, Point64& b)
{
    const double ax = double(a.x), ay = double(a.y), dx = double(b.x - a.x), dy = double(b.y - a.y);
    const double lo = -double(kReach), hi = double(kReach);
    double t0 = 0.0, t1 = 1.0;
    auto edge = [&](double p, double q) {
        if (p == 0.0)
            return q >= 0.0;
        const double r = q / p;
        if (p < 0.0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!edge(-dx, ax - lo) || !edge(dx, hi - ax) || !edge(-dy, ay - lo) || !edge(dy, hi - ay))
        return false;
    b = {std::llround(ax + t1 * dx), std::llround(ay + t1 * dy)};
    a = {std::llround(ax + t0 * dx), std::llround(ay + t0 * dy)};
    return true;
}

// Draws a curve segment by segment from 64-bit points: within the reach as
// the painter's own lines, beyond it cut first.
class CurvePath {
public:
    CurvePath(canvas::Surface& dc, Point64 start) : dc_(dc), at_(start) { Place(); }

    void LineTo(Point64 next)
    {
        if (InReach(at_) && InReach(next)) {
            if (!placed_)
                Place();
            dc_.LineTo(static_cast<int>(next.x), static_cast<int>(next.y));
        } else {
            Point64 a = at_, b = next;
            if (CutToReach(a, b)) {
                dc_.MoveTo(static_cast<int>(a.x), static_cast<int>(a.y));
                dc_.LineTo(static_cast<int>(b.x), static_cast<int>(b.y));
            }
            placed_ = false;
        }
        at_ = next;
    }

private:
    void Place()
    {
        placed_ = InReach(at_);
        if (placed_)
            dc_.MoveTo(static_cast<int>(at_.x), static_cast<int>(at_.y));
    }

    canvas::Surface& dc_;
    Point64 at_;
    bool placed_ = false;
};

// The samples of a graph a zoomed view must draw: those within `margin`
// pixels of the plot's left and right edges, and one more on each side for
// the segments that enter and leave. Its samples in file order must be in
// time order. Every sample in the full view.
struct SampleRange {
    int32_t first, last;
};

SampleRange SamplesToDraw(const PlotMapping& map, const GraphRecord& graph, bool ascending, int64_t margin)
{
    const int32_t n = graph.PointCount();
    if (!map.Zoomed() || !ascending || n == 0)
        return {0, n - 1};
    const auto begin = graph.times.begin(), end = graph.times.begin() + n;
    const int64_t left = map.Plot().x - margin, right = int64_t{map.Plot().x} + map.plotWidth + margin;
    // XAt never falls as the time grows.
    const auto lo = std::partition_point(begin, end, [&](int32_t t) { return map.XAt(t) < left; });
    const auto hi = std::partition_point(lo, end, [&](int32_t t) { return map.XAt(t) <= right; });
    const int32_t first = static_cast<int32_t>(lo - begin);
    const int32_t last = static_cast<int32_t>(hi - begin) - 1;
    return {std::max(first - 1, 0), std::min(last + 1, n - 1)};
}

// The A/B markers over the curves: each a dashed line at its time with its
// letter at the top, where the window shows that time; with both placed, the
// box that compares the graphs between them, beside the later one.
void DrawMarkers(canvas::Surface& dc, const PlotMapping& map, std::span<const GraphRecord> graphs,
                 const PlotExtras& extras)
{
    if (!extras.markerA && !extras.markerB)
        return;
    LUMVEX_VERIFY(extras.texts != nullptr && "markers are named");
    const PlotTexts& texts = *extras.texts;
    const canvas::Rect plot = map.Plot();
    const int bottom = plot.y + plot.cy;
    std::optional<int> xA, xB;
    auto marker = [&](std::optional<int64_t> t, std::u16string_view letter) -> std::optional<int> {
        if (!t || *t < map.window.t0 || *t > map.window.t1)
            return std::nullopt;
        const int x = static_cast<int>(map.XAt(*t));
        for (int y = plot.y; y <= bottom; y += kMarkerDash + kMarkerGap)
            dc.FillRect(x, y, 1, std::min(kMarkerDash, bottom + 1 - y), kMarkerColor);
        const int w = dc.GetTextExtent(letter).cx;
        dc.SetBkMode(canvas::BkMode::Opaque);
        dc.TextOut(x + 3 + w <= plot.x + plot.cx ? x + 3 : x - 3 - w, plot.y + 2, letter);
        return x;
    };
    xA = marker(extras.markerA, texts.markerA);
    xB = marker(extras.markerB, texts.markerB);
    if (!extras.markerA || !extras.markerB)
        return;

    std::vector<CurveTimeIndex> own;
    std::span<const CurveTimeIndex> index = extras.index;
    if (index.empty()) {
        for (const GraphRecord& graph : graphs)
            own.emplace_back(graph);
        index = own;
    }
    const ReadingBox box = CompareGraphs(graphs, index, *extras.markerA, *extras.markerB, texts);
    const std::shared_ptr<const canvas::Font> font = LabelFont();
    if (!font)
        return;
    const canvas::Size size = box.Measure(*font);
    // Right of the later marker below the letters, else left of the earlier
    // one; a marker off the window counts at the plot's edge nearest it.
    auto at = [&](std::optional<int> x, int64_t t) {
        return x ? *x : t < map.window.t0 ? plot.x : plot.x + plot.cx;
    };
    const int a = at(xA, *extras.markerA), b = at(xB, *extras.markerB);
    int left = std::max(a, b) + 6;
    if (left + size.cx > plot.x + plot.cx)
        left = std::min(a, b) - 6 - size.cx;
    const int canvasWidth = plot.cx + kCanvasMarginWidth;
    left = std::max(0, std::min(left, canvasWidth - size.cx));
    // Below the legend where it would cover a legend row.
    const int legendLeft = plot.x + plot.cx - kLegendLeft;
    const int legendBottom = plot.y + kLegendRow * static_cast<int>(graphs.size()) + 4;
    const int below = left + size.cx + 4 > legendLeft ? std::max(plot.y + 20, legendBottom) : plot.y + 20;
    const int top = std::max(0, std::min(below, map.value.canvasHeight - size.cy));
    box.Draw(dc, font, {left, top});
    dc.SetBkMode(canvas::BkMode::Opaque);
}

}  // namespace

bool IsRoundLabelStep(double step)
{
    if (!(step > 0.0) || !std::isfinite(step))
        return false;
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    for (const double round : {1.0, 2.0, 2.5, 3.0, 5.0, 10.0})
        if (std::abs(mantissa - round) < 1e-6)
            return true;
    return false;
}

std::vector<TimeLabelPlacement> PlaceTimeLabels(std::vector<TimeGridLine> lines, double valueStep, int unitLeft,
                                                const canvas::Surface& measure)
{
    // Dense divisions (2 x P lines with fractional steps) put labels closer
    // than they are wide. Overwritten, or merely touching, two labels read as
    // one other number ("10.210.8"), so a label needs a space's width of room
    // after the one before it; the unit label, all letters, only must not be
    // hit. Labelling every k-th line for one k keeps them evenly spaced, as
    // a reader expects of an axis.
    const int space = measure.GetTextExtent(u" ").cx;
    std::vector<int> left(lines.size()), right(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const int width = measure.GetTextExtent(lines[i].text).cx;
        left[i] = lines[i].x - width / 2;
        right[i] = left[i] + width;
    }
    auto labelled = [&](size_t i, int64_t k) { return lines[i].number % k == 0 && right[i] <= unitLeft; };
    auto fits = [&](int64_t k) {
        std::optional<int> lastRight;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!labelled(i, k))
                continue;
            if (lastRight && left[i] < *lastRight + space)
                return false;
            lastRight = right[i];
        }
        return true;
    };
    // Labels one line apart at most, and one for the widest axis (every
    // number is a multiple of a k past the count of lines).
    const int64_t most = std::max<int64_t>(static_cast<int64_t>(lines.size()), 1);
    int64_t k = 1;
    while (k < most && !fits(k))
        ++k;
    if (k > 1) {
        // Already thinned out: up to twice as far apart, round labels win.
        for (int64_t round = k; round <= 2 * k && round <= most; ++round)
            if (IsRoundLabelStep(static_cast<double>(round) * valueStep) && fits(round)) {
                k = round;
                break;
            }
    }
    std::vector<TimeLabelPlacement> placed;
    for (size_t i = 0; i < lines.size(); ++i)
        if (labelled(i, k))
            placed.push_back({lines[i].number, left[i], std::move(lines[i].text)});
    return placed;
}

std::vector<TimeLabelPlacement> PlaceTimeLabels(int32_t plotWidth, const TimeScale& scale,
                                                const canvas::Surface& measure)
{
    std::vector<TimeGridLine> lines;
    for (int32_t i = 0; i <= scale.divisionCount && scale.divisionCount > 0; ++i)
        lines.push_back({static_cast<int>(int64_t(plotWidth) * i / scale.divisionCount), i, TimeLabel(i * scale.labelStep)});
    return PlaceTimeLabels(std::move(lines), scale.labelStep, plotWidth + kUnitLabelGap, measure);
}

std::vector<TimeLabelPlacement> PlaceTimeLabels(const PlotMapping& map, const canvas::Surface& measure)
{
    if (!map.Zoomed())
        return PlaceTimeLabels(map.plotWidth, map.time, measure);
    // A zoomed view labels the multiples of its grid step in the unit of its
    // span, so its labels keep their places while it pans.
    const PlotWindow& w = map.window;
    const WindowGrid times = ChooseWindowTimeGrid(w.t0, w.t1, map.plotWidth);
    const TimeUnit unit = ChooseTimeUnit(w.Seconds());
    std::vector<TimeGridLine> lines;
    for (int64_t t = times.first; t <= times.last; t += times.step) {
        const double inUnit = static_cast<double>(t) / static_cast<double>(SecondsPer(unit));
        lines.push_back({static_cast<int>(map.XAt(t)) - kPlotLeft, t / times.step, TimeLabel(inUnit)});
    }
    const double step = static_cast<double>(times.step) / static_cast<double>(SecondsPer(unit));
    return PlaceTimeLabels(std::move(lines), step, map.plotWidth + kUnitLabelGap, measure);
}

PlotMapping MapFullView(std::span<const GraphRecord> graphs, int32_t unit, const PlotGeometry& geometry)
{
    PlotMapping map;
    map.unit = unit;
    map.plotWidth = geometry.plotWidth;
    map.value = ChooseValueScale(graphs, geometry.maxPlotHeight, unit);
    map.time = ChooseTimeScale(geometry.plotWidth, map.value.maxTime, !graphs.empty());
    map.window = map.Full();
    return map;
}

void DrawPlot(canvas::Surface& dc, const PlotMapping& map, std::span<const GraphRecord> graphs, int32_t lineWidth,
              const PlotExtras& extras)
{
    map.Verify();
    const bool zoomed = map.Zoomed();
    LUMVEX_VERIFY((!zoomed || extras.texts != nullptr) && "a zoomed view names its unit");
    LUMVEX_VERIFY((extras.index.empty() || extras.index.size() == graphs.size()) && "one time index a graph");
    const canvas::Rect plot = map.Plot();
    const int left = plot.x, top = plot.y, width = plot.cx, height = plot.cy;
    const int bottom = top + height, right = left + width;
    const int labelTop = bottom + 3;

    dc.SelectFont(LabelFont());
    const Pen gridPen{1, canvas::kBlack};
    // Labels are drawn on opaque white boxes, the painter's fresh state.
    dc.PatBlt(0, 0, width + kCanvasMarginWidth, map.value.canvasHeight);
    dc.SelectPen(gridPen);

    auto valueLine = [&](int y, std::u16string_view label) {
        dc.MoveTo(left, y);
        dc.LineTo(right, y);
        if (label.empty())
            return;
        const int labelWidth = dc.GetTextExtent(label).cx;
        dc.TextOut(left - 5 - labelWidth, y - 8, label);
    };
    auto timeLine = [&](int x) {
        dc.MoveTo(x, bottom);
        dc.LineTo(x, top);
    };

    std::vector<TimeLabelPlacement> timeLabels;
    std::u16string_view unitLabel;
    if (!zoomed) {
        // The original's grid: a line every division, bottom to top, each
        // label centred on its line left of the axis; then the time grid,
        // left to right, its labels below the axis, clear of the lines.
        const ValueScale& vs = map.value;
        for (int32_t i = 0; i <= vs.maxDivision - vs.minDivision; ++i)
            valueLine(bottom - vs.divisionHeight * i, ValueLabel(vs.minDivision + i, vs.valueStep, map.unit));
        const TimeScale& ts = map.time;
        for (int32_t i = 0; i <= ts.divisionCount && ts.divisionCount > 0; ++i)
            timeLine(left + static_cast<int>(int64_t(width) * i / ts.divisionCount));
        timeLabels = PlaceTimeLabels(width, ts, dc);
        unitLabel = ts.unitLabel;
    } else {
        // The plot's edges, where the full view's outer grid lines lie; then
        // the window's own grid and labels.
        valueLine(bottom, {});
        valueLine(top, {});
        timeLine(left);
        timeLine(right);
        const PlotWindow& w = map.window;
        const WindowGrid values = ChooseWindowValueGrid(w.v0, w.v1, height);
        // Millivolt steps above 10 V ("10.930V") are wider than the margin
        // left of the plot: then the whole axis goes without its "V".
        std::vector<std::u16string> labels;
        bool fit = true;
        for (int64_t v = values.first; v <= values.last; v += values.step) {
            labels.push_back(WindowValueLabel(v, values.step, map.unit));
            fit = fit && dc.GetTextExtent(labels.back()).cx <= left - 5;
        }
        for (size_t i = 0; i < labels.size(); ++i) {
            if (!fit)
                labels[i].pop_back();
            valueLine(static_cast<int>(map.YAt(values.first + static_cast<int64_t>(i) * values.step)), labels[i]);
        }
        const WindowGrid times = ChooseWindowTimeGrid(w.t0, w.t1, width);
        for (int64_t t = times.first; t <= times.last; t += times.step)
            timeLine(static_cast<int>(map.XAt(t)));
        timeLabels = PlaceTimeLabels(map, dc);
        const TimeUnit unit = ChooseTimeUnit(w.Seconds());
        unitLabel = unit == TimeUnit::Seconds ? extras.texts->secondsLabel
                    : unit == TimeUnit::Minutes ? kMinutesLabel
                                                : kHoursLabel;
    }
    for (const TimeLabelPlacement& label : timeLabels)
        dc.TextOut(left + label.left, labelTop, label.text);
    dc.TextOut(right + kUnitLabelGap, labelTop, unitLabel);

    // Legend entry, start mark and curve of each graph, in slot order: later
    // graphs cross over earlier ones.
    for (size_t g = 0; g < graphs.size(); ++g) {
        const GraphRecord& graph = graphs[g];
        const Pen marker{3, kSlotColors[g]};
        const Pen curve{lineWidth, kSlotColors[g]};
        const int legendTop = top + kLegendRow * static_cast<int>(g);

        dc.SelectPen(marker);
        dc.SetLineClip(std::nullopt);
        dc.MoveTo(right - kLegendLeft, legendTop + 11);
        dc.LineTo(right - 153, legendTop + 11);
        dc.TextOut(right - 147, legendTop + 3, LegendText(graph.name));
        // A zoomed view's curves stay on the plot, its edges included.
        if (zoomed)
            dc.SetLineClip(canvas::Rect{left, top, width + 1, height + 1});

        // A graph without points has only its legend entry; its slot's storage
        // holds nothing of it.
        if (!graph.HasPoints() || map.time.secondsPerPixel <= 0)
            continue;
        // The curve starts at time 0 on the height of its first value, whatever
        // the time of its first point: on the value axis in the full view.
        const Point64 start{map.XAt(0), map.YAt(graph, 0)};
        CurvePath(dc, {start.x - 1, start.y}).LineTo({start.x + 1, start.y});

        dc.SelectPen(curve);
        const bool ascending = extras.index.empty() || extras.index[g].Ascending();
        const SampleRange range = SamplesToDraw(map, graph, ascending && !extras.index.empty(), lineWidth + 2);
        // Most points of a long recording land on the pixel the curve already
        // ends on (over half of them in five full recordings). The segment to
        // such a point has no length and changes no pixel after the segment
        // just drawn to it (canvas/painter.h), so it is not drawn. The first
        // one is: nothing has drawn its dot yet.
        Point64 end = range.first == 0 ? start : Point64{map.XAt(graph.times[range.first - 1]),
                                                          map.YAt(graph, range.first - 1)};
        CurvePath path(dc, end);
        for (int32_t j = range.first; j <= range.last; ++j) {
            const Point64 next{map.XAt(graph.times[j]), map.YAt(graph, j)};
            if (j > range.first && next == end)
                continue;
            path.LineTo(next);
            end = next;
        }
    }
    dc.SetLineClip(std::nullopt);
    DrawMarkers(dc, map, graphs, extras);
}

void DrawPlot(canvas::Bitmap& canvas, const PlotMapping& map, std::span<const GraphRecord> graphs, int32_t lineWidth,
              const PlotExtras& extras)
{
    canvas::Painter dc(canvas);
    DrawPlot(dc, map, graphs, lineWidth, extras);
}

PlotMapping RenderPlot(canvas::Surface& dc, std::span<const GraphRecord> graphs, int32_t unit,
                       const PlotGeometry& geometry, int32_t lineWidth)
{
    const PlotMapping map = MapFullView(graphs, unit, geometry);
    DrawPlot(dc, map, graphs, lineWidth);
    return map;
}

PlotMapping RenderPlot(canvas::Bitmap& canvas, std::span<const GraphRecord> graphs, int32_t unit,
                       const PlotGeometry& geometry, int32_t lineWidth)
{
    canvas::Painter dc(canvas);
    return RenderPlot(dc, graphs, unit, geometry, lineWidth);
}

}  // namespace lumvex
