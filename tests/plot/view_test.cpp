// The plot view as the window drives it: zoom about a point, pan, the zoom
// rectangle, their limits, what a change of the graphs does to a zoomed
// window, the markers, and the readout and curve cursor at every zoom. Then
// the zoomed axes over a sweep of windows: grids round, labels apart.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/utf.h"
#include "plot/format.h"
#include "plot/render.h"
#include "plot/style.h"
#include "plot/view.h"
#include "res/messages.h"

namespace lumvex {

// Windows in failures as numbers.
void PrintTo(const PlotWindow& w, std::ostream* os) { *os << "{" << w.t0 << ", " << w.t1 << ", " << w.v0 << ", " << w.v1 << "}"; }

namespace {

using canvas::Point;

// Graphs built point by point: a two-hour discharge from 4.2 to 3.0 V, and a
// second one of half an hour, both sampled every 10 s.
struct Graphs {
    std::unique_ptr<GraphSlots> slots = std::make_unique<GraphSlots>();
    int32_t count = 0;

    std::span<const GraphRecord> Shown() const { return {slots->data(), static_cast<size_t>(count)}; }
    void Add(std::u16string name, int32_t seconds, uint16_t from, uint16_t to)
    {
        GraphRecord& g = (*slots)[count++];
        g.name = std::move(name);
        const int32_t n = seconds / 10 + 1;
        for (int32_t i = 0; i < n; ++i) {
            g.times[i] = 10 * i;
            g.values[i] = static_cast<uint16_t>(from + (int32_t{to} - from) * i / (n - 1));
        }
        g.lastIndex = n - 1;
        g.valueResolution = kThousandths;
    }
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        graphs_.Add(u"two-hours.raz", 7200, 4200, 3000);
        view_.SetGeometry({600, 600 + kCanvasMarginWidth, 700});
        view_.SetGraphs(graphs_.Shown(), kThousandths);
    }
    const PlotWindow& W() const { return view_.Window(); }
    PlotWindow Full() const { return view_.Mapping().Full(); }
    canvas::Rect Plot() const { return view_.Mapping().Plot(); }
    Point Centre() const { return {Plot().x + Plot().cx / 2, Plot().y + Plot().cy / 2}; }

