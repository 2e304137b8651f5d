/*
 * Checks how ChooseValueScale and ChooseTimeScale turn graph data and a plot size into grid steps,
 * pixel sizes and labels. The value tests fill a Store and pass its Shown span with a height limit
 * and a display unit; the time tests pass plain numbers. Two parameter tables carry the ordinary
 * and boundary results, and separate tests cover empty stores, stale storage and mixed units. The
 * last test recomputes seconds per pixel with formulas of its own, so a change to the time regimes
 * must be made both there and in the table. Each test builds its own data, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "plot/scales.h"

namespace lumvex {
namespace {

// The store is ~900 KB: keep it off the stack.
struct Store {
    std::unique_ptr<GraphSlots> slots = std::make_unique<GraphSlots>();
    int32_t count = 0;

    // A view into the slots, not a copy: it must not outlive the Store, and graphs added later
    // need a new call.
    std::span<const GraphRecord> Shown() const { return {slots->data(), static_cast<size_t>(count)}; }

    // Appends a graph with the given values at 10 s steps, ending at lastTime.
    GraphRecord& Add(std::initializer_list<uint16_t> values, int32_t lastTime = 0, int32_t resolution = kThousandths)
    {
        // The slots never move, so the returned reference stays valid after further Add calls;
        // tests use it to plant stale data.
        GraphRecord& g = (*slots)[count++];
        int i = 0;
        for (uint16_t v : values) {
            g.values[i] = v;
            g.times[i] = i * 10;
            ++i;
        }
        // An empty list leaves i at 0 and lastIndex at -1, which marks a graph without points.
        g.lastIndex = i - 1;
        // Replaces the last 10 s step: two values with lastTime 7200 get times 0 and 7200. The
        // guard keeps an empty graph from writing at index -1.
        if (i > 0)
            g.times[g.lastIndex] = lastTime;
        g.valueResolution = resolution;
        return g;
    }
};

// One row of inputs and expected results. Divisions count steps from zero: at step 50, divisions
// 60 to 85 cover 3000 to 4250, and 25 divisions of 20 pixels make a plotHeight of 500.
struct ValueCase {
    const char* name;
    std::vector<std::vector<uint16_t>> graphs;
    int32_t maxPlotHeight;
    int32_t step, minDivision, maxDivision, plotHeight;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ValueScaleTable : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueScaleTable, ChoosesFinestFittingStep)
{
    const ValueCase& c = GetParam();
    Store store;
    for (const auto& values : c.graphs) {
        // Filled directly rather than through Add, so times and unit keep the record's defaults.
        GraphRecord& g = (*store.slots)[store.count++];
        for (size_t i = 0; i < values.size(); ++i)
            g.values[i] = values[i];
        g.lastIndex = static_cast<int32_t>(values.size()) - 1;
    }
    const ValueScale s = ChooseValueScale(store.Shown(), c.maxPlotHeight, kThousandths);
    EXPECT_EQ(s.divisionHeight, 20);
    EXPECT_EQ(s.valueStep, c.step);
    EXPECT_EQ(s.minDivision, c.minDivision);
    EXPECT_EQ(s.maxDivision, c.maxDivision);
    EXPECT_EQ(s.plotHeight, c.plotHeight);
    EXPECT_EQ(s.canvasHeight, c.plotHeight + kCanvasMarginHeight);
    // A limit below 20 counts as 20, because a plot has at least one division; -40 still gives 20.
    EXPECT_LE(s.plotHeight, std::max(c.maxPlotHeight, 20));
}

// The bottom line is min / step rounded down, the top line max / step rounded down plus one. For 0
// to 65535 at step 500 that is 0 and 131 + 1 = 132, so 2640 pixels, within 2700. The last lambda's
// results become part of the test names, so each must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueScaleTable,
    ::testing::Values(
        // 10 gives D 121, 20 gives 61, 50 gives 25 which fits 700.
        ValueCase{"Range3000To4200", {{3000, 3712, 4200}}, 700, 50, 60, 85, 500},
        ValueCase{"SingleValue", {{3712}}, 700, 10, 371, 372, 20},
        ValueCase{"OneDivision", {{3700, 3705, 3709}}, 700, 10, 370, 371, 20},
        // The top line lies strictly above an exact multiple of the step.
        ValueCase{"ExactMultipleGetsLineAbove", {{3000, 4200}}, 700, 50, 60, 85, 500},
        // Bounds are inclusive: 500 / 25 = 20 fits, 499 / 25 = 19 does not.
        ValueCase{"ExactFit", {{3000, 4200}}, 500, 50, 60, 85, 500},
        ValueCase{"OnePixelShort", {{3000, 4200}}, 499, 100, 30, 43, 260},
        ValueCase{"ZeroValue", {{0}}, 700, 10, 0, 1, 20},
        ValueCase{"MaxValueStep500", {{0, 65535}}, 2700, 500, 0, 132, 2640},
        // Union over graphs; a graph inside another's range changes nothing.
        ValueCase{"UnionOfGraphs", {{3000, 3500}, {3600, 4200}, {3100, 3200}}, 700, 50, 60, 85, 500},
        // Past the table: 1-2-5 goes on (1000, 2000, ...) until it fits.
        ValueCase{"BeyondTable1000", {{0, 65535}}, 1400, 1000, 0, 66, 1320},
        ValueCase{"BeyondTable5000", {{0, 65535}}, 280, 5000, 0, 14, 280},
        ValueCase{"TinyScreenTreatedAs20", {{0, 65535}}, 5, 100000, 0, 1, 20},
        ValueCase{"NegativeHeightTreatedAs20", {{100, 60000}}, -40, 100000, 0, 1, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValueScale, EmptyStoreIsOneDivisionAtStep10)
{
    Store store;
    (*store.slots)[0].values[0] = 4000;  // left over from an earlier graph: ignored
    const ValueScale s = ChooseValueScale(store.Shown(), 700, kThousandths);
    EXPECT_EQ(s.valueStep, 10);
    EXPECT_EQ(s.maxDivision - s.minDivision, 1);
    EXPECT_EQ(s.plotHeight, 20);
    EXPECT_EQ(s.canvasHeight, 50);
    EXPECT_EQ(s.maxTime, 0);
}

TEST(ValueScale, GraphWithoutPointsContributesNothing)
{
    Store store;
    // Its lastIndex is -1, so the values planted below lie beyond its points. If they were read,
    // the range 3000 to 60000 would need step 2000 instead of 50, and maxTime would be 999999.
    GraphRecord& empty = store.Add({});
    empty.values[0] = 60000;  // stale storage of the empty graph
    empty.times[0] = 999999;
    store.Add({3000, 4200}, 7200);
    const ValueScale s = ChooseValueScale(store.Shown(), 700, kThousandths);
    EXPECT_EQ(s.valueStep, 50);
    EXPECT_EQ(s.minDivision, 60);
    EXPECT_EQ(s.maxDivision, 85);
    EXPECT_EQ(s.maxTime, 7200);

    // Only empty graphs: the empty-store scale.
    Store onlyEmpty;
    onlyEmpty.Add({}).values[0] = 50000;
    const ValueScale e = ChooseValueScale(onlyEmpty.Shown(), 700, kThousandths);
    EXPECT_EQ(e.valueStep, 10);
    EXPECT_EQ(e.minDivision, 0);
    EXPECT_EQ(e.maxDivision, 1);
    EXPECT_EQ(e.maxTime, 0);
}

TEST(ValueScale, MaxTimeIsLargestLastTimeNeverNegative)
{
    Store store;
    store.Add({3000}, 5000);
    // The largest time sits in the middle slot, so taking the first or the last graph's time would
    // fail.
    store.Add({3000}, 7300);
    store.Add({3000}, -20);
    EXPECT_EQ(ChooseValueScale(store.Shown(), 700, kThousandths).maxTime, 7300);

    Store negative;
    negative.Add({3000}, 0);
    negative.Add({3000}, -20);
    EXPECT_EQ(ChooseValueScale(negative.Shown(), 700, kThousandths).maxTime, 0);
}

TEST(ValueScale, SlotsAboveCountAreIgnored)
{
    Store store;
    store.Add({3000, 3100}, 100);
    store.Add({60000}, 900000);
    // Narrows the view to the first graph; the second is complete and valid, and only its place
    // past the span's end excludes it.
    const ValueScale s = ChooseValueScale(store.Shown().first(1), 700, kThousandths);
    EXPECT_EQ(s.valueStep, 10);
    EXPECT_EQ(s.minDivision, 300);
    EXPECT_EQ(s.maxDivision, 311);
    EXPECT_EQ(s.maxTime, 100);
}

TEST(ValueScale, MixedUnitsAreReadInTheCoarserUnit)
{
    Store store;
    store.Add({3000, 4200});                  // 3.000 .. 4.200 V in thousandths
    store.Add({4800, 5200}, 0, kHundredths);  // 48.00 .. 52.00 V in hundredths
    const ValueScale s = ChooseValueScale(store.Shown(), 700, kHundredths);
    // In hundredths the range is 300 .. 5200; step 100 needs 50 divisions, 200 needs 26.
    EXPECT_EQ(s.valueStep, 200);
    // 300 / 200 rounds down to 1 and 5200 / 200 + 1 is 27: 26 divisions, 520 pixels.
    EXPECT_EQ(s.minDivision, 1);
    EXPECT_EQ(s.maxDivision, 27);
}

// labelStep is the time per division in the shown unit: 600 pixels in 20 divisions at 1 s per
// pixel is 30 s, or 0.5 minutes.
struct TimeCase {
    const char* name;
    int32_t plotWidth;
    int32_t maxTime;
    int32_t secondsPerPixel;
    int32_t divisions;
    double labelStep;
    bool hours;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class TimeScaleTable : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeScaleTable, FollowsRegimeTables)
{
    const TimeCase& c = GetParam();
    // The last argument says that graphs are loaded; the empty-store test passes false.
    const TimeScale t = ChooseTimeScale(c.plotWidth, c.maxTime, true);
    EXPECT_EQ(t.secondsPerPixel, c.secondsPerPixel);
    EXPECT_EQ(t.divisionCount, c.divisions);
    EXPECT_DOUBLE_EQ(t.labelStep, c.labelStep);
    EXPECT_EQ(t.unitLabel, c.hours ? kHoursLabel : kMinutesLabel);
}

// The regime follows the time rounded up to a multiple of the width. For width 600, 7200 stays in
// minutes, while 7201 becomes 7800, is rounded up to 3 hours and gives 60 * 3 / 10 = 18 s per
// pixel. Past 72000 the rounding is to tens of hours: 72001 gives 30 hours, 180 s per pixel and 30
// / 15 = 2 hours per division.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeScaleTable,
    ::testing::Values(
        TimeCase{"M600", 600, 600, 1, 20, 0.5, false},
        TimeCase{"M601", 600, 601, 2, 20, 1.0, false},
        TimeCase{"M7200StillMinutes", 600, 7200, 12, 20, 6.0, false},
        TimeCase{"M7201H3", 600, 7201, 18, 15, 3.0 / 15, true},
        TimeCase{"M10801H4Default", 600, 10801, 24, 20, 4.0 / 20, true},
        TimeCase{"H5", 600, 18000, 30, 20, 0.25, true},
        TimeCase{"H6", 600, 21600, 36, 20, 0.3, true},
        TimeCase{"H7", 600, 25200, 42, 14, 0.5, true},
        TimeCase{"H8", 600, 28800, 48, 16, 0.5, true},
        TimeCase{"H9", 600, 32400, 54, 18, 0.5, true},
        TimeCase{"H10", 600, 36000, 60, 20, 0.5, true},
        TimeCase{"H11", 600, 39600, 66, 11, 1.0, true},
        TimeCase{"M43200H12Default", 600, 43200, 72, 20, 0.6, true},
        TimeCase{"H13", 600, 46800, 78, 13, 1.0, true},
        TimeCase{"H14", 600, 50400, 84, 14, 1.0, true},
        TimeCase{"H15", 600, 54000, 90, 15, 1.0, true},
        TimeCase{"H16", 600, 57600, 96, 16, 1.0, true},
        TimeCase{"H17", 600, 61200, 102, 17, 1.0, true},
        TimeCase{"H18", 600, 64800, 108, 18, 1.0, true},
        TimeCase{"H19", 600, 68400, 114, 19, 1.0, true},
        TimeCase{"M72000H20", 600, 72000, 120, 20, 1.0, true},
        TimeCase{"M72001T3", 600, 72001, 180, 15, 2.0, true},
        TimeCase{"M108001T4", 600, 108001, 240, 20, 2.0, true},
        TimeCase{"T5", 600, 180000, 300, 20, 2.5, true},
        TimeCase{"M1000000T28", 600, 1000000, 1680, 20, 14.0, true},
        TimeCase{"W1200H3", 1200, 10800, 9, 30, 0.1, true},
        TimeCase{"W1800H7", 1800, 25200, 14, 42, 7.0 / 42, true},
        TimeCase{"W2400TruncatedSeconds", 2400, 7201, 4, 60, 0.05, true},
        TimeCase{"W1800Minutes", 1800, 3600, 2, 60, 1.0, false},
        // Without overflow: 1800 * q would pass 2^31 long before maxTime does.
        TimeCase{"MaxTimeInt32W600", 600, INT32_MAX, 3579180, 20, 29826.5, true},
        TimeCase{"MaxTimeInt32W1800", 1800, INT32_MAX, 1193060, 60, 596530.0 / 60, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeScale, EmptyStoreIsAllZero)
{
    const TimeScale t = ChooseTimeScale(600, 0, false);
    // Zero marks an empty store; a loaded graph that ends at 0 gets 1 instead, as the next test
    // checks.
    EXPECT_EQ(t.secondsPerPixel, 0);
    EXPECT_EQ(t.divisionCount, 20);
    EXPECT_EQ(t.labelStep, 0.0);
    EXPECT_EQ(t.unitLabel, kMinutesLabel);
}

TEST(TimeScale, GraphsEndingAtZeroGetOneSecondPerPixel)
{
    for (int32_t w : {600, 1200, 1800}) {
        const TimeScale t = ChooseTimeScale(w, 0, true);
        EXPECT_EQ(t.secondsPerPixel, 1) << w;
        EXPECT_EQ(t.divisionCount, w / 30) << w;
        EXPECT_DOUBLE_EQ(t.labelStep, 0.5) << w;
        EXPECT_EQ(t.unitLabel, kMinutesLabel) << w;
    }
}

TEST(TimeScale, UnitLabelsAreEightCharacters)
{
    // The size counts UTF-16 units, trailing spaces included: six letters and two spaces, or four
    // and four.
    EXPECT_EQ(kMinutesLabel.size(), 8u);
    EXPECT_EQ(kHoursLabel.size(), 8u);
    EXPECT_EQ(kMinutesLabel, std::u16string_view(u"\u041C\u0438\u043D\u0443\u0442\u044B  "));
    EXPECT_EQ(kHoursLabel, std::u16string_view(u"\u0427\u0430\u0441\u044B    "));
}

// Wherever 32-bit arithmetic does not overflow, the 64-bit results are the same:
// recompute the plain 32-bit formulas for a sweep of widths and times.
TEST(TimeScale, MatchesPlainArithmeticWhereItDoesNotOverflow)
{
    // Multiples of 600 keep w / 60 exact, from 10 to 60.
    for (int32_t w : {600, 1200, 1800, 2400, 3000, 3600}) {
        // Grows by about half each round (1, 8, 19, 35, ...), so small and large times are both
        // covered, and the bound keeps every product within 32 bits.
        for (int32_t m = 1; m < 3000000; m = m * 3 / 2 + 7) {
            // Rounds up: 601 / 600 gives 2, so the last point still fits in the width.
            const int32_t q = m / w + (m % w ? 1 : 0);
            // The regime is picked by this rounded span, not by m: width 3000 and time 7000 give
            // 9000, which already falls in the hours branch.
            const int32_t span = w * q;
            const int32_t p = w / 60;
            int32_t s;
            if (span <= 7200)
                s = span / w;
            else if (span <= 72000)
                s = 60 * (span / 3600 + (span % 3600 ? 1 : 0)) / p;
            else
                s = 600 * (span / 36000 + (span % 36000 ? 1 : 0)) / p;
            EXPECT_EQ(ChooseTimeScale(w, m, true).secondsPerPixel, s) << "w " << w << " m " << m;
        }
    }
}

}  // namespace
}  // namespace lumvex
