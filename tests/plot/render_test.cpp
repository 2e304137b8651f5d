// The rendering pass: exact pixels where the plot's layout is pinned down, and a
// golden table of whole scenes.
//
// Golden scenes: one static table below, one runner. Expected hashes live in
// tests/plot/golden/render.txt.
//   make golden       regenerate the expected hashes after a deliberate change
//   make golden-png   write every scene as PNG into build/golden-png for review
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "canvas/painter.h"
#include "graphs/graph_store.h"
#include "plot/render.h"
#include "plot/style.h"
#include "plot/view.h"
#include "res/messages.h"
#include "tests/common/comma_locale.h"
#include "tests/common/recordings.h"
#include "tests/plot/scenes.h"

namespace lumvex {
namespace {

using canvas::Bitmap;
using canvas::Color;
using canvas::Painter;
using canvas::Rgb;

constexpr Color kBlue = kSlotColors[0];
constexpr Color kRed = kSlotColors[1];
constexpr Color kGreen = kSlotColors[2];
constexpr Color kWhite = canvas::kWhite;
constexpr Color kBlack = canvas::kBlack;

TEST(SlotColors, BlueRedGreenCyanYellowAt223)
{
    const std::array want = {Rgb(0, 0, 223), Rgb(223, 0, 0), Rgb(0, 223, 0), Rgb(0, 223, 223), Rgb(223, 223, 0)};
    EXPECT_EQ(kSlotColors, want);
}

struct Rendered {
    std::unique_ptr<Bitmap> canvas;
    PlotMapping out;
    PlotGeometry geometry;
    // Canvas pixel of a plot point.
    Color At(int x, int y) const { return canvas->PixelAt(out.Origin().x + x, out.Origin().y + y); }
};

Rendered Render(std::span<const GraphRecord> graphs, int32_t unit, int32_t plotWidth = 600,
                int32_t maxPlotHeight = 700, int32_t lineWidth = 2)
{
    Rendered r;
    r.geometry = {plotWidth, plotWidth + kCanvasMarginWidth, maxPlotHeight};
    r.canvas = std::make_unique<Bitmap>(r.geometry.canvasWidth, r.geometry.MaxCanvasHeight());
    r.out = RenderPlot(*r.canvas, graphs, unit, r.geometry, lineWidth);
    return r;
}

// Shown in the coarsest unit of its graphs; `resolution` when it has none.
Rendered Render(const Store& store, int32_t plotWidth = 600, int32_t maxPlotHeight = 700, int32_t lineWidth = 2,
                int32_t resolution = kThousandths)
{
    return Render(store.Shown(), DisplayResolution(store.Shown(), resolution), plotWidth, maxPlotHeight, lineWidth);
}

TEST(RenderPlot, LeavesOriginAtPlotCornerAndReturnsScales)
{
    Store s;
    WorkedExample(s);
    const Rendered r = Render(s);
    EXPECT_EQ(r.out.value.valueStep, 50);
    EXPECT_EQ(r.out.value.plotHeight, 500);
    EXPECT_EQ(r.out.value.canvasHeight, 530);
    EXPECT_EQ(r.out.time.secondsPerPixel, 12);
    EXPECT_EQ(r.out.time.divisionCount, 20);
    EXPECT_EQ(r.out.Origin(), (canvas::Point{50, 510}));
}

TEST(RenderPlot, GridRowsAndColumns)
{
    Store s;
    WorkedExample(s);
    const Rendered r = Render(s);
    // 26 rows at y = 0, -20, ... -500 from x 0 up to (not including) 600, and
    // 21 columns at x = 0, 30, ... 600 from y 0 up to (not including) -500. The
    // curve crosses some of them, so count rather than probe single pixels.
    auto blackInRow = [&](int y) {
        int n = 0;
        for (int x = 0; x < 600; ++x)
            n += r.At(x, y) == kBlack;
        return n;
    };
    auto blackInColumn = [&](int x) {
        int n = 0;
        for (int y = -499; y <= 0; ++y)
            n += r.At(x, y) == kBlack;
        return n;
    };
    for (int i = 0; i <= 25; ++i) {
        EXPECT_GE(blackInRow(-20 * i), 570) << "row " << i;
        EXPECT_LT(blackInRow(-20 * i - 10), 30) << "between rows " << i;
        EXPECT_NE(r.At(-1, -20 * i), kBlack) << "row " << i << " starts on the axis";
    }
    for (int i = 0; i <= 20; ++i) {
        EXPECT_GE(blackInColumn(30 * i), 470) << "column " << i;
        EXPECT_LT(blackInColumn(30 * i + 15), 40) << "between columns " << i;
        EXPECT_NE(r.At(30 * i, 1), kBlack) << "column " << i << " starts on the axis";
    }
    // The end pixels of both lines are excluded: the top-right corner stays white.
    EXPECT_EQ(r.At(600, -500), kWhite);
    EXPECT_EQ(r.At(600, -499), kBlack);
}

// The pixels of `text` drawn alone at a point, compared with the plot's.
void ExpectTextAt(const Rendered& r, std::u16string_view text, int x, int y)
{
    Bitmap alone(r.canvas->Width(), r.canvas->Height());
    Painter dc(alone);
    dc.SetViewportOrg(r.out.Origin().x, r.out.Origin().y);
    dc.SelectFont(LabelFont());
    const canvas::Size size = dc.GetTextExtent(text);
    ASSERT_GT(size.cx, 0) << "no font";
    dc.TextOut(x, y, text);
    int dark = 0;
    for (int dy = 0; dy < size.cy; ++dy) {
        for (int dx = 0; dx < size.cx; ++dx) {
            const Color want = alone.PixelAt(r.out.Origin().x + x + dx, r.out.Origin().y + y + dy);
            ASSERT_EQ(r.At(x + dx, y + dy), want) << "at +" << dx << ",+" << dy;
            dark += want != kWhite;
        }
    }
    EXPECT_GT(dark, 10) << "the text drew something";
}

TEST(RenderPlot, LabelPositions)
{
    Store s;
    WorkedExample(s);
    const Rendered r = Render(s);
    Bitmap probePixels(10, 10);
    Painter probe(probePixels);
    probe.SelectFont(LabelFont());
    auto width = [&](std::u16string_view t) { return probe.GetTextExtent(t).cx; };

    // Value labels: right edge 5 left of the axis, centred on their row.
    ExpectTextAt(r, u"3.00V", -5 - width(u"3.00V"), -8);
    ExpectTextAt(r, u"3.55V", -5 - width(u"3.55V"), -8 - 220);
    ExpectTextAt(r, u"4.25V", -5 - width(u"4.25V"), -8 - 500);
    // Time labels: centred under their column, 3 below the axis; minutes here.
    ExpectTextAt(r, u"6", 30 - width(u"6") / 2, 3);
    ExpectTextAt(r, u"60", 300 - width(u"60") / 2, 3);
    ExpectTextAt(r, u"120", 600 - width(u"120") / 2, 3);
    ExpectTextAt(r, u"Минуты  ", 615, 3);
    // Legend name of the first graph.
    ExpectTextAt(r, u"run1.raz", 600 - 147, -500 + 3);
}

TEST(RenderPlot, TimeLabelsAreTrimmed)
{
    Store s;
    s.Add(u"a.raz", {{0, 3000}, {25200, 3100}});  // 7 hours over 1800 pixels: steps of 1/6 hour
    const Rendered r = Render(s, 1800);
    ASSERT_EQ(r.out.time.divisionCount, 42);
    Bitmap probePixels(10, 10);
    Painter probe(probePixels);
    probe.SelectFont(LabelFont());
    auto width = [&](std::u16string_view t) { return probe.GetTextExtent(t).cx; };
    ExpectTextAt(r, u"0", -width(u"0") / 2, 3);
    ExpectTextAt(r, u"0.167", 1800 / 42 - width(u"0.167") / 2, 3);
    ExpectTextAt(r, u"0.5", 1800 * 3 / 42 - width(u"0.5") / 2, 3);
    ExpectTextAt(r, u"7", 1800 - width(u"7") / 2, 3);
    ExpectTextAt(r, u"Часы    ", 1815, 3);
}

TEST(RenderPlot, HundredthsLabelsHaveOneDecimal)
{
    Store s;
    s.Add(u"pack.zar", {{0, 300}, {3600, 371}, {7200, 420}}, kHundredths);
    const Rendered r = Render(s, 600, 700, 2, kHundredths);
    EXPECT_EQ(r.out.value.valueStep, 10);
    EXPECT_EQ(r.out.unit, kHundredths);
    Bitmap probePixels(10, 10);
    Painter probe(probePixels);
    probe.SelectFont(LabelFont());
    ExpectTextAt(r, u"3.0V", -5 - probe.GetTextExtent(u"3.0V").cx, -8);
    ExpectTextAt(r, u"4.3V", -5 - probe.GetTextExtent(u"4.3V").cx, -8 - 20 * 13);
}

TEST(RenderPlot, WorkedExamplePointLiesOnTheCurve)
{
    Store s;
    WorkedExample(s);
    const Rendered r = Render(s);
    // (3712 - 3000) * 20 / 50 = 284.8, cut to 284; 3600 s / 12 = 300.
    EXPECT_EQ(r.At(300, -284), kBlue);
    EXPECT_EQ(r.At(0, 0), kBlue) << "the curve starts at its first value on the axis";
    // Start mark: a 3-pixel dash across the axis.
    EXPECT_EQ(r.At(-2, 0), kBlue);
    EXPECT_EQ(r.At(-2, -1), kBlue);
    EXPECT_EQ(r.At(-2, 1), kBlue);
}

TEST(RenderPlot, CurveStartsOnTheAxisWhateverTheFirstTime)
{
    Store s;
    s.Add(u"late.raz", {{1800, 3500}, {7200, 3500}});
    const Rendered r = Render(s);
    ASSERT_EQ(r.out.time.secondsPerPixel, 12);
    const int y0 = -((3500 - r.out.value.minDivision * r.out.value.valueStep) * 20 / r.out.value.valueStep);
    for (int x = 2; x <= 148; x += 7)
        EXPECT_EQ(r.At(x, y0), kBlue) << "x " << x;
}

// Points that land on the pixel the curve already ends on are not drawn
// again: the picture is the one of the distinct pixels alone, at any width,
// the dot of a first point at the curve's start included.
TEST(RenderPlot, PointsOnTheCurvesLastPixelChangeNothing)
{
    for (const int32_t width : {1, 2, 3, 5}) {
        Store a, b;
        a.Add(u"a.raz", {{0, 3700}, {3600, 3500}, {7211, 3300}});
        b.Add(u"a.raz", {{0, 3700}, {5, 3700}, {11, 3700}, {3600, 3500}, {3601, 3500}, {7200, 3300}, {7211, 3300}});
        const Rendered ra = Render(a, 600, 700, width), rb = Render(b, 600, 700, width);
        // 18 seconds a pixel: each run of equal values keeps to one pixel.
        ASSERT_EQ(rb.out.time.secondsPerPixel, 18);
        EXPECT_TRUE(*ra.canvas == *rb.canvas) << "width " << width;
        EXPECT_EQ(rb.canvas->PixelAt(kPlotLeft, static_cast<int>(rb.out.YAt(b.Shown()[0], 0))), kBlue) << "the curve's first dot, width " << width;
    }
}

TEST(RenderPlot, LegendRowsOfTheThirdGraph)
{
    Store s;
    WorkedExample(s);
    s.Add(u"b.raz", {{0, 3100}, {7200, 3300}});
    s.Add(u"third.zar", {{0, 3200}, {7200, 3400}});
    const Rendered r = Render(s);
    ASSERT_EQ(r.out.value.plotHeight, 500);
    // Line from (423, -449) to (447, -449), 3 pixels wide, green.
    for (int x = 423; x <= 447; ++x) {
        EXPECT_EQ(r.At(x, -450), kGreen) << x;
        EXPECT_EQ(r.At(x, -449), kGreen) << x;
        EXPECT_EQ(r.At(x, -448), kGreen) << x;
    }
    EXPECT_NE(r.At(435, -452), kGreen);
    EXPECT_NE(r.At(435, -446), kGreen);
    ExpectTextAt(r, u"third.zar", 453, -457);
}

// A legend name's bytes that are not UTF-8 (U+FFFD) and its line breaks are
// drawn as stand-ins the font has, "?" and "¶": the font has no glyph for
// U+FFFD or a control character and would draw an empty box.
TEST(RenderPlot, LegendNamesShowStandInsTheFontHas)
{
    Store s;
    WorkedExample(s);
    s.Add(u"caf\uFFFD\n2\r\t.raz", {{0, 3100}, {7200, 3300}});
    const Rendered r = Render(s);
    ExpectTextAt(r, u"caf?¶2¶?.raz", 453, -r.out.value.plotHeight + 23);
    auto drawn = [](std::u16string_view text) {
        Bitmap b(40, 20);
        Painter dc(b);
        dc.SelectFont(LabelFont());
        dc.TextOut(2, 2, text);
        return b;
    };
    const Bitmap missing = drawn(u"\uE000");  // a code point no font of ours has: the empty box
    EXPECT_TRUE(missing == drawn(u"\uFFFD")) << "the font draws U+FFFD as its empty box";
    for (const std::u16string_view standIn : {u"?", u"¶"}) {
        const Bitmap b = drawn(standIn);
        EXPECT_FALSE(b == missing) << "the font has a glyph of its own for each stand-in";
        EXPECT_FALSE(b == Bitmap(40, 20)) << "and it is visible";
    }
}

TEST(RenderPlot, ColoursMoveDownAfterADeletion)
{
    auto s = std::make_unique<GraphStore>();
    for (const auto& [name, volts] : {std::pair{u"one.raz", u"3"}, {u"two.raz", u"3,5"}, {u"three.raz", u"4"}}) {
        const auto bytes = testing::Utf16Le(u"Секунды\r\n0\t" + std::u16string(volts) + u"\t\r\n7200\t" +
                                                std::u16string(volts) + u"\t\r\n",
                                            true);
        MemorySource source(bytes);
        ASSERT_EQ(s->Add(source, name).status, LoadStatus::Loaded);
    }
    const Rendered before = Render(s->Shown(), s->Unit());
    const int y2 = -(3500 - before.out.value.minDivision * before.out.value.valueStep) * 20 / before.out.value.valueStep;
    const int y3 = -(4000 - before.out.value.minDivision * before.out.value.valueStep) * 20 / before.out.value.valueStep;
    EXPECT_EQ(before.At(100, y2), kRed);
    EXPECT_EQ(before.At(100, y3), kGreen);

    ASSERT_EQ(s->Remove(1), FollowUp::ReRender);
    const Rendered after = Render(s->Shown(), s->Unit());
    const int ny2 = -(3500 - after.out.value.minDivision * after.out.value.valueStep) * 20 / after.out.value.valueStep;
    const int ny3 = -(4000 - after.out.value.minDivision * after.out.value.valueStep) * 20 / after.out.value.valueStep;
    EXPECT_EQ(after.At(100, ny2), kBlue) << "the red graph is now first, blue";
    EXPECT_EQ(after.At(100, ny3), kRed) << "the green graph is now second, red";
    ExpectTextAt(after, u"two.raz", 600 - 147, -after.out.value.plotHeight + 3);
}

TEST(RenderPlot, GraphWithoutPointsGetsOnlyItsLegendEntry)
{
    Store s;
    GraphRecord& empty = s.Add(u"empty.raz", {});
    empty.values[0] = 60000;  // storage that holds nothing of this graph
    s.Add(u"full.raz", {{0, 3000}, {7200, 3000}});
    const Rendered r = Render(s);
    // No blue start mark or curve anywhere on the axis; the red graph is drawn.
    for (int y = -r.out.value.plotHeight; y <= 0; ++y)
        EXPECT_NE(r.At(-2, y), kBlue) << y;
    EXPECT_EQ(r.At(100, 0), kRed);
    EXPECT_EQ(r.At(435, -r.out.value.plotHeight + 11), kBlue) << "legend line";
}

TEST(RenderPlot, MixedUnitsAreDrawnAtTheirTrueVoltage)
{
    Store s;
    s.Add(u"cell.raz", {{0, 4000}, {3600, 4000}});               // 4.000 V in thousandths
    s.Add(u"pack.zar", {{0, 400}, {3600, 400}}, kHundredths);    // 4.00 V in hundredths
    const Rendered r = Render(s);
    EXPECT_EQ(r.out.unit, kHundredths);
    // Both lie on the same row: the later (red) one covers the blue one.
    const int y = -(400 - r.out.value.minDivision * r.out.value.valueStep) * 20 / r.out.value.valueStep;
    EXPECT_EQ(r.At(300, y), kRed);
    EXPECT_EQ(r.At(-2, y), kRed);
}

TEST(RenderPlot, ClearsOnlyTheShownPartAndAllOfIt)
{
    Store tall;
    tall.Add(u"a.raz", {{0, 3000}, {7200, 4200}});
    Store shortOne;
    shortOne.Add(u"b.raz", {{0, 3700}, {600, 3705}});
    Rendered r = Render(tall);
    RenderPlot(*r.canvas, shortOne.Shown(), kThousandths, r.geometry, 2);
    // Rows below the new canvas height keep the old picture.
    EXPECT_EQ(r.canvas->PixelAt(50 + 15, 510), kBlack) << "old bottom grid row";
    // Nothing of the old picture stays in the shown part except what the new one draws.
    for (int y = 33; y < 50; ++y)  // below the one-division plot and its 2-pixel curve
        for (int x = 0; x < r.geometry.canvasWidth; ++x)
            ASSERT_NE(r.canvas->PixelAt(x, y), kBlue) << x << "," << y;
}

TEST(RenderPlot, LabelsIgnoreTheProcessLocale)
{
    Store s;
    s.Add(u"a.raz", {{0, 3000}, {25200, 3100}});  // hours with fractional labels: 0.167, 0.333, ...
    s.Add(u"b.zar", {{0, 305}, {3600, 310}}, kHundredths);
    const Rendered plain = Render(s, 1800);
    lumvex::testing::CommaLocaleScope comma;
    if (!comma.why().empty())
        GTEST_SKIP() << comma.why();
    const Rendered russian = Render(s, 1800);
    const int h = plain.out.value.canvasHeight;
    ASSERT_EQ(h, russian.out.value.canvasHeight);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < plain.geometry.canvasWidth; ++x)
            ASSERT_EQ(plain.canvas->PixelAt(x, y), russian.canvas->PixelAt(x, y)) << x << "," << y;
}

// ---- Time labels ---------------------------------------------------------

// The labels of line i of a full view, as the pass writes them: "%.3f" with
// the trailing zeros and point dropped.
std::u16string FullViewLabel(const TimeScale& ts, int32_t i)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", i * ts.labelStep);
    std::string trimmed = text;
    while (trimmed.back() == '0')
        trimmed.pop_back();
    if (trimmed.back() == '.')
        trimmed.pop_back();
    return std::u16string(trimmed.begin(), trimmed.end());
}