    Graphs graphs_;
    PlotView view_{res::kPlotTexts};
};

TEST_F(ViewTest, StartsAtTheFullViewOfTheOriginal)
{
    EXPECT_FALSE(view_.Zoomed());
    EXPECT_EQ(W(), (PlotWindow{0, 7200, 3000, 4250}));
    EXPECT_EQ(view_.Mapping().time.secondsPerPixel, 12);
}

// A wheel notch narrows the span by the notch factor and keeps the time under
// the pointer where it was, to the second; notches the other way undo it.
TEST_F(ViewTest, WheelZoomKeepsThePointersTimeAndValue)
{
    for (const int x : {Plot().x, Plot().x + 1, Plot().x + 150, Plot().x + 300, Plot().x + 599, Plot().x + 600}) {
        SCOPED_TRACE(x);
        ASSERT_TRUE(view_.ShowAll() || !view_.Zoomed());
        const Point p{x, Centre().y};
        const int64_t before = view_.Mapping().SecondsAt(x);
        ASSERT_TRUE(view_.ZoomTime(p, 1));
        EXPECT_EQ(W().Seconds(), std::llround(7200 / PlotView::kNotchFactor));
        EXPECT_LE(std::llabs(view_.Mapping().SecondsAt(x) - before), 1);
        EXPECT_EQ(W().v0, 3000) << "the value span stays";
        EXPECT_EQ(W().v1, 4250);
        ASSERT_TRUE(view_.ZoomTime(p, 2));
        EXPECT_LE(std::llabs(view_.Mapping().SecondsAt(x) - before), 1);
        view_.ZoomTime(p, -3);
        EXPECT_LE(std::llabs(W().Seconds() - 7200), 1);
    }
    // Ctrl and the wheel: the value under the pointer stays.
    view_.ShowAll();
    const Point p{Centre().x, Plot().y + 100};
    const int64_t value = view_.Mapping().ValueAt(p.y);
    ASSERT_TRUE(view_.ZoomValue(p, 2));
    EXPECT_EQ(W().Values(), std::llround(1250 / (PlotView::kNotchFactor * PlotView::kNotchFactor)));
    EXPECT_LE(std::llabs(view_.Mapping().ValueAt(p.y) - value), 3);
    EXPECT_EQ(W().t0, 0);
    EXPECT_EQ(W().t1, 7200);
}

// Every way in and out stops at its limit, and a step past it changes nothing.
TEST_F(ViewTest, ZoomAndPanStopAtTheirLimits)
{
    struct Case {
        const char* what;
        PlotWindow start;
        std::function<bool(PlotView&, Point)> gesture;
        int repeat;
        PlotWindow expected;
    };
    const PlotWindow full{0, 7200, 3000, 4250}, quarter{0, 3600, 3000, 3625};
    const Case cases[] = {
        {"in to a minute across the plot", full, [](PlotView& v, Point p) { return v.ZoomTime(p, 1); }, 60,
         {3570, 3630, 3000, 4250}},
        {"in to five millivolts up it", full, [](PlotView& v, Point p) { return v.ZoomValue(p, 1); }, 60,
         {0, 7200, 3623, 3628}},
        {"out no wider than the full view", quarter, [](PlotView& v, Point p) { return v.ZoomTime(p, -1); }, 5,
         {0, 7200, 3000, 3625}},
        {"out in values too", quarter, [](PlotView& v, Point p) { return v.ZoomValue(p, -1); }, 5,
         {0, 3600, 3000, 4250}},
        {"panned right to the end", quarter, [](PlotView& v, Point) { return v.PanByTenths(1, 0); }, 40,
         {3600, 7200, 3000, 3625}},
        {"panned left to the start", {3600, 7200, 3000, 3625}, [](PlotView& v, Point) { return v.PanByTenths(-1, 0); },
         40, quarter},
        {"panned up to the top of the scale", quarter, [](PlotView& v, Point) { return v.PanByTenths(0, 1); }, 40,
         {0, 3600, 3625, 4250}},
        {"panned down to its bottom", {0, 3600, 3625, 4250}, [](PlotView& v, Point) { return v.PanByTenths(0, -1); },
         40, quarter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view_.SetWindow(c.start);
        ASSERT_EQ(W(), c.start);
        for (int i = 0; i < c.repeat; ++i)
            c.gesture(view_, Centre());
        EXPECT_EQ(W(), c.expected);
        EXPECT_FALSE(c.gesture(view_, Centre())) << "a step past the limit changes nothing";
        EXPECT_TRUE(W().Inside(Full()));
    }
    // A window asked for outside the recordings comes back inside them.
    EXPECT_TRUE(view_.SetWindow({-5000, -4000, 100, 200}));
    EXPECT_EQ(W(), (PlotWindow{0, 1000, 3000, 3100}));
    view_.SetWindow({7100, 7110, 4000, 4001});
    EXPECT_EQ(W(), (PlotWindow{7075, 7135, 3998, 4003})) << "widened to the floor about its middle";
    view_.SetWindow({7190, 7200, 4000, 4001});
    EXPECT_EQ(W(), (PlotWindow{7140, 7200, 3998, 4003})) << "then moved inside the recordings";
    EXPECT_TRUE(view_.ShowAll());
    EXPECT_FALSE(view_.Zoomed());
    EXPECT_FALSE(view_.ShowAll());
}

TEST_F(ViewTest, ZoomRectangleAndPanDrag)
{
    const canvas::Rect plot = Plot();
    // From (plot + 100, top + 50) to (plot + 400, top + 250): a dragged box in any direction.
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "dragged up and left" : "dragged down and right");
        view_.ShowAll();
        const PlotMapping full = view_.Mapping();
        const Point a{plot.x + 100, plot.y + 50}, b{plot.x + 400, plot.y + 250};
        const canvas::Rect began = view_.BeginZoomBox(backwards ? b : a);
        EXPECT_TRUE(view_.ZoomBoxShown());
        EXPECT_EQ(began.cx, 1);
        const canvas::Rect moved = view_.ZoomBoxTo(backwards ? a : b);
        EXPECT_TRUE(moved.Contains(a) && moved.Contains(b)) << "the outline's pixels are painted again";
        ASSERT_TRUE(view_.EndZoomBox(backwards ? a : b));
        EXPECT_FALSE(view_.ZoomBoxShown());
        EXPECT_EQ(W(), (PlotWindow{full.SecondsAt(a.x), full.SecondsAt(b.x), full.ValueAt(b.y), full.ValueAt(a.y)}));
    }
    // A slip of two pixels zooms nowhere.
    view_.ShowAll();
    view_.BeginZoomBox({200, 200});
    EXPECT_FALSE(view_.EndZoomBox({202, 260}));
    EXPECT_FALSE(view_.Zoomed());
    // Outside the plot the rectangle stops at its edges.
    view_.BeginZoomBox({plot.x + 300, plot.y + 100});
    ASSERT_TRUE(view_.EndZoomBox({5000, 5000}));
    EXPECT_EQ(W().t1, 7200);
    EXPECT_EQ(W().v0, 3000);

