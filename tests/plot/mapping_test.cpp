// The plot's mapping both ways, and the readout it gives: the texts of a press
// at any canvas pixel, inside the plot or not.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "plot/mapping.h"
#include "plot/render.h"
#include "plot/style.h"
#include "tests/common/comma_locale.h"

namespace lumvex {
namespace {

PlotMapping Scales(int32_t secondsPerPixel, int32_t valueStep, int32_t maxDivision, int32_t unit)
{
    PlotMapping m;
    m.time.secondsPerPixel = secondsPerPixel;
    m.value.valueStep = valueStep;
    m.value.maxDivision = maxDivision;
    m.value.divisionHeight = 20;
    m.unit = unit;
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
        const canvas::Point p = map.PlotToPixels(times[i], values[i]);
        EXPECT_EQ(canvas.PixelAt(p.x, p.y), kSlotColors[0]) << "on the first graph's curve";
        EXPECT_EQ(map.SecondsAt(p.x), times[i]);
        // 20 rows a 50-unit division: a row shows 2.5 units.
        EXPECT_LE(map.ValueAt(p.y), values[i]);
        EXPECT_GT(map.ValueAt(p.y) + 3, values[i]);
    }
    // (3712 - 3000) * 20 / 50 = 284.8, cut to 284: row 510 - 284; 3600 s / 12 = column 50 + 300.
    EXPECT_EQ(map.PlotToPixels(3600, 3712), (canvas::Point{350, 226}));
    EXPECT_EQ(map.ValueAt(226), 3710);
    EXPECT_EQ(map.ReadoutAt({350, 226}).volts, u"3.710 В");
    // A graph stored in thousandths on a plot in hundredths sits at its true voltage.
    PlotMapping hundredths = map;
    hundredths.unit = kHundredths;
    hundredths.value.valueStep = 5;
    hundredths.value.minDivision = 60;
    EXPECT_EQ(hundredths.Y(g, 1), hundredths.Y(371));
}

}  // namespace
}  // namespace lumvex
