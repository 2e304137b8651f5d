// What the viewer does beyond its menu, end to end through the headless
// backend: files named on the command line or dropped on the window, the
// curve cursor on the right button, and the picture saved (Ctrl+S) or copied
// (Ctrl+C).
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/version.h"
#include "plot/format.h"
#include "plot/style.h"
#include "res/console.h"
#include "res/messages.h"
#include "tests/app/viewer_fixture.h"

namespace lumvex::testing {
namespace {

using platform::PixelRect;

const res::MessageBoxText kOpenFailed = *res::MessageFor(LoadStatus::OpenFailed);
const res::MessageBoxText kStoreFull = *res::MessageFor(LoadStatus::StoreFull);

std::vector<std::u16string> LegendNames(const CLumvexDlg& d)
{
    std::vector<std::u16string> names;
    for (const GraphRecord& graph : d.View().Graphs())
        names.push_back(graph.name);
    return names;
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool InsideClient(const PixelRect& r, const canvas::Bitmap& client)
{
    return r.x >= 0 && r.y >= 0 && r.x + r.cx <= client.Width() && r.y + r.cy <= client.Height();
}

class GesturesTest : public ViewerTest {
protected:
    // The command line's files, then the window.
    void StartWith(const std::vector<std::string>& args)
    {
        std::vector<fs::path> paths(args.begin(), args.end());
        ASSERT_FALSE(app_.ParseCommandLine(paths).has_value());
        Start();
    }

    // A recording of `points` (seconds, volts as written), named `name` in the test's folder.
    fs::path Recording(const std::string& name, const std::vector<std::pair<int, std::string>>& points)
    {
        return WriteRecording(Dir() / name, KeyedText(points));
    }

    // The client x whose time (as the cursor reads it) is `seconds`, rounded down.
    int XAt(int64_t seconds) { return static_cast<int>(map().XAt(seconds)); }
    const PlotView::CurveCursor& cursor() { return view().Cursor(); }
};

// ---------------------------------------------------------------------------
// The command line

TEST_F(GesturesTest, CommandLineOptions)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::optional<int> status;
        std::vector<std::string> files;
        std::string out;
        std::string error;
    };
    const std::string usage(res::kUsage), version = VersionText("lumvex");
    const std::vector<Case> cases = {
        {"nothing", {}, std::nullopt, {}, "", ""},
        {"files in order", {"b.zar", "a.raz", "b.zar"}, std::nullopt, {"b.zar", "a.raz", "b.zar"}, "", ""},
        {"--help", {"a.raz", "--help", "b.raz"}, 0, {}, usage, ""},
        {"-h", {"-h"}, 0, {}, usage, ""},
        {"--version", {"a.raz", "--version", "b.raz"}, 0, {}, version, ""},
        {"the first of --help and --version wins", {"--version", "--help"}, 0, {}, version, ""},
        {"--version is not abbreviated", {"--vers"}, 2, {}, "", res::UnknownOption("--vers")},
        {"a file named --version after --", {"--", "--version"}, std::nullopt, {"--version"}, "", ""},
        {"an unknown option", {"a.raz", "--summary"}, 2, {}, "", res::UnknownOption("--summary")},
        {"an unknown option with control characters", {"--x\x1B[2J\n"}, 2, {}, "",
         res::UnknownOption("--x\\x1B[2J\\n")},
        {"names after --", {"--", "-h", "--x.raz"}, std::nullopt, {"-h", "--x.raz"}, "", ""},
        {"a lone dash is a name", {"-"}, std::nullopt, {"-"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Environment::Get().Reset();
        std::vector<fs::path> args(c.args.begin(), c.args.end());
        EXPECT_EQ(app_.ParseCommandLine(args), c.status);
        if (!c.status) {
            std::vector<std::string> files;
            for (const fs::path& f : app_.m_filesToOpen)
                files.push_back(f.native());
            EXPECT_EQ(files, c.files);
        }
        EXPECT_EQ(env().consoleOut, c.out);
        EXPECT_EQ(env().consoleErr, c.error);
    }
    app_.m_filesToOpen.clear();
}

TEST_F(GesturesTest, HelpEndsTheProgramBeforeAnyWindow)
{
    char name[] = "lumvex", help[] = "--help";
    char* argv[] = {name, help, nullptr};
    EXPECT_EQ(platform::RunApp(app_, 2, argv), 0);
    EXPECT_EQ(env().consoleOut, res::kUsage);
    EXPECT_EQ(app_.m_pMainWnd, nullptr);
    EXPECT_EQ(env().waitCursorBegins, 0);
}

// The program run as `lumvex FILE...`: the window opens empty, then loads the
// files one after another as "Добавить график" would.
TEST_F(GesturesTest, TheProgramOpensTheFilesOfItsCommandLine)
{
    const std::string a = (SamplesDir() / "li-ion-discharge.raz").native();
    const std::string b = (SamplesDir() / "pack-48v.zar").native();
    char name[] = "lumvex";
    std::vector<char*> argv = {name, const_cast<char*>(a.c_str()), const_cast<char*>(b.c_str()), nullptr};
    int graphs = -1, emptyPaints = 0;
    std::vector<std::u16string> names;
    env().script = [&](Window& w) {
        auto& d = static_cast<CLumvexDlg&>(w.GetDialog());
        graphs = static_cast<int>(d.View().Graphs().size());
        names = LegendNames(d);
        emptyPaints = static_cast<int>(w.Moves().size());
    };
    EXPECT_EQ(platform::RunApp(app_, 3, argv.data()), 0);
    EXPECT_EQ(graphs, 2);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"li-ion-discharge.raz", u"pack-48v.zar"}));
    EXPECT_GT(emptyPaints, 0);
    EXPECT_TRUE(env().messageBoxes.empty());
    EXPECT_TRUE(app_.m_filesToOpen.empty());
}