// What a reader needs of a time axis, checked straight from the grid: one k,
// every k-th line labelled from time 0 on, a space between neighbours, the
// unit label clear, and no smaller k that would have kept that space, unless
// the labels it gives are not round and the k taken (at most twice as
// large) gives round ones. Returns the k.
int32_t ExpectEvenlyLabelled(int32_t plotWidth, const TimeScale& ts, const std::vector<TimeLabelPlacement>& placed,
                             const Painter& probe)
{
    auto width = [&](std::u16string_view t) { return probe.GetTextExtent(t).cx; };
    const int space = width(u" ");
    const int unitLeft = plotWidth + 15;
    const int32_t n = ts.divisionCount;
    auto x = [&](int32_t i) { return static_cast<int>(int64_t(plotWidth) * i / n); };
    auto left = [&](int32_t i) { return x(i) - width(FullViewLabel(ts, i)) / 2; };
    auto right = [&](int32_t i) { return left(i) + width(FullViewLabel(ts, i)); };
    // Whether labelling the multiples of k (those clear of the unit label)
    // keeps a space between every two neighbours.
    auto keepsSpace = [&](int32_t k) {
        int last = -1;
        for (int32_t i = 0; i <= n; i += k) {
            if (right(i) > unitLeft)
                break;
            if (last >= 0 && left(i) < right(last) + space)
                return false;
            last = i;
        }
        return true;
    };

    EXPECT_FALSE(placed.empty());
    if (placed.empty())
        return 0;
    EXPECT_EQ(placed.front().line, 0) << "the first label is always drawn";
    const int32_t k = placed.size() > 1 ? static_cast<int32_t>(placed[1].line - placed[0].line) : n + 1;
    size_t next = 0;
    for (int32_t i = 0; i <= n; ++i) {
        const bool multiple = i % k == 0;
        const bool clear = right(i) <= unitLeft;
        const bool drawn = next < placed.size() && placed[next].line == i;
        EXPECT_EQ(drawn, multiple && clear) << "line " << i << " with k " << k;
        if (!drawn)
            continue;
        const TimeLabelPlacement& p = placed[next++];
        EXPECT_EQ(p.text, FullViewLabel(ts, i));
        EXPECT_EQ(p.left, left(i)) << "centred under line " << i;
        if (next > 1) {
            const int32_t before = static_cast<int32_t>(placed[next - 2].line);
            EXPECT_GE(p.left, right(before) + space) << "line " << i << " runs into the label before it";
        }
    }
    EXPECT_EQ(next, placed.size()) << "placements in line order, one per line at most";
    EXPECT_TRUE(keepsSpace(k));
    int32_t least = 1;
    while (least < k && !keepsSpace(least))
        ++least;
    if (least < k) {
        EXPECT_LE(k, 2 * least) << "labels spread further than round ones need";
        EXPECT_TRUE(IsRoundLabelStep(k * ts.labelStep)) << "k " << k << " passed over " << least;
        for (int32_t r = least; r < k; ++r)
            EXPECT_FALSE(IsRoundLabelStep(r * ts.labelStep) && keepsSpace(r)) << "a rounder k " << r << " fits";
    }
    return k;
}

