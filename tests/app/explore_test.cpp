// Exploring the curves in the window, end to end through the headless
// backend as a user does it: the wheel, drags, keys and the A/B markers, their
// limits, what they leave alone, and the picture saved with the view on show.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "plot/format.h"
#include "res/messages.h"
#include "tests/app/viewer_fixture.h"

namespace lumvex::testing {
namespace {

using platform::Key;
namespace mk = platform::mk;

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ExploreTest : public ViewerTest {
protected:
    // The window with the bundled Li-ion discharge (about an hour, 4.2 to 3.0 V) on show.
    void StartWithSample(const std::vector<std::string>& names = {"li-ion-discharge.raz"})
    {
        for (const std::string& name : names)
            app_.m_filesToOpen.push_back(SamplesDir() / name);
        Start();
        ASSERT_EQ(GraphCount(), static_cast<int>(names.size()));
        frame_ = win().Frame();
    }
    canvas::Rect Plot() { return map().Plot(); }
    canvas::Point Centre() { return {Plot().x + Plot().cx / 2, Plot().y + Plot().cy / 2}; }
    const PlotWindow& W() { return view().Window(); }
    // The window shows the view's picture and kept its size and place.
    void ExpectShownAndUnmoved()
    {
        EXPECT_TRUE(ShowsPicture());
        EXPECT_EQ(win().Frame(), frame_) << "the window never changes size while exploring";
    }

    platform::headless::WindowRect frame_;
};

// Each input of the table, from the full view: what it does to the window
// of time and value, and that the picture on show is the view's.
TEST_F(ExploreTest, EachGestureMovesTheWindowAsPlotToolsDo)
{
    struct Case {
        const char* what;
        std::function<void()> gesture;
        std::function<void(const PlotWindow& full, const PlotWindow& now)> expect;
    };
    const Case cases[] = {
        {"wheel away: the time axis closer in about the pointer",
         [this] { win().Wheel(Plot().x + 150, Centre().y, 1); },
         [](const PlotWindow& full, const PlotWindow& now) {
             EXPECT_EQ(now.Seconds(), std::llround(full.Seconds() / PlotView::kNotchFactor));
             EXPECT_EQ(now.Values(), full.Values());
             EXPECT_GT(now.t0, full.t0);
             EXPECT_LT(now.t1, full.t1);
         }},
        {"Ctrl and the wheel: the voltage axis",
         [this] { win().Wheel(Centre().x, Centre().y, 2, mk::kControl); },
         [](const PlotWindow& full, const PlotWindow& now) {
             EXPECT_EQ(now.Seconds(), full.Seconds());
             EXPECT_LT(now.Values(), full.Values());
         }},
        {"wheel towards the user from the full view: nothing wider",
         [this] { win().Wheel(Centre().x, Centre().y, -3); },
         [](const PlotWindow& full, const PlotWindow& now) { EXPECT_EQ(now, full); }},
        {"Ctrl and a left drag: the rectangle",
         [this] {
             win().Press(Plot().x + 100, Plot().y + 40, mk::kLButton | mk::kControl);
             win().MoveTo(Plot().x + 300, Plot().y + 140, mk::kControl);
             EXPECT_TRUE(view().ZoomBoxShown());
             win().MoveTo(Plot().x + 700, Plot().y + 240, mk::kControl);
             win().Release(Plot().x + 700, Plot().y + 240);
             EXPECT_FALSE(view().ReadoutShown()) << "a zoom drag shows no readout";
         },
         [](const PlotWindow& full, const PlotWindow& now) {
             EXPECT_LT(now.Seconds(), full.Seconds() / 2);
             EXPECT_LT(now.Values(), full.Values() / 2);
         }},
        {"+ and then - : about the plot's centre and back",
         [this] {
             win().Key(Key::Plus);
             win().Key(Key::Plus);
             win().Key(Key::Minus);
         },
         [](const PlotWindow& full, const PlotWindow& now) {
             EXPECT_LE(std::llabs(now.Seconds() - std::llround(full.Seconds() / PlotView::kNotchFactor)), 1);
             EXPECT_LE(std::llabs((now.t0 + now.t1) - (full.t0 + full.t1)), 2) << "centred";
         }},
        {"+ then an arrow: a tenth of the view later, Home all of it again",
         [this] {
             win().Key(Key::Plus);
             const PlotWindow zoomed = W();
             win().Key(Key::Right);
             EXPECT_EQ(W().t0, zoomed.t0 + zoomed.Seconds() / 10);
             win().Key(Key::Left);
             win().Key(Key::Left);
             EXPECT_EQ(W().t0, zoomed.t0 - zoomed.Seconds() / 10);
             win().Key(Key::Home);
         },
         [](const PlotWindow& full, const PlotWindow& now) { EXPECT_EQ(now, full); }},
        {"Ctrl-wheel in, then up and down: a tenth of the values",
         [this] {
             win().Wheel(Centre().x, Centre().y, 4, mk::kControl);
             const PlotWindow zoomed = W();
             win().Key(Key::Up);
             EXPECT_EQ(W().v0, zoomed.v0 + zoomed.Values() / 10);
             win().Key(Key::Down);
             EXPECT_EQ(W(), zoomed);
         },
         [](const PlotWindow& full, const PlotWindow& now) { EXPECT_LT(now.Values(), full.Values()); }},
        {"a middle drag pans: the curves follow the pointer",
         [this] {
             win().Wheel(Centre().x, Centre().y, 3);
             const PlotWindow zoomed = W();
             win().PressMiddle(Centre().x, Centre().y);
             win().MoveTo(Centre().x - 100, Centre().y);
             win().ReleaseMiddle(Centre().x - 100, Centre().y);
             const int64_t moved = W().t0 - zoomed.t0;
             EXPECT_EQ(moved, std::llround(100.0 * zoomed.Seconds() / Plot().cx));
             EXPECT_FALSE(view().ReadoutShown());
         },
         [](const PlotWindow& full, const PlotWindow& now) { EXPECT_GT(now.t0, full.t0); }},
        {"a Shift and left drag pans as well",
         [this] {
             win().Wheel(Centre().x, Centre().y, 3);
             win().Wheel(Centre().x, Centre().y, 3, mk::kControl);
             const PlotWindow zoomed = W();
             win().Press(Centre().x, Centre().y, mk::kLButton | mk::kShift);
             win().MoveTo(Centre().x + 50, Centre().y + 50);
             win().Release(Centre().x + 50, Centre().y + 50);
             EXPECT_LT(W().t0, zoomed.t0) << "dragged right: earlier times come in";
             EXPECT_GT(W().v0, zoomed.v0) << "dragged down: higher values come in";
             EXPECT_FALSE(view().ReadoutShown());
         },
         [](const PlotWindow&, const PlotWindow& now) { EXPECT_GT(now.t0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Environment::Get().Reset();
        app_.m_filesToOpen.clear();
        StartWithSample();
        const PlotWindow full = W();
        c.gesture();
        c.expect(full, W());
        ExpectShownAndUnmoved();
        EXPECT_TRUE(env().messageBoxes.empty());
        EXPECT_FALSE(win().HasMouse()) << "every drag gives the mouse back";
        session_.reset();
        dlg_.reset();
    }
}

TEST_F(ExploreTest, ZoomStopsAtAMinuteAndFiveMillivolts)
{
    StartWithSample();
    for (int i = 0; i < 60; ++i)
        win().Wheel(Centre().x, Centre().y, 1);
    EXPECT_EQ(W().Seconds(), PlotView::kMinSeconds);
    for (int i = 0; i < 80; ++i)
        win().Wheel(Centre().x, Centre().y, 1, mk::kControl);
    EXPECT_EQ(W().Values(), PlotView::kMinValues);
    ExpectShownAndUnmoved();
    // Still exact: the readout at the centre reads the window's own time.
    win().Press(Centre().x, Centre().y);
    EXPECT_EQ(view().ReadoutText().time, FormatHoursMinutesSeconds(map().SecondsAt(Centre().x)));
    win().Release(Centre().x, Centre().y);
    for (int i = 0; i < 1000 && W().t1 < map().Full().t1; ++i)
        win().Key(Key::Right);
    EXPECT_EQ(W().t1, map().Full().t1) << "panning stops at the recordings' end";
    const PlotWindow atTheEnd = W();
    win().Key(Key::Right);
    EXPECT_EQ(W(), atTheEnd);
    win().Wheel(Centre().x, Centre().y, -200);
    win().Wheel(Centre().x, Centre().y, -200, mk::kControl);
    EXPECT_FALSE(view().Zoomed()) << "out no further than the full view";
}

// The left button alone keeps the readout, the right one the curve cursor;
// nothing of exploring changes the menu's work.
TEST_F(ExploreTest, TheOriginalsButtonsAndCommandsKeepTheirWork)
{
    StartWithSample({"li-ion-discharge.raz", "nimh-cell.raz"});
    win().Wheel(Centre().x, Centre().y, 2);
    const PlotWindow zoomed = W();
    win().Press(Centre().x, Centre().y);
    EXPECT_TRUE(view().ReadoutShown());
    EXPECT_EQ(W(), zoomed);
    win().Release(Centre().x, Centre().y);
    win().PressRight(Centre().x, Centre().y);
    EXPECT_TRUE(view().Cursor().shown);
    EXPECT_EQ(view().Cursor().reading.headline, FormatHoursMinutesSeconds(map().SecondsAt(Centre().x)));
    win().ReleaseRight(Centre().x, Centre().y);
    // A new line width keeps the zoom; so does removing a graph where the
    // time zoomed into is still inside what is left, while the voltage axis
    // follows the new scale.
    win().Command(ID_LINE_WIDTH_3);
    EXPECT_EQ(W(), zoomed);
    ExpectShownAndUnmoved();
    win().Command(ID_DELETE_GRAPH_2);
    ASSERT_EQ(GraphCount(), 1);
    EXPECT_EQ(W().t0, zoomed.t0);
    EXPECT_EQ(W().t1, zoomed.t1);
    EXPECT_EQ(W().v0, map().Full().v0);
    EXPECT_TRUE(ShowsPicture());
    // Added again: still inside, still zoomed.
    AddGraph(SamplesDir() / "nimh-cell.raz");
    EXPECT_EQ(W().t0, zoomed.t0);
    // Everything removed, one added: the full view.
    win().Command(ID_DELETE_ALL);
    AddGraph(SamplesDir() / "nimh-cell.raz");
    EXPECT_FALSE(view().Zoomed());
    EXPECT_TRUE(ShowsPicture());
}

TEST_F(ExploreTest, MarkersByKeyAtThePointersTime)
{
    StartWithSample({"li-ion-discharge.raz", "nimh-cell.raz"});
    // No pointer over the window: the keys place nothing.
    win().PointerLeaves();
    win().Key(Key::A);
    EXPECT_FALSE(view().MarkerTime(Marker::A));
    win().MoveTo(Plot().x + 100, Centre().y);
    win().Key(Key::A);
    EXPECT_EQ(view().MarkerTime(Marker::A), map().SecondsAt(Plot().x + 100));
    win().MoveTo(Plot().x + 900, Centre().y);
    win().Key(Key::B);
    const int64_t b = map().SecondsAt(Plot().x + 900);
    EXPECT_EQ(view().MarkerTime(Marker::B), b);
    EXPECT_TRUE(ShowsPicture()) << "the markers and their box are part of the picture";
    // Pressed again, A moves; off the plot (over the legend's margin) it stays.
    win().MoveTo(Plot().x + 200, Centre().y);
    win().Key(Key::A);
    const int64_t a = map().SecondsAt(Plot().x + 200);
    EXPECT_EQ(view().MarkerTime(Marker::A), a);
    win().MoveTo(Plot().x + Plot().cx + 20, Centre().y);
    win().Key(Key::A);
    EXPECT_EQ(view().MarkerTime(Marker::A), a);
    // Through zoom and pan, at their times.
    win().Wheel(Plot().x + 200, Centre().y, 5);
    win().Key(Key::Right);
    EXPECT_EQ(view().MarkerTime(Marker::A), a);
    EXPECT_EQ(view().MarkerTime(Marker::B), b);
    ExpectShownAndUnmoved();
    // Delete takes both away.
    win().Key(Key::Delete);
    EXPECT_FALSE(view().MarkerTime(Marker::A) || view().MarkerTime(Marker::B));
    EXPECT_TRUE(ShowsPicture());
}

// Without a graph, and while a box of the window's own is up, nothing
// explores; Ctrl with the letters stays the save and copy chords.
TEST_F(ExploreTest, NothingToExploreWithoutAGraph)
{
    Start();
    const int paints = win().PaintCount();
    win().Wheel(300, 40, 2);
    win().Key(Key::Plus);
    win().Key(Key::Home);
    win().MoveTo(300, 30);
    win().Key(Key::A);
    win().PressMiddle(300, 30);
    win().MoveTo(200, 30);
    win().ReleaseMiddle(200, 30);
    EXPECT_EQ(win().PaintCount(), paints);
    EXPECT_FALSE(view().MarkerTime(Marker::A));
    EXPECT_FALSE(win().HasMouse());

    // While a long load runs, the wheel and the keys change nothing.
    std::vector<std::pair<int, std::string>> points;
    for (int i = 0; i < 25000; ++i)
        points.push_back({i, i % 2 ? "4,10000" : "4,20000"});
    const fs::path big = WriteRecording(Dir() / "big.raz", KeyedText(points));
    AddGraph(SamplesDir() / "li-ion-discharge.raz");
    const PlotWindow full = W();
    env().progressStep = std::chrono::milliseconds(100);
    env().duringProgress = [this](Window& w) {
        w.Wheel(Centre().x, Centre().y, 3);
        w.Key(Key::Plus);
    };
    AddGraph(big);
    ASSERT_EQ(env().progressWindows.size(), 1u);
    EXPECT_GT(env().progressWindows[0].refusedInput, 0);
    EXPECT_EQ(GraphCount(), 2);
    EXPECT_FALSE(view().Zoomed());
    (void)full;
}

// Ctrl+S writes the picture on show, zoom and markers included: the bytes the
// export tool writes for the same files, screen, width, range and markers, as
// PNG, SVG and PDF.
TEST_F(ExploreTest, SavedZoomedPictureIsTheExportToolsPicture)
{
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::function<void()> explore;
    };
    const Case cases[] = {
        {"wheel and a pan", {"li-ion-discharge.raz", "nimh-cell.raz"},
         [this] {
             win().Wheel(Plot().x + 400, Centre().y, 4);
             win().Key(Key::Right);
         }},
        {"a rectangle into hundredths, with both markers", {"pack-48v.zar", "li-ion-charge.zar"},
         [this] {
             win().Press(Plot().x + 200, Plot().y + 50, mk::kLButton | mk::kControl);
             win().MoveTo(Plot().x + 900, Plot().y + 300, mk::kControl);
             win().Release(Plot().x + 900, Plot().y + 300);
             win().MoveTo(Plot().x + 300, Centre().y);
             win().Key(Key::A);
             win().MoveTo(Plot().x + 1200, Centre().y);
             win().Key(Key::B);
         }},
        {"markers on the full view, one only", {"lead-acid-12v.raz"},
         [this] {
             win().MoveTo(Plot().x + 500, Centre().y);
             win().Key(Key::B);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Environment::Get().Reset();
        app_.m_filesToOpen.clear();
        StartWithSample(c.files);
        c.explore();
        // In each kind of picture: the vector ones are the same pass.
        for (const char* kind : {"png", "svg", "pdf"}) {
            SCOPED_TRACE(kind);
            const fs::path saved = Dir() / (std::string("saved.") + kind);
            env().saveAnswers.push_back(platform::FileChoice{saved, saved.filename().u16string()});
            win().KeyChord('S');
            ASSERT_TRUE(env().messageBoxes.empty());

            // The same view for the export tool, from what the window shows.
            const PlotWindow& w = W();
            const int32_t unit = map().unit;
            std::string command = std::string(LUMVEX_PLOT) + " --time-range " + std::to_string(w.t0) + ":" +
                                  std::to_string(w.t1) + " --value-range " + VoltsAscii(w.v0, unit) + ":" +
                                  VoltsAscii(w.v1, unit);
            for (const Marker m : {Marker::A, Marker::B})
                if (const std::optional<int64_t> at = view().MarkerTime(m))
                    command += std::string(" --marker ") + (m == Marker::A ? "A=" : "B=") + std::to_string(*at);
            const fs::path exported = Dir() / (std::string("exported.") + kind);
            command += " -o '" + exported.string() + "'";
            for (const std::string& f : c.files)
                command += " '" + (SamplesDir() / f).string() + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            const std::vector<uint8_t> ours = ReadBytes(saved);
            EXPECT_GT(ours.size(), 1000u);
            EXPECT_TRUE(ours == ReadBytes(exported)) << command;
        }
        session_.reset();
        dlg_.reset();
    }
}

}  // namespace
}  // namespace lumvex::testing
