// The plot's mapping both ways, and the readout it gives: the texts of a press
// at any canvas pixel, inside the plot or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "plot/mapping.h"
#include "plot/render.h"
#include "plot/style.h"
#include "plot/view.h"
#include "tests/common/comma_locale.h"

namespace lumvex {
namespace {

// The full view of a value scale from division 0 up to maxDivision.
PlotMapping Scales(int32_t secondsPerPixel, int32_t valueStep, int32_t maxDivision, int32_t unit)
{
    PlotMapping m;
    m.time.secondsPerPixel = secondsPerPixel;
    m.value.valueStep = valueStep;
    m.value.minDivision = 0;
    m.value.maxDivision = maxDivision;
    m.value.divisionHeight = 20;
    m.value.plotHeight = 20 * maxDivision;
    m.unit = unit;
    m.window = m.Full();
    return m;
}

TEST(ReadoutAt, TimeAndVoltageOfAPressPoint)
{
    const struct {
        const char* what;
        PlotMapping map;
        canvas::Point press;
        std::u16string time, volts;
    } cases[] = {
        {"a point on the plot", Scales(18, 50, 85, kThousandths), {250, 110}, u"1ч 0м 0с", u"4.000 В"},
        {"282.5 value units down cut to 282", Scales(18, 50, 85, kThousandths), {337, 123}, u"1ч 26м 6с",
         u"3.968 В"},
        {"above the top edge: -17.5 cut to -17", Scales(18, 50, 85, kThousandths), {337, 3}, u"1ч 26м 6с",
         u"4.267 В"},
        {"left of the plot: each part carries the sign", Scales(18, 50, 85, kThousandths), {40, 110}, u"0ч -3м 0с",
         u"4.000 В"},
        {"an hour and more left of it", Scales(1, 50, 85, kThousandths), {50 - 3661, 110}, u"-1ч -1м -1с",
         u"4.000 В"},
        {"hundredths: two decimals", Scales(18, 20, 70, kHundredths), {250, 40}, u"1ч 0м 0с", u"13.70 В"},
        {"seconds a pixel times the column past 2^31", Scales(1000000, 50, 85, kThousandths), {5050, 110},
         u"1388888ч 53м 20с", u"4.000 В"},
        {"below the floor of the scale", Scales(18, 10, 1, kThousandths), {50, 60}, u"0ч 0м 0с", u"-0.015 В"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Readout r = c.map.ReadoutAt(c.press);
        EXPECT_EQ(r.time, c.time);
        EXPECT_EQ(r.volts, c.volts);
    }
}

TEST(ReadoutAt, IgnoresTheProcessLocale)
{
    lumvex::testing::CommaLocaleScope comma;
    if (!comma.why().empty())
        GTEST_SKIP() << comma.why();
    EXPECT_EQ(Scales(18, 50, 85, kThousandths).ReadoutAt({250, 110}).volts, u"4.000 В");
    EXPECT_EQ(Scales(18, 50, 85, kHundredths).ReadoutAt({250, 110}).volts, u"40.00 В");
}

// Both directions against a real pass: where the plot draws a point, its
// pixel reads back the start of what that pixel shows.
TEST(PlotMapping, PixelsOfARenderedPointReadBackItsTimeAndValue)
{
    auto slots = std::make_unique<GraphSlots>();
    GraphRecord& g = (*slots)[0];
    g.name = u"run1.raz";
    const int32_t times[] = {0, 3600, 7200};
    const uint16_t values[] = {3000, 3712, 4200};
    for (int i = 0; i < 3; ++i) {
        g.times[i] = times[i];
        g.values[i] = values[i];
    }
    g.lastIndex = 2;
    const PlotGeometry geometry{600, 714, 700};
    canvas::Bitmap canvas(geometry.canvasWidth, geometry.MaxCanvasHeight());
    const PlotMapping map =
        RenderPlot(canvas, std::span<const GraphRecord>(slots->data(), 1), kThousandths, geometry, 2);
    ASSERT_EQ(map.time.secondsPerPixel, 12);
    ASSERT_EQ(map.value.valueStep, 50);

    EXPECT_EQ(map.Origin(), (canvas::Point{50, 510})) << "the plot's bottom-left corner";
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const canvas::Point p{static_cast<int>(map.XAt(times[i])), static_cast<int>(map.YAt(values[i]))};
        EXPECT_EQ(canvas.PixelAt(p.x, p.y), kSlotColors[0]) << "on the first graph's curve";
        EXPECT_EQ(map.SecondsAt(p.x), times[i]);
        // 20 rows a 50-unit division: a row shows 2.5 units.
        EXPECT_LE(map.ValueAt(p.y), values[i]);
        EXPECT_GT(map.ValueAt(p.y) + 3, values[i]);
    }
    // (3712 - 3000) * 20 / 50 = 284.8, cut to 284: row 510 - 284; 3600 s / 12 = column 50 + 300.
    EXPECT_EQ(map.XAt(3600), 350);
    EXPECT_EQ(map.YAt(3712), 226);
    EXPECT_EQ(map.ValueAt(226), 3710);
    EXPECT_EQ(map.ReadoutAt({350, 226}).volts, u"3.710 В");
    // Both ways in the one space of canvas pixels: the time drawn at a column
    // is the time read there.
    EXPECT_EQ(map.SecondsAt(static_cast<int>(map.XAt(3600))), 3600);
    // A graph stored in thousandths on a plot in hundredths sits at its true voltage.
    PlotMapping hundredths = map;
    hundredths.unit = kHundredths;
    hundredths.value.valueStep = 5;
    hundredths.value.minDivision = 60;
    hundredths.window = hundredths.Full();
    EXPECT_EQ(hundredths.YAt(g, 1), hundredths.YAt(371));
}

// Any window, full or zoomed: a time drawn at a column reads back as the
// start of what that column shows, and the next column starts no earlier; a
// value drawn at a row reads back at most itself, and the row above reads at
// least it. So the readout and the curve cursor read where the curves are
// drawn, at every zoom.
TEST(PlotMapping, EveryWindowMapsBothWaysInOneSpace)
{
    PlotMapping map;
    map.plotWidth = 1800;
    map.value.valueStep = 50;
    map.value.minDivision = 60;
    map.value.maxDivision = 85;
    map.value.plotHeight = 500;
    map.time.secondsPerPixel = 12;
    const PlotWindow full = map.Full();
    ASSERT_EQ(full, (PlotWindow{0, 21600, 3000, 4250}));
    uint64_t seed = 12345;
    auto next = [&seed](int64_t lo, int64_t hi) {  // a plain LCG: the same windows every run
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return lo + static_cast<int64_t>((seed >> 33) % static_cast<uint64_t>(hi - lo + 1));
    };
    for (int round = 0; round < 2000; ++round) {
        const int64_t seconds = next(60, full.Seconds());
        const int64_t values = next(5, full.Values());
        const int64_t t0 = next(full.t0, full.t1 - seconds), v0 = next(full.v0, full.v1 - values);
        map.window = round == 0 ? full : PlotWindow{t0, t0 + seconds, v0, v0 + values};
        map.Verify();
        const int64_t t = next(map.window.t0, map.window.t1 - 1);
        const int64_t v = next(map.window.v0, map.window.v1 - 1);
        const int32_t x = static_cast<int32_t>(map.XAt(t)), y = static_cast<int32_t>(map.YAt(v));
        ASSERT_GE(x, kPlotLeft);
        ASSERT_LT(x, kPlotLeft + map.plotWidth);
        ASSERT_LE(map.SecondsAt(x), t) << "window " << map.window.t0 << ".." << map.window.t1;
        ASSERT_GE(map.SecondsAt(x + 1), t);
        ASSERT_LE(map.ValueAt(y), v);
        ASSERT_GE(map.ValueAt(y - 1), v);
        // The window's edges are the plot's.
        ASSERT_EQ(map.XAt(map.window.t0), kPlotLeft);
        ASSERT_EQ(map.XAt(map.window.t1), kPlotLeft + map.plotWidth);
        ASSERT_EQ(map.YAt(map.window.v0), kPlotTop + map.value.plotHeight);
        ASSERT_EQ(map.YAt(map.window.v1), kPlotTop);
    }
}

// Near the right edge both readout lines go left of the point, whichever is
// the wider: here the voltage line ("649.50 В" against "0ч 1м 2с", a view
// zoomed in to a minute), so a flip decided by the time line alone would
// cut it at the canvas's edge.
TEST(PlotViewReadout, FlipsWholeWhenItsVoltageLineIsTheWider)
{
    static constexpr PlotTexts kTexts{};
    PlotView view(kTexts);
    view.SetGeometry(ComputeGeometry(ScreenMetrics{}));
    auto pack = std::make_unique<GraphRecord>();
    pack->times[0] = 0, pack->values[0] = 60000;
    pack->times[1] = 600, pack->values[1] = 65000;
    pack->lastIndex = 1;
    pack->valueResolution = kHundredths;
    view.SetGraphs({pack.get(), 1}, kHundredths);
    const int left = view.Mapping().Origin().x;
    while (view.ZoomTime({left, 300}, 4)) {
    }
    const int width = view.Geometry().canvasWidth, y = 40;
    const auto font = WindowFont();
    auto widths = [&](int x) {
        const Readout r = view.Mapping().ReadoutAt({x, y});
        return std::pair{font->Extent(r.time).cx, font->Extent(r.volts).cx};
    };
    int rightmostFit = width - 1;
    while (rightmostFit + 4 + std::max(widths(rightmostFit).first, widths(rightmostFit).second) > width)
        --rightmostFit;
    ASSERT_GT(widths(rightmostFit + 1).second, widths(rightmostFit + 1).first) << "the voltage line is the wider";
    ASSERT_LE(rightmostFit + 1 + 4 + widths(rightmostFit + 1).first, width) << "the time line alone would fit";
    for (const int x : {rightmostFit, rightmostFit + 1, width - 1}) {
        SCOPED_TRACE(x);
        view.PressReadout({x, y});
        canvas::Bitmap shown(width, 200), expected(width, 200);
        {
            canvas::Painter dc(shown);
            view.DrawOverlays(dc);
        }
        const Readout r = view.Mapping().ReadoutAt({x, y});
        const bool flipped = x > rightmostFit;
        const int timeLeft = flipped ? x - 4 - font->Extent(r.time).cx : x + 4;
        const int voltsLeft = flipped ? x - 4 - font->Extent(r.volts).cx : x + 4;
        {
            canvas::Painter dc(expected);
            dc.SelectFont(font);
            dc.SetBkMode(canvas::BkMode::Opaque);
            dc.TextOut(timeLeft, y - 23, r.time);
            dc.TextOut(voltsLeft, y - 10, r.volts);
        }
        EXPECT_TRUE(shown == expected);
        EXPECT_LE(std::max(timeLeft + font->Extent(r.time).cx, voltsLeft + font->Extent(r.volts).cx), width);
        view.ReleaseReadout();
    }
}

}  // namespace
}  // namespace lumvex
