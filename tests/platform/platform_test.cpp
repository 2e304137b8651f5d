// The window layer itself: event dispatch, the mouse held and taken, the pace
// of a progress window, paint state, filter lists, dialog units, and the
// headless backend's window behaviour.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/headless/headless.h"

namespace lumvex::platform {
namespace {

using headless::Environment;
using headless::Session;

const MenuItem kItems[] = {{u"Go", 700}};
const Menu kMenu{1, kItems, 1};
const DialogTemplate kPlain{42, u"Test", style::kPopup, 0, 0, 0, 100, 40, u"MS Shell Dlg", 8, &kMenu};

// A base dialog with commands of its own, and a derived one that overrides
// part of them: a command goes to the class first, then its base.
class BaseDlg : public Dialog {
public:
    BaseDlg() : Dialog(kPlain) {}
    bool OnCommand(uint32_t id) override
    {
        switch (id) {
        case 700: log.push_back("base shared"); return true;
        case 701: log.push_back("base only"); return true;
        default: return Dialog::OnCommand(id);
        }
    }
    std::vector<std::string> log;
};

std::string Describe(const MouseEvent& e)
{
    static const char* const kinds[] = {"press", "move", "release"};
    static const char* const buttons[] = {"-", "left", "right", "middle"};
    return std::string(kinds[static_cast<int>(e.kind)]) + " " + buttons[static_cast<int>(e.button)] + " " +
           std::to_string(e.flags) + " " + std::to_string(e.point.x) + "," + std::to_string(e.point.y);
}

class DerivedDlg : public BaseDlg {
public:
    bool OnCommand(uint32_t id) override
    {
        if (id != 700)
            return BaseDlg::OnCommand(id);
        log.push_back("derived shared");
        return true;
    }
    bool PaintsItself() const override { return true; }
    void OnPaint() override
    {
        canvas::Painter& dc = PaintDC();
        sawOrigin = dc.ViewportOrg();
        sawPixel = dc.Target().PixelAt(0, 0);
        dc.FillRect(0, 0, 1, 1, canvas::Rgb(1, 2, 3));
        dc.SetViewportOrg(7, 7);  // the next paint must not inherit this
        ++paints;
    }
    void OnMouse(const MouseEvent& e) override
    {
        log.push_back(Describe(e));
        // The right button and the middle one keep the mouse; the left does not.
        if (e.kind == MouseEvent::Kind::Press && e.button != MouseButton::Left)
            SetCapture();
    }
    void OnWheel(const WheelEvent& e) override
    {
        log.push_back("wheel " + std::to_string(e.delta) + " " + std::to_string(e.flags));
    }
    bool OnKey(const KeyEvent& e) override
    {
        log.push_back("key " + std::to_string(static_cast<int>(e.key)) + " " + std::to_string(e.flags));
        return e.key != Key::Home;
    }
    void OnCancel() override
    {
        log.push_back("cancel");
        Dialog::OnCancel();
    }
    void OnSettingChange() override
    {
        log.push_back("setting change");
        Invalidate(false);
    }
    canvas::Point sawOrigin{-1, -1};
    canvas::Color sawPixel = 0;
    int paints = 0;
};

class HelpApp : public App {
public:
    bool OnCommand(uint32_t id) override
    {
        if (id != 800)
            return App::OnCommand(id);
        ++appCommands;
        return true;
    }
    int appCommands = 0;
};

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { Environment::Get().Reset(); }
    void TearDown() override { Environment::Get().Reset(); }
};

TEST_F(PlatformTest, CommandsGoToTheClassThenItsBasesThenTheApplication)
{
    HelpApp app;
    DerivedDlg dlg;
    Session session(dlg);
    EXPECT_TRUE(dlg.HandleCommand(700));   // overridden: the derived handler only
    EXPECT_TRUE(dlg.HandleCommand(701));   // found on the base
    EXPECT_TRUE(dlg.HandleCommand(800));   // the application's
    EXPECT_TRUE(dlg.HandleCommand(57670)); // ID_HELP, the application base's
    EXPECT_FALSE(dlg.HandleCommand(999));  // nobody's
    EXPECT_TRUE(session.window().Command(700));
    EXPECT_FALSE(session.window().Command(999));
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"derived shared", "base only", "derived shared"}));
    EXPECT_EQ(app.appCommands, 1);
    EXPECT_FALSE(session.window().Ended());
}

