// The window layer itself: message tables, dispatch, paint state, filter lists,
// dialog units, and the headless backend's window behaviour.
#include <gtest/gtest.h>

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

// A base dialog with a table of its own, and a derived one that overrides
// part of it: lookups go to the class first, then its base.
class BaseDlg : public Dialog {
public:
    BaseDlg() : Dialog(kPlain) {}
    const MessageMap* GetMessageMap() const override { return StaticMessageMap(); }
    static const MessageMap* StaticMessageMap();
    void OnShared() { log.push_back("base shared"); }
    void OnBaseOnly() { log.push_back("base only"); }
    std::vector<std::string> log;
};

const MessageEntry kBaseEntries[] = {
    CommandEntry(700, &BaseDlg::OnShared),
    CommandEntry(701, &BaseDlg::OnBaseOnly),
};
const MessageMap* BaseDlg::StaticMessageMap()
{
    static const MessageMap map{Dialog::StaticMessageMap(), kBaseEntries};
    return &map;
}

class DerivedDlg : public BaseDlg {
public:
    const MessageMap* GetMessageMap() const override;
    void OnShared() { log.push_back("derived shared"); }
    void OnPaint()
    {
        canvas::Painter& dc = PaintDC();
        sawOrigin = dc.ViewportOrg();
        sawPixel = dc.Target().PixelAt(0, 0);
        dc.FillRect(0, 0, 1, 1, canvas::Rgb(1, 2, 3));
        dc.SetViewportOrg(7, 7);  // the next paint must not inherit this
        ++paints;
    }
    void OnDown(uint32_t flags, canvas::Point p)
    {
        log.push_back("down " + std::to_string(flags) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    void OnCancel() override
    {
        log.push_back("cancel");
        Dialog::OnCancel();
    }
    void OnSettingChange()
    {
        log.push_back("setting change");
        Invalidate(false);
    }
    canvas::Point sawOrigin{-1, -1};
    canvas::Color sawPixel = 0;
    int paints = 0;
};

const MessageEntry kDerivedEntries[] = {
    CommandEntry(700, &DerivedDlg::OnShared),
    PaintEntry(&DerivedDlg::OnPaint),
    MouseEntry(Message::LButtonDown, &DerivedDlg::OnDown),
    SettingChangeEntry(&DerivedDlg::OnSettingChange),
};
const MessageMap* DerivedDlg::GetMessageMap() const
{
    static const MessageMap map{BaseDlg::StaticMessageMap(), kDerivedEntries};
    return &map;
}

class HelpApp : public App {
public:
    const MessageMap* GetMessageMap() const override;
    void OnAppCommand() { ++appCommands; }
    int appCommands = 0;
};
const MessageEntry kAppEntries[] = {CommandEntry(800, &HelpApp::OnAppCommand)};
const MessageMap* HelpApp::GetMessageMap() const
{
    static const MessageMap map{App::StaticMessageMap(), kAppEntries};
    return &map;
}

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
    EXPECT_TRUE(dlg.HandleCommand(800));   // the application's table
    EXPECT_TRUE(dlg.HandleCommand(57670)); // ID_HELP, the application base's entry
    EXPECT_FALSE(dlg.HandleCommand(999));  // nobody's
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"derived shared", "base only"}));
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

TEST_F(PlatformTest, MouseMessagesReachTheirHandlerWithFlagsAndPoint)
{
    DerivedDlg dlg;
    Session session(dlg);
    session.window().Press(12, -3, 1);
    session.window().Release(1, 1);  // no handler: ignored
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"down 1 12,-3"}));
    EXPECT_FALSE(dlg.HandleMouse(Message::LButtonUp, 0, {0, 0}));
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
    const MessageMap* GetMessageMap() const override;
    void OnPaint()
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
const MessageEntry kMovingEntries[] = {PaintEntry(&MovingDlg::OnPaint)};
const MessageMap* MovingDlg::GetMessageMap() const
{
    static const MessageMap map{Dialog::StaticMessageMap(), kMovingEntries};
    return &map;
}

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
    // A dialog that does not listen is told nothing.
    BaseDlg deaf;
    EXPECT_FALSE(deaf.HandleSettingChange());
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