// Files given (on the command line, dropped) load in order, each as the
// Add-graph command loads a chosen one, with its messages; past the fifth the
// store is full and the rest are refused with one box.
TEST_F(GesturesTest, GivenFilesLoadInOrderWithTheAddGraphMessages)
{
    const fs::path good = SamplesDir() / "li-ion-discharge.raz";
    const fs::path other = SamplesDir() / "nimh-cell.raz";
    const fs::path missing = Dir() / "missing.raz";
    const fs::path strange = Recording("\xE9.raz", {{0, "3,7"}, {60, "3,6"}});
    struct Case {
        const char* what;
        std::vector<fs::path> files;
        std::vector<std::u16string> legend;
        std::vector<res::MessageBoxText> boxes;
    };
    const std::vector<Case> cases = {
        {"two", {good, other}, {u"li-ion-discharge.raz", u"nimh-cell.raz"}, {}},
        {"a missing one between", {good, missing, other}, {u"li-ion-discharge.raz", u"nimh-cell.raz"}, {kOpenFailed}},
        {"a name that is not UTF-8", {strange}, {u"\uFFFD.raz"}, {}},
        {"seven", {good, other, good, other, good, other, good},
         {u"li-ion-discharge.raz", u"nimh-cell.raz", u"li-ion-discharge.raz", u"nimh-cell.raz",
          u"li-ion-discharge.raz"},
         {kStoreFull}},
        {"a failure after the fifth", {good, good, good, good, missing, good, missing},
         std::vector<std::u16string>(5, u"li-ion-discharge.raz"), {kOpenFailed, kStoreFull}},
    };
    for (const bool dropped : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (dropped ? ", dropped" : ", command line"));
            Environment::Get().Reset();
            if (dropped) {
                Start();
                win().DropFiles(c.files);
            } else {
                app_.m_filesToOpen = c.files;
                Start();
            }
            EXPECT_EQ(LegendNames(dlg()), c.legend);
            ASSERT_EQ(env().messageBoxes.size(), c.boxes.size());
            for (size_t i = 0; i < c.boxes.size(); ++i) {
                EXPECT_EQ(env().messageBoxes[i].text, c.boxes[i].text);
                EXPECT_EQ(env().messageBoxes[i].caption, c.boxes[i].caption);
            }
            EXPECT_TRUE(env().fileDialogFilters.empty());  // no dialog asked
            EXPECT_EQ(env().waitCursorDepth, 0);
            session_.reset();
            dlg_.reset();
        }
    }
}