    // A drag pans: the recordings follow the pointer, from where it began.
    view_.SetWindow({1200, 2400, 3400, 3900});
    const int64_t secondsPerPixel = 1200 / plot.cx, valuesPerRow = 500 / plot.cy;
    view_.BeginPan({300, 300});
    for (int dx = 1; dx <= 30; ++dx)
        view_.PanTo({300 - dx, 300 + dx});
    EXPECT_EQ(W(), (PlotWindow{1200 + 30 * secondsPerPixel, 2400 + 30 * secondsPerPixel,
                               3400 + std::llround(30.0 * 500 / plot.cy), 3900 + std::llround(30.0 * 500 / plot.cy)}))
        << valuesPerRow;
    view_.PanTo({300, 300});
    EXPECT_EQ(W(), (PlotWindow{1200, 2400, 3400, 3900})) << "back where it began: no rounding adds up";
    view_.EndPan();
    EXPECT_FALSE(view_.PanTo({0, 0})) << "no drag: nothing pans";
}

// Adding or removing a graph, or a new line width, keeps a zoomed window that
// still lies inside the recordings, else shows them all.
TEST_F(ViewTest, AChangeOfTheGraphsKeepsAWindowStillInsideThem)
{
    view_.SetWindow({1000, 2000, 3500, 3800});
    view_.SetLineWidth(3);
    EXPECT_EQ(W(), (PlotWindow{1000, 2000, 3500, 3800}));
    graphs_.Add(u"half-hour.raz", 1800, 4100, 3500);
    view_.SetGraphs(graphs_.Shown(), kThousandths);
    EXPECT_EQ(W(), (PlotWindow{1000, 2000, 3500, 3800})) << "the same extent: kept";
    EXPECT_EQ(view_.Cursor().reading.lines.size(), 0u);

    // A longer recording widens the extent: the window is kept, inside it.
    graphs_.Add(u"five-hours.raz", 18000, 4000, 3200);
    view_.SetGraphs(graphs_.Shown(), kThousandths);
    EXPECT_EQ(W(), (PlotWindow{1000, 2000, 3500, 3800}));
    EXPECT_GT(Full().t1, 7200);
    // Zoomed past the two hours, then the long one goes: the time axis shows
    // all of what is left; the values, still inside, stay zoomed.
    view_.SetWindow({10000, 12000, 3500, 3800});
    graphs_.count = 2;
    view_.SetGraphs(graphs_.Shown(), kThousandths);
    EXPECT_EQ(W(), (PlotWindow{0, 7200, 3500, 3800}));
    // An axis that showed everything follows the new extent: a graph of
    // higher voltages widens the full scale and with it the window's.
    view_.SetWindow({1000, 2000, 3000, 4250});
    graphs_.Add(u"higher.raz", 3600, 4900, 4400);
    view_.SetGraphs(graphs_.Shown(), kThousandths);
    EXPECT_EQ(W().t0, 1000);
    EXPECT_EQ(W().v1, Full().v1);
    EXPECT_GT(W().v1, 4250);
}

