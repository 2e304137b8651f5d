// The plot view as a followed recording grows under it: the scales fit it as
// after a load, a zoomed window stays where it is unless its right edge was at
// the end of the data (then it moves on with the end), and markers keep their
// times.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "plot/view.h"

namespace lumvex {
namespace {

class ViewFollowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        slots_ = std::make_unique<GraphSlots>();
        view_ = PlotView(PlotTexts{});
        Grow(86);  // 0 .. 5100 s
        view_.SetGraphs({slots_->data(), 1}, kThousandths);
    }

    // The recording holds `points` points a minute apart, its voltage falling.
    void Grow(int points)
    {
        GraphRecord& g = (*slots_)[0];
        for (int i = 0; i < points; ++i) {
            g.times[static_cast<size_t>(i)] = 60 * i;
            g.values[static_cast<size_t>(i)] = static_cast<uint16_t>(4200 - 5 * i);
        }
        g.lastIndex = points - 1;
    }

    void GrowTo(int points)
    {
        Grow(points);
        view_.GraphsGrew({slots_->data(), 1}, kThousandths);
    }

    std::unique_ptr<GraphSlots> slots_;
    PlotView view_{PlotTexts{}};
};

TEST_F(ViewFollowTest, TheFullViewFitsWhatCame)
{
    const PlotWindow before = view_.Window();
    GrowTo(400);  // past the full view's end: the time scale must change
    EXPECT_FALSE(view_.Zoomed());
    EXPECT_GT(view_.Window().t1, before.t1);
    EXPECT_GE(view_.Window().t1, 60 * 399);
    EXPECT_LE(view_.Window().v0, 4200 - 5 * 399);
}

TEST_F(ViewFollowTest, AZoomedWindowStaysUnlessItShowedTheEnd)
{
    const int64_t end = 60 * 85;
    const int64_t spare = view_.Mapping().Full().t1 - end;  // the full view's time after the data
    ASSERT_GT(spare, 60);
    struct Case {
        const char* what;
        int64_t t0, t1;  // the window before, over values 3800..4100
        bool follows;
    };
    const Case cases[] = {
        {"inside the recording", 1200, 2400, false},
        {"its right edge just before the end", end - 1300, end - 1, false},
        {"its right edge at the end", end - 1200, end, true},
        {"the end in the window, time to spare after it", end - 1200, end + spare / 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_TRUE(view_.SetWindow({c.t0, c.t1, 3800, 4100}));
        const PlotWindow before = view_.Window();
        ASSERT_EQ(before, (PlotWindow{c.t0, c.t1, 3800, 4100}));
        view_.SetMarker(Marker::A, 600);
        GrowTo(87);  // a minute more
        const int64_t dt = c.follows ? 60 : 0;
        const PlotWindow expected{before.t0 + dt, before.t1 + dt, 3800, 4100};
        ASSERT_TRUE(expected.Inside(view_.Mapping().Full()));
        EXPECT_EQ(view_.Window(), expected);
        EXPECT_EQ(view_.MarkerTime(Marker::A), std::optional<int64_t>(600));
    }
}

TEST_F(ViewFollowTest, AWindowFollowingTheEndStaysInsideTheRecordings)
{
    const PlotWindow full = view_.Mapping().Full();
    // At the right end of the extent, which the data do not fill.
    ASSERT_TRUE(view_.SetWindow({full.t1 - 1000, full.t1, 3800, 4100}));
    GrowTo(87);
    const PlotWindow after = view_.Window();
    EXPECT_LE(after.t1, view_.Mapping().Full().t1);
    EXPECT_EQ(after.Seconds(), 1000);
    EXPECT_TRUE(view_.Zoomed());
    // Data past the old extent: the scale grows, the window goes with the end.
    GrowTo(400);
    EXPECT_TRUE(view_.Zoomed());
    EXPECT_EQ(view_.Window().Seconds(), 1000);
    EXPECT_GE(view_.Window().t1, 60 * 399);
}

}  // namespace
}  // namespace lumvex