// A long load started by a drop shows the same progress window, and
// cancelling it leaves the view as it was; files dropped while a load runs
// are not taken.
TEST_F(GesturesTest, ADroppedLongLoadShowsItsProgressAndCancels)
{
    std::vector<std::pair<int, std::string>> points;
    for (int i = 0; i < 25000; ++i)
        points.push_back({i, i % 2 ? "4,10000" : "4,20000"});
    const fs::path big = Recording("big.raz", points);
    Start();
    win().DropFiles({SamplesDir() / "nimh-cell.raz"});
    const canvas::Bitmap before = win().Client();

    env().progressStep = std::chrono::milliseconds(100);
    env().cancelProgressAt = 3;
    env().duringProgress = [](Window& w) { w.DropFiles({SamplesDir() / "li-ion-discharge.raz"}); };
    win().DropFiles({big, SamplesDir() / "pack-48v.zar"});

    ASSERT_EQ(env().progressWindows.size(), 1u);
    EXPECT_EQ(env().progressWindows[0].text, u"Чтение файла «big.raz»");
    EXPECT_TRUE(env().progressWindows[0].cancelled);
    EXPECT_EQ(env().progressWindows[0].refusedInput, 3);
    // The cancelled file is left out; the next one given still loads.
    EXPECT_EQ(LegendNames(dlg()), (std::vector<std::u16string>{u"nimh-cell.raz", u"pack-48v.zar"}));
    EXPECT_TRUE(env().messageBoxes.empty());
    EXPECT_FALSE(win().Client() == before);
}

// Files given together are drawn once, after the last of them; a paint that
// comes sooner, here while a long load shows its progress, shows the files
// loaded before it, as a picture drawn after each file would.
TEST_F(GesturesTest, APaintAmongGivenFilesShowsThoseLoadedSoFar)
{
    std::vector<std::pair<int, std::string>> points;
    for (int i = 0; i < 25000; ++i)
        points.push_back({i, i % 2 ? "4,10000" : "4,20000"});
    const fs::path big = Recording("big.raz", points);
    const fs::path first = SamplesDir() / "nimh-cell.raz";
    Start();
    win().DropFiles({first});
    const canvas::Bitmap firstAlone = win().Client();
    session_.reset();
    dlg_.reset();
    Environment::Get().Reset();

    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "command line");
        env().progressStep = std::chrono::milliseconds(100);
        std::optional<canvas::Bitmap> during;
        // The paints of a report come after it: the next report sees them.
        env().duringProgress = [&](Window& w) {
            if (env().progressWindows.back().ownerPaints > 0 && !during)
                during = w.Client();
        };
        if (dropped) {
            Start();
            win().DropFiles({first, big});
        } else {
            app_.m_filesToOpen = {first, big};
            Start();
        }
        ASSERT_EQ(env().progressWindows.size(), 1u);
        EXPECT_EQ(env().progressWindows[0].text, u"Чтение файла «big.raz»");
        ASSERT_TRUE(during.has_value()) << "the window painted while the long file loaded";
        EXPECT_TRUE(*during == firstAlone);
        EXPECT_EQ(LegendNames(dlg()), (std::vector<std::u16string>{u"nimh-cell.raz", u"big.raz"}));
        EXPECT_TRUE(ShowsPicture());
        session_.reset();
        dlg_.reset();
        Environment::Get().Reset();
    }
}