TEST_F(PlatformTest, CancelAndOkEndTheRunThroughTheVirtuals)
{
    for (const intptr_t id : {kIdCancel, kIdOk}) {
        DerivedDlg dlg;
        Session session(dlg);
        EXPECT_TRUE(dlg.HandleCommand(static_cast<uint32_t>(id)));
        EXPECT_TRUE(session.window().Ended());
        EXPECT_EQ(session.window().Result(), id);
        EXPECT_EQ(dlg.log.size(), id == kIdCancel ? 1u : 0u);  // the override ran for IDCANCEL
    }
}

// What reaches the dialog of the mouse: every press in the client area; moves
// only while a button pressed there is held, and outside the client area
// only while the dialog has the mouse; a release inside, or anywhere for a
// button it took the mouse for. The window keeps the mouse until the last
// such button is up; losing it releases them where the pointer is.
TEST_F(PlatformTest, TheMouseIsHeldAndTakenInOnePlace)
{
    struct Step {
        const char* what;
        std::function<void(headless::Window&)> act;
        std::vector<std::string> heard;
        bool hasMouse;
    };
    using W = headless::Window;
    const std::vector<Step> steps = {
        {"a move with nothing held passes by", [](W& w) { w.MoveTo(10, 10); }, {}, false},
        {"a left press, with Ctrl", [](W& w) { w.Press(12, 20, mk::kLButton | mk::kControl); },
         {"press left 9 12,20"}, false},
        {"moved inside: heard", [](W& w) { w.MoveTo(30, 20); }, {"move - 1 30,20"}, false},
        {"moved outside without the mouse: not heard", [](W& w) { w.MoveTo(-30, 20); }, {}, false},
        {"released outside: never heard", [](W& w) { w.Release(-30, 20); }, {}, false},
        {"a move after it passes by", [](W& w) { w.MoveTo(40, 20); }, {}, false},
        {"a right press takes the mouse", [](W& w) { w.PressRight(50, 30); }, {"press right 2 50,30"}, true},
        {"moves outside are heard now", [](W& w) { w.MoveTo(-500, 900); }, {"move - 2 -500,900"}, true},
        {"a middle press as well", [](W& w) { w.PressMiddle(60, 30); }, {"press middle 18 60,30"}, true},
        {"the right released outside: heard, the middle still holds it",
         [](W& w) { w.ReleaseRight(-500, 900); }, {"release right 16 -500,900"}, true},
        {"the middle released outside: heard, the mouse given back",
         [](W& w) { w.ReleaseMiddle(-5, -5); }, {"release middle 0 -5,-5"}, false},
        {"a right press, then the mouse taken away", [](W& w) {
             w.PressRight(70, 30);
             w.LoseMouse();
         }, {"press right 2 70,30", "release right 0 70,30"}, false},
        {"a left release inside without its press is heard", [](W& w) {
             w.Press(5, 5);
             w.Release(6, 6);
         }, {"press left 1 5,5", "release left 0 6,6"}, false},
    };
    DerivedDlg dlg;
    Session session(dlg);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        dlg.log.clear();
        step.act(session.window());
        EXPECT_EQ(dlg.log, step.heard);
        EXPECT_EQ(session.window().HasMouse(), step.hasMouse);
        EXPECT_EQ(dlg.HasCapture(), step.hasMouse);
    }
}