TEST_F(ViewTest, MarkersStayAtTheirTimes)
{
    const PlotMapping full = view_.Mapping();
    EXPECT_FALSE(view_.PlaceMarker(Marker::A, {Plot().x - 1, Centre().y})) << "left of the plot";
    EXPECT_FALSE(view_.PlaceMarker(Marker::A, {Centre().x, Plot().y + Plot().cy + 1})) << "below it";
    ASSERT_TRUE(view_.PlaceMarker(Marker::A, {Plot().x + 100, Centre().y}));
    EXPECT_EQ(view_.MarkerTime(Marker::A), full.SecondsAt(Plot().x + 100));
    ASSERT_TRUE(view_.PlaceMarker(Marker::B, {Plot().x + 100 + 150, Centre().y}));
    EXPECT_EQ(view_.MarkerTime(Marker::B), 1200 + 1800);
    // Pressed again, it moves; the same place changes nothing.
    EXPECT_TRUE(view_.PlaceMarker(Marker::B, {Plot().x + 400, Centre().y}));
    EXPECT_FALSE(view_.PlaceMarker(Marker::B, {Plot().x + 400, Centre().y}));
    EXPECT_EQ(view_.MarkerTime(Marker::B), 4800);
    // Through zoom and pan, at their times.
    view_.ZoomTime({Plot().x + 10, Centre().y}, 3);
    view_.PanByTenths(1, 0);
    EXPECT_EQ(view_.MarkerTime(Marker::A), 1200);
    EXPECT_EQ(view_.MarkerTime(Marker::B), 4800);
    // Placed while zoomed: the time under the pointer in the window.
    view_.SetWindow({3000, 3600, 3000, 4250});
    ASSERT_TRUE(view_.PlaceMarker(Marker::A, {Plot().x + 300, Centre().y}));
    EXPECT_EQ(view_.MarkerTime(Marker::A), 3300);
    EXPECT_TRUE(view_.ClearMarkers());
    EXPECT_FALSE(view_.MarkerTime(Marker::A) || view_.MarkerTime(Marker::B));
    EXPECT_FALSE(view_.ClearMarkers());
    // A graph-less view forgets them, and its window.
    view_.SetMarker(Marker::A, 100);
    view_.SetGraphs({}, kThousandths);
    EXPECT_FALSE(view_.MarkerTime(Marker::A));
    EXPECT_FALSE(view_.PlaceMarker(Marker::A, Centre()));
}