// The first files' canvas is made while they load, for the screen of that
// moment; a screen grown meanwhile asks for a larger one, which the picture
// is then drawn on, whole.
TEST_F(GesturesTest, ACanvasMadeAheadForAScreenThatGrewIsNotUsed)
{
    std::vector<std::pair<int, std::string>> points;
    for (int i = 0; i < 25000; ++i)
        points.push_back({i, i % 2 ? "13,1" : "3,0"});
    const fs::path tall = Recording("tall.raz", points);
    Start();
    env().progressStep = std::chrono::milliseconds(100);
    bool grown = false;
    env().duringProgress = [&](Window& w) {
        if (std::exchange(grown, true))
            return;
        env().metrics[platform::Metric::FullScreenHeight] = 2160;
        w.SettingChange();
    };
    win().DropFiles({tall});
    ASSERT_TRUE(grown) << "the load showed its progress";
    EXPECT_EQ(view().Geometry().maxPlotHeight, 2111);
    EXPECT_GT(map().value.plotHeight, 1031) << "the plot took the room the screen gained";
    EXPECT_TRUE(ShowsPicture());
}

// ---------------------------------------------------------------------------
// The curve cursor

TEST_F(GesturesTest, CurveCursorReadsEachGraphAtThePointersTime)
{
    // Three recordings over different spans; one in hundredths.
    const fs::path early = Recording("early.raz", {{0, "4,2"}, {1200, "4,1"}, {2400, "4,0"}, {3600, "3,9"}});
    const fs::path late = Recording("late.zar", {{1800, "3,5"}, {5400, "3,7"}, {7200, "4,15"}});
    const fs::path pack = Recording("pack.raz", {{0, "52,5"}, {3000, "51,25"}, {6000, "49,8"}});
    Start();
    win().DropFiles({early, late, pack});
    ASSERT_EQ(GraphCount(), 3);
    ASSERT_GT(map().time.secondsPerPixel, 0);
    ASSERT_LT(map().time.secondsPerPixel, 60);  // pixels fall well inside the spans between samples

    struct Case {
        int64_t seconds;  // the pointer is put on the pixel of this time
        std::vector<std::u16string> readings;
    };
    const std::vector<Case> cases = {
        {0, {u"4.200 В", u"ещё не начался", u"52.50 В"}},
        {600, {u"4.200 В", u"ещё не начался", u"52.50 В"}},
        {2000, {u"4.100 В", u"3.500 В", u"52.50 В"}},
        {4000, {u"уже закончился", u"3.500 В", u"51.25 В"}},
        {6500, {u"уже закончился", u"3.700 В", u"уже закончился"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        win().PressRight(XAt(c.seconds), 200);
        ASSERT_TRUE(cursor().shown);
        const int64_t seconds = map().SecondsAt(XAt(c.seconds));
        EXPECT_EQ(cursor().line.x, XAt(c.seconds));
        EXPECT_EQ(cursor().reading.headline, FormatHoursMinutesSeconds(seconds));
        EXPECT_EQ(cursor().reading.lines, c.readings);
        win().ReleaseRight(XAt(c.seconds), 200);
        EXPECT_FALSE(cursor().shown);
    }
}

// Held, the cursor draws a line across the plot and its box over the copied
// canvas, which it never changes; each move repaints only the old and the new
// place; a release anywhere, inside the window or not, removes it.
TEST_F(GesturesTest, CurveCursorFollowsThePointerAndRepaintsOnlyWhatChanged)
{
    Start();
    win().DropFiles({SamplesDir() / "li-ion-discharge.raz", SamplesDir() / "li-ion-charge.zar"});
    ASSERT_TRUE(ShowsPicture());
    const canvas::Bitmap picture = Picture(view());
    const canvas::Size client{win().Client().Width(), win().Client().Height()};

    win().PressRight(600, 300);
    const auto held = cursor();
    EXPECT_EQ(held.line, (PixelRect{600, kPlotTop, 1, map().value.plotHeight + 1}));
    // The line: every pixel of its column across the plot, black.
    int black = 0;
    for (int y = kPlotTop; y <= kPlotTop + map().value.plotHeight; ++y)
        black += win().Client().PixelAt(600, y) == canvas::kBlack;
    EXPECT_EQ(black, map().value.plotHeight + 1);
    // The box: right of the pointer and above it, its border black, each
    // graph's sample in its slot colour, nothing drawn elsewhere.
    EXPECT_EQ(held.box.x, 608);
    EXPECT_EQ(held.box.y + held.box.cy, 292);
    EXPECT_EQ(win().Client().PixelAt(held.box.x, held.box.y), canvas::kBlack);
    for (size_t slot = 0; slot < 2; ++slot) {
        const int y = held.box.y + 3 + 16 * static_cast<int>(slot + 1) + 8;
        EXPECT_EQ(win().Client().PixelAt(held.box.x + 6, y), kSlotColors[slot]) << slot;
    }
    EXPECT_EQ(ChangedOutside(picture, win().Client(), {held.line, held.box}), 0);

    const int paints = win().PaintCount();
    win().DragRight(612, 310);
    EXPECT_EQ(win().PaintCount(), paints + 1);
    const PixelRect painted = win().PaintRects().back();
    const auto moved = cursor();
    EXPECT_EQ(moved.line.x, 612);
    EXPECT_EQ(painted, platform::Union(platform::Union(held.line, held.box), platform::Union(moved.line, moved.box)));
    EXPECT_LT(int64_t{painted.cx} * painted.cy, int64_t{client.cx} * client.cy / 4);
    EXPECT_EQ(ChangedOutside(picture, win().Client(), {moved.line, moved.box}), 0);

    // A move to the same place paints nothing.
    win().DragRight(612, 310);
    EXPECT_EQ(win().PaintCount(), paints + 1);

    // Released outside the window (the window had the mouse): gone.
    win().DragRight(-300, 5000);
    win().ReleaseRight(-300, 5000);
    EXPECT_FALSE(cursor().shown);
    EXPECT_TRUE(ShowsPicture());
    EXPECT_TRUE(Picture(view()) == picture);
}

TEST_F(GesturesTest, CurveCursorBoxStaysInsideTheClientArea)
{
    Start();
    win().DropFiles({SamplesDir() / "li-ion-discharge.raz", SamplesDir() / "li-ion-charge.zar",
                     SamplesDir() / "nimh-cell.raz", SamplesDir() / "lead-acid-12v.raz",
                     SamplesDir() / "pack-48v.zar"});
    ASSERT_EQ(GraphCount(), 5);
    const int w = win().Client().Width(), h = win().Client().Height();
    const int right = kPlotLeft + view().Geometry().plotWidth;
    struct Case {
        const char* what;
        canvas::Point pointer;
        int lineX;
    };
    const std::vector<Case> cases = {
        {"middle", {w / 2, h / 2}, w / 2},
        {"top left corner", {0, 0}, kPlotLeft},
        {"near the right edge", {w - 3, h / 2}, right},
        {"bottom right corner", {w - 1, h - 1}, right},
        {"far outside, up and left", {-5000, -5000}, kPlotLeft},
        {"far outside, down and right", {5000, 5000}, right},
    };
    win().PressRight(w / 2, h / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win().DragRight(c.pointer.x, c.pointer.y);
        const auto& held = cursor();
        EXPECT_EQ(held.line.x, c.lineX);
        EXPECT_TRUE(InsideClient(held.box, win().Client()))
            << held.box.x << "," << held.box.y << " " << held.box.cx << "x" << held.box.cy;
        EXPECT_EQ(held.reading.lines.size(), 5u);
        EXPECT_EQ(ChangedOutside(Picture(view()), win().Client(), {held.line, held.box}), 0);
    }
    win().ReleaseRight(0, 0);
    EXPECT_TRUE(ShowsPicture());
}

TEST_F(GesturesTest, CurveCursorNeedsAGraph)
{
    Start();
    const canvas::Bitmap empty = win().Client();
    const int paints = win().PaintCount();
    win().PressRight(300, 30);
    win().DragRight(310, 30);
    win().ReleaseRight(310, 30);
    EXPECT_FALSE(cursor().shown);
    EXPECT_EQ(win().PaintCount(), paints);
    EXPECT_TRUE(win().Client() == empty);
}

// While the cursor is held the plot may change under it (files dropped): it
// then reads the new graphs; deleting them all ends it.
TEST_F(GesturesTest, CurveCursorFollowsTheGraphsOnShow)
{
    Start();
    win().DropFiles({SamplesDir() / "li-ion-discharge.raz"});
    win().PressRight(500, 300);
    ASSERT_EQ(cursor().reading.lines.size(), 1u);
    win().DropFiles({SamplesDir() / "li-ion-charge.zar"});
    EXPECT_EQ(cursor().reading.lines.size(), 2u);
    EXPECT_EQ(ChangedOutside(Picture(view()), win().Client(), {cursor().line, cursor().box}), 0);
    win().Command(ID_DELETE_ALL);
    EXPECT_FALSE(cursor().shown);
    win().ReleaseRight(500, 300);
    EXPECT_EQ(GraphCount(), 0);
}

// ---------------------------------------------------------------------------
// Saving and copying the picture

// The saved picture is byte for byte what lumvex-plot writes for the same
// files, screen and line width.
TEST_F(GesturesTest, SavedPictureIsTheExportToolsPicture)
{
    struct Case {
        const char* what;
        std::vector<std::string> files;
        int lineWidth;
        int screenWidth, screenHeight;
    };
    const std::vector<Case> cases = {
        {"one graph, width 2", {"li-ion-discharge.raz"}, 2, 1920, 1080},
        {"three graphs, width 1", {"li-ion-discharge.raz", "lead-acid-12v.raz", "nimh-cell.raz"}, 1, 1920, 1080},
        {"mixed units, width 3, small screen", {"pack-48v.zar", "li-ion-charge.zar"}, 3, 1024, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Environment::Get().Reset();
        env().metrics[platform::Metric::ScreenWidth] = c.screenWidth;
        env().metrics[platform::Metric::FullScreenHeight] = c.screenHeight;
        std::vector<fs::path> files;
        std::string args;
        for (const std::string& f : c.files) {
            files.push_back(SamplesDir() / f);
            args += " '" + (SamplesDir() / f).string() + "'";
        }
        app_.m_filesToOpen = files;
        Start();
        const uint32_t widths[] = {ID_LINE_WIDTH_1, ID_LINE_WIDTH_2, ID_LINE_WIDTH_3};
        win().Command(widths[c.lineWidth - 1]);
        const fs::path saved = Dir() / "saved.png";
        env().saveAnswers.push_back(platform::FileChoice{saved, u"saved.png"});
        win().KeyChord('S');
        EXPECT_TRUE(env().messageBoxes.empty());

        const fs::path exported = Dir() / "exported.png";
        const std::string command = std::string(LUMVEX_PLOT) + " --screen " + std::to_string(c.screenWidth) + "x" +
                                    std::to_string(c.screenHeight) + " --line-width " + std::to_string(c.lineWidth) +
                                    " -o '" + exported.string() + "'" + args;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<uint8_t> ours = ReadBytes(saved);
        EXPECT_GT(ours.size(), 1000u);
        EXPECT_TRUE(ours == ReadBytes(exported));
        session_.reset();
        dlg_.reset();
    }
}

TEST_F(GesturesTest, SaveDialogOffersEachKindOfPicture)
{
    StartWith({(SamplesDir() / "nimh-cell.raz").native()});
    win().KeyChord('S');  // cancelled: nothing written, nothing said
    ASSERT_EQ(env().saveDialogFilters.size(), 1u);
    const std::vector<platform::FilterEntry>& types = env().saveDialogFilters[0];
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0].description, u"Рисунок PNG *.png");
    EXPECT_EQ(types[0].pattern, u"*.png");
    EXPECT_EQ(types[1].description, u"Рисунок SVG *.svg");
    EXPECT_EQ(types[1].pattern, u"*.svg");
    EXPECT_EQ(types[2].description, u"Документ PDF *.pdf");
    EXPECT_EQ(types[2].pattern, u"*.pdf");
    EXPECT_EQ(env().saveDialogExtensions, std::vector<std::u16string>{u"png"});
    EXPECT_TRUE(env().messageBoxes.empty());
    EXPECT_TRUE(fs::is_empty(Dir()));
}

// What is written is what the typed extension says when it names a kind of
// picture, else what the chosen type says, its extension added; the bytes
// are the export tool's for the same view and name.
TEST_F(GesturesTest, SaveWritesTheKindTypedOrChosen)
{
    struct Case {
        const char* what;
        std::string typed;
        size_t chosen;        // 0 PNG, 1 SVG, 2 PDF
        std::string written;  // the name the picture lands under
    };
    const std::vector<Case> cases = {
        {"PNG chosen", "a", 0, "a.png"},
        {"SVG chosen", "b", 1, "b.svg"},
        {"PDF chosen", "c", 2, "c.pdf"},
        {".svg typed, PNG chosen", "d.svg", 0, "d.svg"},
        {".PDF typed, SVG chosen", "e.PDF", 1, "e.PDF"},
        {".png typed, PDF chosen", "f.png", 2, "f.png"},
        {"another extension, SVG chosen", "report.v2", 1, "report.v2.svg"},
    };
    const std::vector<std::string> files = {"li-ion-discharge.raz", "pack-48v.zar"};
    std::vector<std::string> paths;
    for (const std::string& f : files)
        paths.push_back((SamplesDir() / f).native());
    StartWith(paths);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env().messageBoxes.clear();
        const fs::path typed = Dir() / c.typed;
        env().saveAnswers.push_back(platform::FileChoice{typed, typed.filename().u16string(), c.chosen});
        win().KeyChord('S');
        EXPECT_TRUE(env().messageBoxes.empty());
        const fs::path written = Dir() / c.written;
        ASSERT_TRUE(fs::is_regular_file(written));
        if (c.written != c.typed) {
            EXPECT_FALSE(fs::exists(typed));
        }

        const fs::path exported = Dir() / ("exported-" + c.written);
        std::string command = std::string(LUMVEX_PLOT) + " -o '" + exported.string() + "'";
        for (const std::string& p : paths)
            command += " '" + p + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_TRUE(ReadBytes(written) == ReadBytes(exported));
    }
    // Only the pictures: nothing written on the way is left.
    std::vector<std::string> want, left;
    for (const Case& c : cases) {
        want.push_back(c.written);
        want.push_back("exported-" + c.written);
    }
    for (const auto& entry : fs::directory_iterator(Dir()))
        left.push_back(entry.path().filename().string());
    std::sort(want.begin(), want.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, want);
}