TEST_F(PlatformTest, WheelAndKeysReachTheirHandlers)
{
    DerivedDlg dlg;
    Session session(dlg);
    auto& w = session.window();
    w.Wheel(10, 10, 1);
    w.Wheel(10, 10, -0.5, mk::kControl);
    w.Wheel(-10, 10, 1);  // not over the client area: not the window's
    w.Key(Key::Left, mk::kShift);
    w.KeyChord('S');
    w.KeyChord('V');  // not one of the program's keys: nothing arrives
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"wheel 120 0", "wheel -60 8", "key 6 4", "key 3 8"}));
    EXPECT_TRUE(dlg.HandleKey({Key::A, 0}));
    EXPECT_FALSE(dlg.HandleKey({Key::Home, 0}));
    // The letters by their place: PC scan codes, Linux's key codes.
    EXPECT_EQ(LetterKeyAt(0x1E), Key::A);
    EXPECT_EQ(LetterKeyAt(0x30), Key::B);
    EXPECT_EQ(LetterKeyAt(0x2E), Key::C);
    EXPECT_EQ(LetterKeyAt(0x1F), Key::S);
    EXPECT_EQ(LetterKeyAt(0x10), std::nullopt);  // Q, the key the French layout puts A on
}

// The progress window's pace lives in one place for every backend: nothing
// for half a second, then an update every 50 ms at most; cancelled, the
// operation hears so at once and from then on.
TEST_F(PlatformTest, AProgressWindowIsPacedAndCancelled)
{
    DerivedDlg dlg;
    Session session(dlg);
    auto& env = Environment::Get();
    struct Case {
        int stepMs;
        int reports;
        int cancelAt;
        int updates;  // of the window shown; 0: never shown
        int stopsAt;  // the report that first returned false; 0: none
    };
    const Case cases[] = {
        {10, 40, 0, 0, 0},     // 400 ms: never shown
        {100, 10, 0, 6, 0},    // shown at 500 ms, then every report
        {20, 40, 0, 6, 0},     // 500 ms, then every 60 ms at 20 ms a report
        {100, 10, 3, 3, 7},    // cancelled at its third update
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepMs);
        env.progressWindows.clear();
        env.progressStep = std::chrono::milliseconds(c.stepMs);
        env.cancelProgressAt = c.cancelAt;
        int stopped = 0;
        {
            ProgressWindow progress(dlg, {u"Загрузка", u"Чтение", u"Отмена"});
            for (int i = 1; i <= c.reports; ++i) {
                const bool goOn = progress.Report(static_cast<uint64_t>(i), static_cast<uint64_t>(c.reports));
                if (!goOn && stopped == 0)
                    stopped = i;
                if (stopped != 0) {
                    EXPECT_FALSE(goOn) << "report " << i << " after the cancel";
                }
            }
        }
        ASSERT_EQ(env.progressWindows.size(), c.updates > 0 ? 1u : 0u);
        if (c.updates > 0) {
            EXPECT_EQ(env.progressWindows[0].updates, c.updates);
            EXPECT_EQ(env.progressWindows[0].caption, u"Загрузка");
        }
        EXPECT_EQ(stopped, c.stopsAt);
    }
}

// A dialog that notes its timers' ticks.
class TimedDlg : public Dialog {
public:
    TimedDlg() : Dialog(kPlain) {}
    void OnTimer(uint32_t id) override
    {
        ticks.push_back({id, now});
        if (id == 2 && boxOnTick)
            MessageBox(u"tick", u"box");
    }
    struct Tick {
        uint32_t id;
        int at;
        friend bool operator==(Tick, Tick) = default;
    };
    std::vector<Tick> ticks;
    int now = 0;  // ms, as the test moves the clock
    bool boxOnTick = false;
};