std::string Joined(const std::vector<TimeLabelPlacement>& placed, size_t count)
{
    std::string out;
    for (size_t i = 0; i < placed.size() && i < count; ++i) {
        if (i > 0)
            out.push_back(' ');
        out.append(placed[i].text.begin(), placed[i].text.end());
    }
    return out;
}

struct LabelCase {
    const char* what;
    int32_t plotWidth;
    int32_t maxTime;          // seconds; fixes the regime and the division count
    const char* firstLabels;  // as a reader sees the axis begin
};

const LabelCase kLabelCases[] = {
    {"minutes, 20 divisions of half a minute: every line", 600, 600, "0 0.5 1 1.5 2"},
    {"minutes on a wide plot, 60 divisions of 2 minutes", 1800, 7200, "0 2 4 6 8"},
    {"hours table, H 3: 15 divisions", 600, 7201, "0 0.2 0.4 0.6 0.8"},
    {"hours table, H 12 falls to 2 x P: 0.6 hours only 30 pixels apart", 600, 43200, "0 1.2 2.4 3.6 4.8"},
    {"hours table, H 7 on 1800 pixels: sixths of an hour, each with room", 1800, 25200, "0 0.167 0.333 0.5 0.667"},
    {"2 x P with fractional steps, H 10 on 1800 pixels: every half hour", 1800, 36000, "0 0.5 1 1.5 2"},
    {"2 x P with fractional steps, H 6 on 2400 pixels: 0.075 every 30 pixels", 2400, 18000, "0 0.3 0.6 0.9 1.2"},
    {"tens of hours, 50 hours on 1800 pixels: 0.833 every 30 pixels", 1800, 180000, "0 2.5 5 7.5 10"},
    {"tens of hours, T 3: 15 divisions of 2 hours", 600, 72001, "0 2 4 6 8"},
    {"tens of hours, T 28: steps of 14 hours", 600, 1000000, "0 14 28 42 56"},
    {"ten thousand hours: the last label would reach the unit label", 600, 36000000, "0 1000 2000 3000 4000"},
};