// What a save does with the name chosen: a file or a new name is replaced
// whole, a link is followed, a name as long as the system allows is written;
// anything else is refused with a box, as is a name that cannot be written,
// and nothing is left behind. What lay under the old temporary name
// TARGET.tmp is another's and stays.
TEST_F(GesturesTest, SaveWritesOnlyRegularFiles)
{
    const fs::path folder = Dir() / "folder.png";
    fs::create_directories(folder);
    const fs::path fifo = Dir() / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path old = Dir() / "old.png";
    std::ofstream(old) << "old";
    const fs::path linkTarget = Dir() / "target.png";
    fs::create_symlink(linkTarget, Dir() / "link.png");
    fs::create_directories(Dir() / "beside-folder.png.tmp");
    std::ofstream(Dir() / "beside-file.png.tmp") << "another's";
    const std::string longest = std::string(251, 'l') + ".png";
    struct Case {
        const char* what;
        fs::path chosen;
        fs::path written;  // empty: nothing
        std::u16string text;
    };
    const std::vector<Case> cases = {
        {"a new name", Dir() / "new.png", Dir() / "new.png", u""},
        {"an existing file", old, old, u""},
        {"a link", Dir() / "link.png", linkTarget, u""},
        {"an empty folder under TARGET.tmp", Dir() / "beside-folder.png", Dir() / "beside-folder.png", u""},
        {"a file under TARGET.tmp", Dir() / "beside-file.png", Dir() / "beside-file.png", u""},
        {"a name of 255 bytes", Dir() / longest, Dir() / longest, u""},
        {"a folder", folder, {}, u"«folder.png» - не обычный файл.\nРисунок не сохранён."},
        {"a named pipe", fifo, {}, u"«pipe.png» - не обычный файл.\nРисунок не сохранён."},
        {"a missing folder", Dir() / "no" / "x.png", {}, u"Не удалось записать файл «x.png».\nРисунок не сохранён."},
    };
    StartWith({(SamplesDir() / "nimh-cell.raz").native()});
    std::vector<uint8_t> picture;
    ASSERT_TRUE(canvas::EncodePng(Picture(view()), picture, view().Geometry().canvasWidth, view().CanvasHeight()));
    std::vector<fs::path> expected = {folder, fifo, old, Dir() / "link.png", Dir() / "beside-folder.png.tmp",
                                      Dir() / "beside-file.png.tmp"};
    for (const Case& c : cases)
        if (!c.written.empty())
            expected.push_back(c.written);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env().messageBoxes.clear();
        env().saveAnswers.push_back(platform::FileChoice{c.chosen, c.chosen.filename().u16string()});
        win().KeyChord('S');
        if (c.written.empty()) {
            ASSERT_EQ(env().messageBoxes.size(), 1u);
            EXPECT_EQ(env().messageBoxes[0].text, c.text);
            EXPECT_EQ(env().messageBoxes[0].caption, u"Ошибка!");
        } else {
            EXPECT_TRUE(env().messageBoxes.empty());
            EXPECT_TRUE(ReadBytes(c.written) == picture);
        }
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(Dir() / "link.png"));
    EXPECT_TRUE(fs::is_directory(Dir() / "beside-folder.png.tmp"));
    const std::vector<uint8_t> another = ReadBytes(Dir() / "beside-file.png.tmp");
    EXPECT_EQ(std::string(another.begin(), another.end()), "another's");
    for (const auto& entry : fs::directory_iterator(Dir()))
        EXPECT_NE(std::find(expected.begin(), expected.end(), entry.path()), expected.end()) << entry.path();
}