// Timers tick in the order they fall due as time passes, restart when set
// again, stop when killed; none reaches the dialog while one of its boxes or
// dialogs is up, and those dropped are not made up for.
TEST_F(PlatformTest, TimersTickAsTimePassesButNotWhileABoxIsUp)
{
    TimedDlg dlg;
    Session session(dlg);
    auto& w = session.window();
    auto pass = [&](int ms) {
        for (int i = 0; i < ms; i += 50) {
            dlg.now += 50;
            w.Advance(std::chrono::milliseconds(50));
        }
    };
    dlg.SetTimer(1, 300);
    dlg.SetTimer(2, 500);
    pass(1000);
    using T = TimedDlg::Tick;
    EXPECT_EQ(dlg.ticks, (std::vector<T>{{1, 300}, {2, 500}, {1, 600}, {1, 900}, {2, 1000}}));
    EXPECT_EQ(w.Timers(), (std::map<uint32_t, std::chrono::milliseconds>{{1, std::chrono::milliseconds(300)},
                                                                          {2, std::chrono::milliseconds(500)}}));
    dlg.ticks.clear();
    dlg.SetTimer(2, 200);  // again: from now on
    dlg.KillTimer(1);
    pass(400);
    EXPECT_EQ(dlg.ticks, (std::vector<T>{{2, 1200}, {2, 1400}}));

    // A box up for two seconds: the ticks meanwhile are dropped.
    dlg.ticks.clear();
    auto& env = Environment::Get();
    const int ticksBefore = env.timerTicks;
    env.whileModal = [&](headless::Window& up) {
        dlg.now += 2000;
        up.Advance(std::chrono::milliseconds(2000));
    };
    dlg.boxOnTick = true;
    pass(200);  // the tick at 1600 opens a box
    env.whileModal = nullptr;
    dlg.boxOnTick = false;
    EXPECT_EQ(dlg.ticks, (std::vector<T>{{2, 1600}}));
    EXPECT_EQ(env.timerTicks - ticksBefore, 11) << "the tick that opened the box and ten meanwhile";
    pass(400);  // on from 3600
    EXPECT_EQ(dlg.ticks, (std::vector<T>{{2, 1600}, {2, 3800}, {2, 4000}}));
}

TEST_F(PlatformTest, EachPaintStartsFromAFreshStateAndEraseFillsTheBackground)
{
    DerivedDlg dlg;
    Session session(dlg);
    auto& w = session.window();
    ASSERT_GE(dlg.paints, 1);
    EXPECT_EQ(dlg.sawOrigin, (canvas::Point{0, 0}));
    EXPECT_EQ(dlg.sawPixel, kDialogBackground);  // the first paint erases
    // Without erase the last picture stays; with erase it is grey again.
    w.Invalidate(false);
    w.PumpPaints();
    EXPECT_EQ(dlg.sawOrigin, (canvas::Point{0, 0}));
    EXPECT_EQ(dlg.sawPixel, canvas::Rgb(1, 2, 3));
    // Requests add up until the paint: one erase among them is enough.
    w.Invalidate(false);
    w.Invalidate(true);
    w.Invalidate(false);
    const int before = dlg.paints;
    w.PumpPaints();
    EXPECT_EQ(dlg.paints, before + 1);
    EXPECT_EQ(dlg.sawPixel, kDialogBackground);
}

// Moves its window while painting, as the viewer does on every paint.
class MovingDlg : public Dialog {
public:
    MovingDlg() : Dialog(kPlain) {}
    void OnPaint() override
    {
        canvas::Painter& dc = PaintDC();
        sizes.push_back({dc.Target().Width(), dc.Target().Height()});
        MoveWindow(10, 0, width, 19 + height, true);
        // The old pixels are still alive.
        dc.FillRect(0, 0, dc.Target().Width(), dc.Target().Height(), canvas::Rgb(9, 9, 9));
    }
    int width = 300;
    int height = 80;
    std::vector<canvas::Size> sizes;
};