TEST(TimeLabels, EveryKthLineForOneKFromTheGrid)
{
    Bitmap probePixels(10, 10);
    Painter probe(probePixels);
    probe.SelectFont(LabelFont());
    for (const LabelCase& c : kLabelCases) {
        SCOPED_TRACE(c.what);
        const TimeScale ts = ChooseTimeScale(c.plotWidth, c.maxTime, true);
        const std::vector<TimeLabelPlacement> placed = PlaceTimeLabels(c.plotWidth, ts, probe);
        EXPECT_EQ(Joined(placed, 5), c.firstLabels);
        ExpectEvenlyLabelled(c.plotWidth, ts, placed, probe);
    }
    // The last of ten thousand hours ("10000") would reach "Часы".
    const TimeScale longest = ChooseTimeScale(600, 36000000, true);
    EXPECT_EQ(PlaceTimeLabels(600, longest, probe).back().text, u"9000");
}

// Over every regime of every plot width: each axis keeps the rules above.
TEST(TimeLabels, EvenlySpacedOverASweepOfWidthsAndSpans)
{
    Bitmap probePixels(10, 10);
    Painter probe(probePixels);
    probe.SelectFont(LabelFont());
    for (const int32_t plotWidth : {600, 1200, 1800, 2400, 3000, 3600})
        for (int32_t maxTime = 60; maxTime < 40000000; maxTime = maxTime * 9 / 8 + 7) {
            SCOPED_TRACE(std::to_string(plotWidth) + " pixels, " + std::to_string(maxTime) + " s");
            const TimeScale ts = ChooseTimeScale(plotWidth, maxTime, true);
            ExpectEvenlyLabelled(plotWidth, ts, PlaceTimeLabels(plotWidth, ts, probe), probe);
            if (::testing::Test::HasFailure())
                return;
        }
}