TEST_F(GesturesTest, CopyPutsThePictureOnTheClipboard)
{
    StartWith({(SamplesDir() / "li-ion-discharge.raz").native(), (SamplesDir() / "pack-48v.zar").native()});
    win().PressRight(500, 200);  // the cursor is the window's, not the picture's
    win().Press(400, 300);
    win().KeyChord('C');
    ASSERT_TRUE(env().clipboard.has_value());
    const canvas::Bitmap& copied = *env().clipboard;
    ASSERT_EQ(copied.Width(), view().Geometry().canvasWidth);
    ASSERT_EQ(copied.Height(), view().CanvasHeight());
    canvas::Bitmap expected(view().Geometry().canvasWidth, view().CanvasHeight());
    canvas::Painter(expected).BitBlt(0, 0, expected.Width(), expected.Height(), Picture(view()), 0, 0);
    EXPECT_TRUE(copied == expected);
    EXPECT_TRUE(env().messageBoxes.empty());

    // Held by another program: the box says so.
    env().clipboard.reset();
    env().clipboardBusy = true;
    win().KeyChord('C');
    EXPECT_FALSE(env().clipboard.has_value());
    ASSERT_EQ(env().messageBoxes.size(), 1u);
    EXPECT_EQ(env().messageBoxes[0].text, res::kClipboardFailed.text);
}

// With no graph on show both chords do nothing and say nothing; other
// letters are not the window's.
TEST_F(GesturesTest, ChordsWithoutAGraphDoNothing)
{
    Start();
    const int paints = win().PaintCount();
    for (const char letter : {'S', 'C', 'V', 'A'})
        win().KeyChord(letter);
    EXPECT_TRUE(env().saveDialogFilters.empty());
    EXPECT_FALSE(env().clipboard.has_value());
    EXPECT_TRUE(env().messageBoxes.empty());
    EXPECT_EQ(win().PaintCount(), paints);
    // Emptied again after graphs were shown: the same.
    win().DropFiles({SamplesDir() / "nimh-cell.raz"});
    win().Command(ID_DELETE_ALL);
    win().KeyChord('S');
    win().KeyChord('C');
    EXPECT_TRUE(env().saveDialogFilters.empty());
    EXPECT_FALSE(env().clipboard.has_value());
}

}  // namespace
}  // namespace lumvex::testing