TEST_F(PlatformTest, AMoveDuringPaintResizesAfterItAndRepaints)
{
    MovingDlg dlg;
    Session session(dlg);
    auto& w = session.window();
    // The template's 100 x 40 dialog units at base units 6 x 13.
    ASSERT_GE(dlg.sizes.size(), 2u);
    EXPECT_EQ(dlg.sizes[0], (canvas::Size{150, 65}));
    EXPECT_EQ(dlg.sizes.back(), (canvas::Size{300, 80}));
    EXPECT_EQ(w.Client().Width(), 300);
    EXPECT_EQ(w.Client().Height(), 80);
    EXPECT_EQ(w.Client().PixelAt(299, 79), canvas::Rgb(9, 9, 9));
    EXPECT_EQ(w.Frame(), (headless::WindowRect{10, 0, 300, 99}));
    EXPECT_FALSE(w.PaintPending());
    // Same size again: one paint, no further round.
    dlg.sizes.clear();
    w.Invalidate(false);
    w.PumpPaints();
    EXPECT_EQ(dlg.sizes.size(), 1u);
    // Shrinking.
    dlg.height = 20;
    w.Invalidate(false);
    w.PumpPaints();
    EXPECT_EQ(w.Client().Height(), 20);
    EXPECT_EQ(dlg.sizes.back(), (canvas::Size{300, 20}));
}

TEST_F(PlatformTest, FileDialogPassesTheFilterListAndNamesTheChoice)
{
    DerivedDlg dlg;
    Session session(dlg);
    auto& env = Environment::Get();
    env.fileAnswers.push_back(FileChoice{"/data/runs/a b.raz", u""});
    env.fileAnswers.push_back(std::nullopt);
    FileDialog fd(&dlg);
    using namespace std::literals;
    fd.filter = u"One *.raz\0*.raz\0Two *.zar\0*.zar\0\0"sv;
    ASSERT_EQ(fd.DoModal(), kIdOk);
    EXPECT_EQ(fd.GetFileName(), u"a b.raz");
    EXPECT_EQ(fd.GetPathName(), std::filesystem::path("/data/runs/a b.raz"));
    EXPECT_EQ(fd.DoModal(), kIdCancel);  // cancelled
    EXPECT_EQ(fd.DoModal(), kIdCancel);  // no answer left: cancelled too
    ASSERT_EQ(env.fileDialogFilters.size(), 3u);
    ASSERT_EQ(env.fileDialogFilters[0].size(), 2u);
    EXPECT_EQ(env.fileDialogFilters[0][1].description, u"Two *.zar");
    EXPECT_EQ(env.fileDialogFilters[0][1].pattern, u"*.zar");
    // Without any window to own it, no dialog opens.
    FileDialog orphan(nullptr);
    orphan.filter = fd.filter;
    EXPECT_EQ(orphan.DoModal(), kIdCancel);
}

TEST_F(PlatformTest, FilterListsSplitAtTheirNuls)
{
    using namespace std::literals;
    struct Case {
        std::u16string_view raw;
        size_t entries;
    };
    for (const Case c : {Case{u""sv, 0}, Case{u"\0"sv, 0}, Case{u"A\0*.a\0\0"sv, 1}, Case{u"A\0*.a\0B\0*.b\0\0"sv, 2},
                         Case{u"A\0*.a\0B\0"sv, 1} /* a description without pattern is dropped */,
                         Case{u"A\0*.a\0\0B\0*.b\0\0"sv, 1} /* the list ends at the empty string */}) {
        EXPECT_EQ(ParseFilterList(c.raw).size(), c.entries);
    }
}