// The edges that decide, to the pixel, on labels of odd width (whose centring
// rounds): a label a space's width after the one before it is kept, and so
// is a last label whose right edge exactly touches the unit label's gap; a
// pixel less of either and the label goes.
TEST(TimeLabels, ExactFitsAreKept)
{
    Bitmap probePixels(10, 10);
    Painter probe(probePixels);
    probe.SelectFont(LabelFont());
    auto width = [&](std::u16string_view t) { return probe.GetTextExtent(t).cx; };
    const int space = width(u" ");
    std::u16string odd;
    // Digits and the point are even here; a minus sign (times before a
    // recording's start, a clock set back) is not.
    for (const char16_t* t : {u"-1", u"-0.5", u"-10", u"1", u"0.5"})
        if (width(t) % 2 == 1) {
            odd = t;
            break;
        }
    ASSERT_FALSE(odd.empty()) << "a label of odd width";
    const int w = width(odd);
    // Line 0 at x 100: its label spans [100 - w / 2, 100 - w / 2 + w).
    const int right0 = 100 - w / 2 + w;
    const int exactX = right0 + space + w / 2;  // line 1's label starts a space after
    const struct {
        const char* what;
        int x1;        // line 1's x
        int unitLeft;  // where the unit label's gap begins
        std::vector<int64_t> labelled;
    } cases[] = {
        {"a space apart, touching the unit label", exactX, exactX - w / 2 + w, {0, 1}},
        {"a space apart, a pixel into the unit label's gap", exactX, exactX - w / 2 + w - 1, {0}},
        {"a pixel short of a space: every other line", exactX - 1, 1000, {0}},
        {"the first label touching the unit label", exactX, right0, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TimeGridLine> lines = {{100, 0, odd}, {c.x1, 1, odd}};
        const std::vector<TimeLabelPlacement> placed = PlaceTimeLabels(lines, 1.0, c.unitLeft, probe);
        std::vector<int64_t> numbers;
        for (const TimeLabelPlacement& p : placed) {
            numbers.push_back(p.line);
            EXPECT_EQ(p.left, (p.line == 0 ? 100 : c.x1) - w / 2) << "centred under its line";
        }
        EXPECT_EQ(numbers, c.labelled);
    }
}

TEST(TimeLabels, RoundSteps)
{
    for (const double round : {1.0, 2.0, 2.5, 3.0, 5.0, 0.5, 0.25, 0.3, 30.0, 1000.0, 3.0 * (1.0 / 6.0), 3 * 0.8333333333})
        EXPECT_TRUE(IsRoundLabelStep(round)) << round;
    for (const double odd : {0.0, -1.0, 1.2, 0.333, 1.5, 7.0, 14.0, 0.125, 4.0})
        EXPECT_FALSE(IsRoundLabelStep(odd)) << odd;
}

TEST(TimeLabels, FiftyHoursReadAsTheirOwnNumbers)
{
    // 50 hours over 1800 pixels: a label every 30 pixels would overwrite its
    // neighbour ("10.8311.667"); each label drawn now stands alone.
    Store s;
    s.Add(u"long.raz", {{0, 12000}, {180000, 11000}});
    const Rendered r = Render(s, 1800);
    ASSERT_EQ(r.out.time.divisionCount, 60);
    Bitmap probePixels(10, 10);
    Painter probe(probePixels);
    probe.SelectFont(LabelFont());
    const auto placed = PlaceTimeLabels(1800, r.out.time, probe);
    ASSERT_GT(placed.size(), 20u);
    for (const TimeLabelPlacement& p : placed)
        ExpectTextAt(r, p.text, p.left, 3);
    ExpectTextAt(r, u"Часы    ", 1815, 3);
    // Every grid line is still drawn, labelled or not.
    for (int i = 0; i <= 60; ++i)
        EXPECT_EQ(r.At(1800 * i / 60, -5), kBlack) << "line " << i;
}

// ---- Golden scenes (the table is tests/plot/scenes.h) --------------------

uint64_t Hash(const Bitmap& canvas, int width, int height)
{
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = canvas.PixelAt(x, y) & 0xFFFFFF;
            for (int k = 0; k < 3; ++k) {
                h ^= (p >> (8 * k)) & 0xFF;
                h *= 1099511628211ull;
            }
        }
    return h ^ (uint64_t(width) << 32) ^ uint64_t(height);
}