// The readout and the cursor read where the curves are drawn: the exact
// absolute time and the value stored at the sample, at every zoom.
TEST_F(ViewTest, ReadoutAndCursorReadExactTimesAndStoredValuesZoomed)
{
    for (const PlotWindow& window : {PlotWindow{0, 7200, 3000, 4250}, PlotWindow{3000, 3600, 3500, 3700},
                                     PlotWindow{5000, 5060, 3290, 3295}}) {
        view_.SetWindow(window);
        for (const int dx : {0, 1, 77, 300, 599, 600}) {
            const int x = Plot().x + dx;
            const int64_t seconds = window.t0 + int64_t{dx} * window.Seconds() / 600;
            SCOPED_TRACE(std::to_string(window.t0) + ".." + std::to_string(window.t1) + " at " + std::to_string(x));
            view_.PressReadout({x, Plot().y + 20});
            EXPECT_EQ(view_.ReadoutText().time, FormatHoursMinutesSeconds(seconds));
            const int64_t value = window.v1 - 20 * window.Values() / Plot().cy;
            EXPECT_EQ(view_.ReadoutText().volts, Widen(VoltsAscii(value, kThousandths)) + u" В");
            view_.ShowCurveCursor({x, Plot().y + 20});
            // The sample at or before that time: every 10 s, falling 1200 mV over 720 steps.
            const int64_t sample = seconds / 10;
            const int64_t stored = 4200 - 1200 * sample / 720;
            EXPECT_EQ(view_.Cursor().reading.headline, FormatHoursMinutesSeconds(seconds));
            EXPECT_EQ(view_.Cursor().reading.lines.at(0), Widen(VoltsAscii(stored, kThousandths)) + u" В");
            view_.HideCurveCursor();
        }
    }
}

// The markers' box: the time from A to B, then each graph at both, the
// change and its rate; a graph that has not started or has ended says so.
TEST(MarkersBox, ComparesEveryGraphBetweenAAndB)
{
    Graphs g;
    g.Add(u"two-hours.raz", 7200, 4200, 3000);  // 1200 mV over 7200 s: -10 mV a minute
    g.Add(u"half-hour.raz", 1800, 4100, 3500);
    GraphRecord& pack = (*g.slots)[1];
    for (int32_t i = 0; i <= pack.lastIndex; ++i)
        pack.times[i] += 600;  // starts ten minutes in
    std::vector<CurveTimeIndex> index;
    for (const GraphRecord& graph : g.Shown())
        index.emplace_back(graph);
    struct Case {
        int64_t a, b;
        std::u16string headline, first, second;
    };
    const Case cases[] = {
        {0, 3900, u"Δt 1ч 5м 0с", u"A 4.200 В  B 3.550 В  Δ -0.650 В  -10.00 мВ/мин",
         u"A ещё не начался  B уже закончился"},
        {3900, 600, u"Δt 0ч -55м 0с", u"A 3.550 В  B 4.100 В  Δ +0.550 В  -10.00 мВ/мин",
         u"A уже закончился  B 4.100 В"},
        {1200, 1200, u"Δt 0ч 0м 0с", u"A 4.000 В  B 4.000 В  Δ 0.000 В  —", u"A 3.900 В  B 3.900 В  Δ 0.000 В  —"},
        {900, 1500, u"Δt 0ч 10м 0с", u"A 4.050 В  B 3.950 В  Δ -0.100 В  -10.00 мВ/мин",
         u"A 4.000 В  B 3.800 В  Δ -0.200 В  -20.00 мВ/мин"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " to " + std::to_string(c.b));
        const ReadingBox box = CompareGraphs(g.Shown(), index, c.a, c.b, res::kPlotTexts);
        EXPECT_EQ(box.headline, c.headline);
        ASSERT_EQ(box.lines.size(), 2u);
        EXPECT_EQ(box.lines[0], c.first);
        EXPECT_EQ(box.lines[1], c.second);
    }
    // Hundredths: the voltages in the graph's own unit, the rate in millivolts.
    GraphRecord& hundredths = (*g.slots)[0];
    hundredths.valueResolution = kHundredths;
    EXPECT_EQ(CompareGraphs(g.Shown().first(1), std::span(index).first(1), 0, 60, res::kPlotTexts).lines[0],
              u"A 42.00 В  B 41.90 В  Δ -0.10 В  -100.00 мВ/мин");
}