TEST_F(PlatformTest, DialogUnitsRoundLikeMulDiv)
{
    EXPECT_EQ(MulDiv(481, 6, 4), 722);  // 721.5 rounds up
    EXPECT_EQ(MulDiv(-5, 6, 4), -8);    // -7.5 rounds away from zero
    EXPECT_EQ(MulDiv(73, 13, 8), 119);  // 118.625
    EXPECT_EQ(DialogUnitsToPixels(105, 73, 50, 16, {6, 13}), (PixelRect{158, 119, 75, 26}));
    EXPECT_EQ(DialogUnitsToPixels(260, 96, 0, 0, {7, 16}), (PixelRect{455, 192, 0, 0}));
    // Base units from the alphabet's width: (width / 26 + 1) / 2.
    EXPECT_EQ(BaseUnitsFromAlphabet(312, 13).x, 6);
    EXPECT_EQ(BaseUnitsFromAlphabet(285, 13).x, 5);
    EXPECT_EQ(BaseUnitsFromAlphabet(286, 13).x, 6);
}

TEST_F(PlatformTest, MessageBoxesAndWaitCursorsAreRecorded)
{
    DerivedDlg dlg;
    Session session(dlg);
    EXPECT_EQ(dlg.MessageBox(u"Текст\nстрока", u"Заголовок"), kIdOk);
    ASSERT_EQ(Environment::Get().messageBoxes.size(), 1u);
    EXPECT_EQ(Environment::Get().messageBoxes[0], (headless::MessageBoxRecord{u"Текст\nстрока", u"Заголовок"}));
    {
        WaitCursor wait(dlg);
        EXPECT_EQ(Environment::Get().waitCursorDepth, 1);
    }
    EXPECT_EQ(Environment::Get().waitCursorDepth, 0);
    EXPECT_EQ(Environment::Get().waitCursorBegins, 1);
}

TEST_F(PlatformTest, ServicesWithoutAWindowDoNothing)
{
    DerivedDlg dlg;
    dlg.Invalidate(true);
    dlg.MoveWindow(1, 2, 3, 4);
    EXPECT_EQ(dlg.GetClientSize(), (canvas::Size{0, 0}));
    EXPECT_FALSE(dlg.IsIconic());
    EXPECT_EQ(dlg.MessageBox(u"x", u"y"), kModalFailed);
    EXPECT_TRUE(Environment::Get().messageBoxes.empty());
}

TEST_F(PlatformTest, DrawIconBlendsByAlphaAndClips)
{
    canvas::Bitmap s(4, 4);
    canvas::Painter dc(s);
    dc.FillRect(0, 0, 4, 4, canvas::Rgb(0, 0, 0));
    Icon icon;
    icon.width = 2;
    icon.height = 2;
    icon.argb = {0xFFFF0000u, 0x00FFFFFFu, 0x80FFFFFFu, 0xFF00FF00u};
    DrawIcon(dc, 3, 3, icon);  // only the top-left pixel lands
    EXPECT_EQ(s.PixelAt(3, 3), canvas::Rgb(255, 0, 0));
    DrawIcon(dc, 0, 0, icon);
    EXPECT_EQ(s.PixelAt(0, 0), canvas::Rgb(255, 0, 0));
    EXPECT_EQ(s.PixelAt(1, 0), canvas::Rgb(0, 0, 0));        // transparent
    EXPECT_EQ(s.PixelAt(0, 1), canvas::Rgb(128, 128, 128));  // half
    EXPECT_EQ(s.PixelAt(1, 1), canvas::Rgb(0, 255, 0));
    dc.SetViewportOrg(2, 0);
    DrawIcon(dc, 0, 0, icon);  // the viewport origin applies
    EXPECT_EQ(s.PixelAt(2, 0), canvas::Rgb(255, 0, 0));
}

TEST_F(PlatformTest, SettingChangeReachesItsHandlerAndItsPaintRuns)
{
    DerivedDlg dlg;
    Session session(dlg);
    const int paints = dlg.paints;
    session.window().SettingChange();
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"setting change"}));
    EXPECT_EQ(dlg.paints, paints + 1);
    // A dialog that does not listen hears nothing of it.
    BaseDlg deaf;
    deaf.HandleSettingChange();
    EXPECT_TRUE(deaf.log.empty());
}