const std::filesystem::path kGoldenFile = std::filesystem::path(LUMVEX_SOURCE_DIR) / "tests/plot/golden/render.txt";

std::map<std::string, std::string> ReadGolden()
{
    std::map<std::string, std::string> out;
    std::ifstream in(kGoldenFile);
    std::string name, hash;
    while (in >> name >> hash)
        out[name] = hash;
    return out;
}

TEST(RenderGolden, Scenes)
{
    const bool update = std::getenv("LUMVEX_GOLDEN_UPDATE") != nullptr;
    const char* dump = std::getenv("LUMVEX_GOLDEN_DUMP");
    const auto expected = ReadGolden();
    std::ostringstream regenerated;
    for (const Scene& scene : kScenes) {
        Store s;
        scene.fill(s);
        Rendered r = Render(s, scene.plotWidth, scene.maxPlotHeight, scene.lineWidth, scene.resolution);
        if (scene.explore) {
            // The same picture through the view, as the window and the export
            // tool draw it, then what the user did to it.
            PlotView view(res::kPlotTexts);
            view.SetGeometry(r.geometry);
            view.SetGraphs(s.Shown(), DisplayResolution(s.Shown(), scene.resolution));
            view.SetLineWidth(scene.lineWidth);
            Bitmap full(r.geometry.canvasWidth, r.geometry.MaxCanvasHeight());
            view.Render(full);
            EXPECT_EQ(Hash(full, r.geometry.canvasWidth, r.out.value.canvasHeight),
                      Hash(*r.canvas, r.geometry.canvasWidth, r.out.value.canvasHeight))
                << scene.name << ": the view's full picture is the pass's";
            scene.explore(view);
            view.Render(*r.canvas);
            r.out = view.Mapping();
        }
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx",
                      static_cast<unsigned long long>(Hash(*r.canvas, r.geometry.canvasWidth, r.out.value.canvasHeight)));
        regenerated << scene.name << ' ' << hex << '\n';
        if (dump) {
            std::filesystem::create_directories(dump);
            const std::string png = std::string(dump) + "/" + scene.name + ".png";
            EXPECT_TRUE(canvas::WritePng(*r.canvas, png.c_str(), r.geometry.canvasWidth, r.out.value.canvasHeight));
        }
        if (!update) {
            const auto it = expected.find(scene.name);
            ASSERT_NE(it, expected.end()) << scene.name << " has no golden hash: run `make golden`";
            EXPECT_EQ(it->second, hex) << scene.name << " changed: look at `make golden-png`, then `make golden`";
        }
    }
    if (update) {
        std::filesystem::create_directories(kGoldenFile.parent_path());
        std::ofstream(kGoldenFile) << regenerated.str();
    }
}

}  // namespace
}  // namespace lumvex
