#include "plot/scales.h"

#include <algorithm>

#include "plot/geometry.h"

namespace lumvex {
namespace {

struct Extent {
    int32_t minDivision;
    int32_t maxDivision;
};

// Smallest and largest value over every point of the loaded graphs, in the
// unit on show. The division quotient is monotonic, so dividing these two gives
// the same range as dividing every value. Graphs without points add nothing.
bool ValueRange(std::span<const GraphRecord> graphs, int32_t displayResolution, uint32_t& lo, uint32_t& hi)
{
    bool any = false;
    for (const GraphRecord& graph : graphs) {
        const int32_t n = graph.PointCount();
        if (n <= 0)
            continue;
        const auto [mn, mx] = std::minmax_element(graph.values.begin(), graph.values.begin() + n);
        const uint32_t vmin = ValueInUnit(*mn, graph.valueResolution, displayResolution);
        const uint32_t vmax = ValueInUnit(*mx, graph.valueResolution, displayResolution);
        lo = any ? std::min(lo, vmin) : vmin;
        hi = any ? std::max(hi, vmax) : vmax;
        any = true;
    }
    return any;
}

// 10, 20, 50, 100, 200, 500, then on past the table: 1000, 2000, 5000, ...
int32_t NextStep(int32_t step)
{
    int32_t decade = 1;
    while (step / decade >= 10)
        decade *= 10;
    const int32_t lead = step / decade;
    return lead == 2 ? 5 * decade : 2 * step;
}

}  // namespace

ValueScale ChooseValueScale(std::span<const GraphRecord> graphs, int32_t maxPlotHeight, int32_t displayResolution)
{
    ValueScale s;
    s.divisionHeight = 20;
    const int32_t limit = std::max(maxPlotHeight, 20);

    // One pass over the points; each step of the series then only divides.
    uint32_t lo = 0, hi = 0;
    const bool any = ValueRange(graphs, displayResolution, lo, hi);
    Extent extent{0, 1};  // nothing to show: one division at the bottom
    for (int32_t step = 10;; step = NextStep(step)) {
        const uint32_t ustep = static_cast<uint32_t>(step);
        if (any)
            extent = {static_cast<int32_t>(lo / ustep), static_cast<int32_t>(hi / ustep) + 1};
        const int32_t d = extent.maxDivision - extent.minDivision;
        s.valueStep = step;
        if (limit / d >= 20)
            break;
    }
    s.minDivision = extent.minDivision;
    s.maxDivision = extent.maxDivision;
    const int32_t d = s.maxDivision - s.minDivision;
    s.plotHeight = d * 20;
    s.canvasHeight = d * 20 + kCanvasMarginHeight;

    s.maxTime = 0;
    for (const GraphRecord& graph : graphs) {
        if (graph.HasPoints())
            s.maxTime = std::max(s.maxTime, graph.times[graph.lastIndex]);
    }
    return s;
}

TimeScale ChooseTimeScale(int32_t plotWidth, int32_t maxTime, bool graphsLoaded)
{
    TimeScale t;
    // 64-bit throughout: plotWidth * q overflows 32 bits long before maxTime does.
    const int64_t w = plotWidth;
    const int64_t p = w / 60;
    const int64_t m = std::max<int32_t>(maxTime, 0);
    int64_t q = m / w + (m % w != 0 ? 1 : 0);
    if (q == 0 && graphsLoaded)
        q = 1;  // every graph ends at time 0: one plot width, one second a pixel
    const int64_t span = w * q;

    if (span <= 7200) {
        t.unitLabel = kMinutesLabel;
        const int64_t s = span / w;
        const int64_t n = 2 * p;
        t.secondsPerPixel = static_cast<int32_t>(s);
        t.divisionCount = static_cast<int32_t>(n);
        t.labelStep = static_cast<double>(s) * static_cast<double>(p) / static_cast<double>(n);
        return t;
    }

    t.unitLabel = kHoursLabel;
    if (span <= 72000) {
        const int64_t h = span / 3600 + (span % 3600 != 0 ? 1 : 0);
        int64_t n;
        switch (h) {
        case 3: n = 15 * p / 10; break;
        case 7: case 8: case 9: n = 2 * h * p / 10; break;
        case 11: case 13: case 14: case 15: case 16: case 17: case 18: case 19: n = h * p / 10; break;
        default: n = 2 * p; break;
        }
        t.secondsPerPixel = static_cast<int32_t>(60 * h / p);
        t.divisionCount = static_cast<int32_t>(n);
        t.labelStep = static_cast<double>(h) / static_cast<double>(n);
        return t;
    }

    const int64_t tens = span / 36000 + (span % 36000 != 0 ? 1 : 0);
    const int64_t n = tens == 3 ? 15 * p / 10 : 2 * p;
    t.secondsPerPixel = static_cast<int32_t>(600 * tens / p);
    t.divisionCount = static_cast<int32_t>(n);
    t.labelStep = tens == 3 ? 30.0 / static_cast<double>(n) : static_cast<double>(tens) * 10.0 / static_cast<double>(n);
    return t;
}

namespace {

// The least multiple of step at or after v, and the greatest at or before it.
int64_t MultipleAtOrAfter(int64_t v, int64_t step)
{
    const int64_t q = v / step;
    return (q * step < v ? q + 1 : q) * step;
}
int64_t MultipleAtOrBefore(int64_t v, int64_t step)
{
    const int64_t q = v / step;
    return (q * step > v ? q - 1 : q) * step;
}

WindowGrid Lines(int64_t from, int64_t to, int64_t step)
{
    return {step, MultipleAtOrAfter(from, step), MultipleAtOrBefore(to, step)};
}

// Lines `step` apart over `span` units across `pixels` stand at least `gap` pixels apart.
bool FarEnough(int64_t step, int64_t span, int32_t pixels, int32_t gap)
{
    return step * pixels >= int64_t{gap} * span;
}

}  // namespace

WindowGrid ChooseWindowValueGrid(int64_t v0, int64_t v1, int32_t plotHeight)
{
    const int64_t span = std::max<int64_t>(v1 - v0, 1);
    int64_t step = 1;
    for (int64_t decade = 1;; decade *= 10) {
        for (const int64_t lead : {1, 2, 5}) {
            step = lead * decade;
            if (FarEnough(step, span, plotHeight, 20) || step >= span)
                return Lines(v0, v1, step);
        }
    }
}

WindowGrid ChooseWindowTimeGrid(int64_t t0, int64_t t1, int32_t plotWidth)
{
    // Steps that read as round numbers in the unit the labels are in.
    static constexpr int64_t kSecondSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300};
    static constexpr int64_t kMinuteSteps[] = {15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    static constexpr int64_t kHourSteps[] = {900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    const int64_t span = std::max<int64_t>(t1 - t0, 1);
    const TimeUnit unit = ChooseTimeUnit(span);
    const std::span<const int64_t> steps = unit == TimeUnit::Seconds   ? std::span<const int64_t>(kSecondSteps)
                                           : unit == TimeUnit::Minutes ? std::span<const int64_t>(kMinuteSteps)
                                                                       : std::span<const int64_t>(kHourSteps);
    for (const int64_t step : steps)
        if (FarEnough(step, span, plotWidth, 30))
            return Lines(t0, t1, step);
    // Days on days: 2, 5, 10, 20, 50 ... of them.
    for (int64_t decade = 86400;; decade *= 10)
        for (const int64_t lead : {2, 5, 10})
            if (FarEnough(lead * decade, span, plotWidth, 30) || lead * decade >= span)
                return Lines(t0, t1, lead * decade);
}

TimeUnit ChooseTimeUnit(int64_t seconds)
{
    if (seconds <= 600)
        return TimeUnit::Seconds;
    if (seconds <= 7200)
        return TimeUnit::Minutes;
    return TimeUnit::Hours;
}

}  // namespace lumvex