TEST_F(PlatformTest, FrameExtentsBecomeWindowsFrameMetrics)
{
    struct Case {
        const char* what;
        FrameExtents extents;
        FrameMetrics metrics;
    };
    const Case cases[] = {
        {"no window manager", {0, 0, 0, 0}, {0, 0, 0}},
        {"openbox: title bar 20, border 1, handle 5", {1, 20, 1, 5}, {1, 5, 15}},
        {"Windows-like dialog frame", {3, 25, 3, 3}, {3, 3, 22}},
        {"odd left and right: the width covers both", {1, 20, 2, 1}, {2, 1, 19}},
        {"a bottom thicker than the top", {4, 2, 4, 6}, {4, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameMetrics m = FrameMetricsFromExtents(c.extents);
        EXPECT_EQ(m, c.metrics);
        // The window arithmetic adds 2 x frame height and the caption: exactly the frame.
        EXPECT_EQ(2 * m.frameHeight + m.captionHeight, c.extents.top + c.extents.bottom);
        EXPECT_GE(2 * m.frameWidth, c.extents.left + c.extents.right);
        EXPECT_LE(2 * m.frameWidth, c.extents.left + c.extents.right + 1);
    }
}

TEST_F(PlatformTest, BoxesCentreOverTheirOwnerInsideTheWorkArea)
{
    struct Case {
        const char* what;
        PixelRect owner;
        PixelRect work;
        PixelRect box;  // of 390 x 156
    };
    const Case cases[] = {
        {"tall owner: centred", {3, 0, 1914, 800}, {0, 0, 1920, 1040}, {765, 322, 390, 156}},
        {"short owner at the top: moved down onto the screen", {3, 0, 1920, 97}, {0, 0, 1920, 1040},
         {768, 0, 390, 156}},
        {"work area below a top panel", {3, 30, 1920, 97}, {0, 30, 1920, 1010}, {768, 30, 390, 156}},
        {"owner hanging off the right edge", {700, 500, 714, 97}, {0, 0, 1024, 738}, {634, 471, 390, 156}},
        {"owner near the bottom", {100, 700, 714, 97}, {0, 0, 1024, 738}, {262, 582, 390, 156}},
        {"owner off the left edge", {-500, 100, 714, 97}, {0, 0, 800, 570}, {0, 71, 390, 156}},
        {"box larger than the work area: its top-left stays visible", {0, 0, 300, 100}, {0, 0, 320, 120},
         {0, 0, 390, 156}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CentreOver(390, 156, c.owner, c.work), c.box);
    }
}

TEST_F(PlatformTest, NestedModalDialogsAreShownOverTheirOwner)
{
    const ControlTemplate controls[] = {{ControlKind::PushButton, 1, u"OK", 10, 10, 50, 14, style::kChild}};
    const DialogTemplate boxTemplate{7, u"Box", style::kPopup, 0, 0, 0, 80, 40, u"MS Shell Dlg", 8, nullptr,
                                     controls, 1};
    DerivedDlg owner;
    Session session(owner);
    Dialog box(boxTemplate, &owner);
    Environment::Get().modalResult = kIdCancel;
    EXPECT_EQ(box.DoModal(), kIdCancel);
    ASSERT_EQ(Environment::Get().modalDialogs.size(), 1u);
    const auto& rec = Environment::Get().modalDialogs[0];
    EXPECT_EQ(rec.templateId, 7);
    EXPECT_EQ(rec.frame.width, 120);
    EXPECT_EQ(rec.frame.height, 65);
    const auto f = session.window().Frame();
    EXPECT_EQ(rec.frame.x, f.x + (f.width - 120) / 2);
    EXPECT_EQ(rec.controls[0], (PixelRect{15, 16, 75, 23}));
    EXPECT_FALSE(box.HasWindow());  // gone after the run
}

}  // namespace
}  // namespace lumvex::platform