// Whatever the window, its axes read as an axis should: value lines at round
// steps at least a division apart, time labels every k-th line for one k, a
// space apart, clear of the unit label, none touching the next.
TEST(ZoomedAxes, RoundAndApartOverASweepOfWindows)
{
    Graphs g;
    g.Add(u"fifty-hours.raz", 180000, 12900, 10500);
    canvas::Bitmap probePixels(10, 10);
    canvas::Painter probe(probePixels);
    probe.SelectFont(LabelFont());
    const int space = probe.GetTextExtent(u" ").cx;
    uint64_t seed = 42;
    auto next = [&seed](int64_t lo, int64_t hi) {  // the same windows every run
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return lo + static_cast<int64_t>((seed >> 33) % static_cast<uint64_t>(hi - lo + 1));
    };
    for (const int32_t plotWidth : {600, 1200, 1800, 3600}) {
        PlotView view(res::kPlotTexts);
        view.SetGeometry({plotWidth, plotWidth + kCanvasMarginWidth, 962});
        view.SetGraphs(g.Shown(), kThousandths);
        const PlotWindow full = view.Mapping().Full();
        for (int round = 0; round < 400; ++round) {
            // Spans spread evenly on a log scale from a minute to the whole.
            const double f = static_cast<double>(next(0, 1000)) / 1000.0;
            const int64_t seconds = std::llround(60.0 * std::pow(full.Seconds() / 60.0, f));
            const int64_t values = next(5, full.Values());
            const int64_t t0 = next(0, full.t1 - seconds), v0 = next(full.v0, full.v1 - values);
            view.SetWindow({t0, t0 + seconds, v0, v0 + values});
            const PlotMapping& map = view.Mapping();
            SCOPED_TRACE(std::to_string(plotWidth) + " px, window " + std::to_string(map.window.t0) + ".." +
                         std::to_string(map.window.t1));

            const WindowGrid vg = ChooseWindowValueGrid(map.window.v0, map.window.v1, map.value.plotHeight);
            ASSERT_GE(vg.step * map.value.plotHeight, 20 * map.window.Values()) << "value lines 20 px apart";
            ASSERT_TRUE(IsRoundLabelStep(static_cast<double>(vg.step)));
            const WindowGrid tg = ChooseWindowTimeGrid(map.window.t0, map.window.t1, plotWidth);
            ASSERT_GE(tg.step * plotWidth, 30 * map.window.Seconds()) << "time lines 30 px apart";

            const std::vector<TimeLabelPlacement> placed = PlaceTimeLabels(map, probe);
            if (!map.Zoomed())
                continue;
            ASSERT_FALSE(placed.empty()) << "a zoomed axis has a label";
            const int64_t k = placed.size() > 1 ? placed[1].line - placed[0].line : 1;
            for (size_t i = 0; i < placed.size(); ++i) {
                const int width = probe.GetTextExtent(placed[i].text).cx;
                ASSERT_EQ(placed[i].line % k, 0) << "one k for the axis";
                ASSERT_LE(placed[i].left + width, plotWidth + 15) << "clear of the unit label";
                if (i > 0) {
                    const int before = placed[i - 1].left + probe.GetTextExtent(placed[i - 1].text).cx;
                    ASSERT_GE(placed[i].left, before + space) << Utf8(placed[i].text);
                    ASSERT_EQ(placed[i].line - placed[i - 1].line, k) << "no multiple of k left out between";
                }
            }
        }
    }
}

// A window outside the recordings or a scale that could divide by zero is
// a broken invariant: the program stops rather than draw nonsense.
TEST(ViewInvariants, VerifyStopsOnAWindowOutsideTheRecordings)
{
    PlotMapping map;
    map.value.plotHeight = 20;
    map.time.secondsPerPixel = 1;
    map.window = map.Full();
    map.Verify();
    EXPECT_DEATH(
        {
            map.window.t1 += 10;
            map.Verify();
        },
        "broken invariant");
    EXPECT_DEATH(
        {
            map.window = map.Full();
            map.window.v1 = map.window.v0;
            map.Verify();
        },
        "broken invariant");
}

}  // namespace
}  // namespace lumvex
