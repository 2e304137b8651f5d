// The viewer end to end through the headless backend: what a user does, what
// the window shows.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <string>
#include <tuple>

#include "app/lumvex_app.h"
#include "plot/render.h"
#include "plot/style.h"
#include "res/messages.h"
#include "tests/app/viewer_fixture.h"
#include "tests/common/comma_locale.h"

namespace lumvex::testing {
namespace {

using canvas::Rgb;
constexpr canvas::Color kGrey = platform::kDialogBackground;

// The empty state as it must look on a client of `width` x 50 for outer width `outer`.
canvas::Bitmap EmptyPicture(int width, int outer)
{
    canvas::Bitmap s(width, kEmptyCanvasHeight);
    canvas::Painter dc(s);
    dc.FillRect(0, 0, width, kEmptyCanvasHeight, kGrey);
    dc.SelectFont(WindowFont());
    dc.SetBkMode(canvas::BkMode::Transparent);
    const std::u16string text = u"Нет загруженных графиков.";
    dc.TextOut((outer - dc.GetTextExtent(text).cx) / 2, 18, text);
    return s;
}

// The window's readout lines drawn over `under` as the paint draws them.
canvas::Bitmap WithReadout(canvas::Bitmap under, canvas::Point timeAt, std::u16string_view time, canvas::Point voltsAt,
                           std::u16string_view volts, canvas::BkMode mode = canvas::BkMode::Opaque)
{
    canvas::Painter dc(under);
    dc.SelectFont(WindowFont());
    dc.SetBkMode(mode);
    dc.TextOut(timeAt.x, timeAt.y, time);
    dc.TextOut(voltsAt.x, voltsAt.y, volts);
    return under;
}

// Centre of legend row `row` (0-based) in client pixels.
canvas::Point LegendLine(const CLumvexDlg& d, int row)
{
    return {kPlotLeft + d.View().Geometry().plotWidth - 165, kPlotTop + 20 * row + 11};
}

const std::vector<std::string> kThreeSamples = {"li-ion-discharge.raz", "lead-acid-12v.raz", "nimh-cell.raz"};

TEST_F(ViewerTest, StartsEmptyAtTopCentre)
{
    Start();
    EXPECT_EQ(view().Geometry().plotWidth, 1800);
    EXPECT_EQ(view().Geometry().canvasWidth, 1914);
    EXPECT_EQ(view().Geometry().maxPlotHeight, 1080 - 30 - 19);
    EXPECT_EQ(view().Geometry().MaxCanvasHeight(), 1080 - 19);
    EXPECT_EQ(view().LineWidth(), 2);
    EXPECT_EQ(map().unit, 10);
    // Frame and caption are the window manager's: the outer size is menu + client.
    EXPECT_EQ(win().Frame(), (platform::headless::WindowRect{3, 0, 1914, 69}));
    EXPECT_EQ(win().Client().Width(), 1914);
    EXPECT_EQ(win().Client().Height(), 50);
    EXPECT_TRUE(win().Client() == EmptyPicture(1914, 1914));
    EXPECT_TRUE(env().messageBoxes.empty());
}

TEST_F(ViewerTest, GeometryFollowsTheScreenWidth)
{
    struct Case {
        int screen, plot, x;
    };
    // Below 714 the plot still gets 600 pixels (the window then overhangs both sides).
    for (const Case c : {Case{1920, 1800, 3}, Case{1366, 1200, 26}, Case{1280, 600, 283}, Case{1024, 600, 155},
                         Case{714, 600, 0}, Case{713, 600, 0}, Case{640, 600, -37}, Case{2514, 2400, 0},
                         Case{2513, 1800, 299}}) {
        SCOPED_TRACE(c.screen);
        Environment::Get().metrics[platform::Metric::ScreenWidth] = c.screen;
        Start();
        EXPECT_EQ(view().Geometry().plotWidth, c.plot);
        EXPECT_EQ(view().Geometry().canvasWidth, c.plot + kCanvasMarginWidth);
        EXPECT_EQ(win().Frame().x, c.x);
        EXPECT_EQ(win().Client().Width(), c.plot + kCanvasMarginWidth);
        session_.reset();
        dlg_.reset();
    }
}

TEST_F(ViewerTest, TheWholeWindowFitsTheScreenWidthSideBordersIncluded)
{
    // Side borders as the window managers draw them: openbox and fluxbox 1,
    // Windows' dialog frame 3, icewm and xfwm4 5, metacity none.
    struct Case {
        int border, screen, plot, x;
    };
    for (const Case c : {Case{0, 1920, 1800, 3}, Case{1, 1920, 1800, 2}, Case{3, 1920, 1800, 0}, Case{5, 1920, 1200, 298},
                         Case{5, 1924, 1800, 0}, Case{3, 2519, 1800, 299}, Case{3, 2520, 2400, 0}, Case{5, 1280, 600, 278},
                         Case{5, 713, 600, -5}}) {
        SCOPED_TRACE(std::to_string(c.border) + " px borders on " + std::to_string(c.screen));
        auto& m = Environment::Get().metrics;
        m[platform::Metric::DialogFrameWidth] = c.border;
        m[platform::Metric::ScreenWidth] = c.screen;
        Start();
        EXPECT_EQ(view().Geometry().plotWidth, c.plot);
        EXPECT_EQ(win().Frame().x, c.x);
        EXPECT_EQ(win().Frame().width, c.plot + kCanvasMarginWidth + 2 * c.border);
        if (c.screen >= 714 + 2 * c.border) {
            EXPECT_LE(win().Frame().x + win().Frame().width, c.screen);
        }
        session_.reset();
        dlg_.reset();
    }
}

TEST_F(ViewerTest, WindowsMetricsSizeTheOuterWindow)
{
    // With Windows-like frames the client area is still exactly the canvas.
    auto& m = env().metrics;
    m[platform::Metric::DialogFrameWidth] = 3;
    m[platform::Metric::DialogFrameHeight] = 3;
    m[platform::Metric::CaptionHeight] = 22;
    m[platform::Metric::ScreenWidth] = 1366;
    m[platform::Metric::FullScreenHeight] = 1017;
    Start();
    EXPECT_EQ(view().Geometry().maxPlotHeight, 1017 - 6 - 30 - 19);
    EXPECT_EQ(win().Frame(), (platform::headless::WindowRect{23, 0, 1320, 50 + 22 + 19 + 6}));
    EXPECT_EQ(win().Client().Width(), 1314);
    EXPECT_EQ(win().Client().Height(), 50);
    EXPECT_TRUE(win().Client() == EmptyPicture(1314, 1320));
}

// A recording from 13.1 V down to 3.0 V: the value scale asks for the tallest plot.
void WriteTallRecording(const fs::path& path)
{
    WriteRecording(path, KeyedText({{0, "13,1"}, {3600, "8,0"}, {7200, "3,0"}}));
}

TEST_F(ViewerTest, AFrameThatBecomesKnownRefitsTheWholeWindowToTheScreen)
{
    // The window manager's frame (openbox: title bar 20, handle 5, border 1) is
    // known only after the window is shown; until then the metrics say 0.
    WriteTallRecording(Dir() / "tall.raz");
    Start();
    AddGraph(Dir() / "tall.raz");
    const int32_t heightBefore = map().value.plotHeight;
    ASSERT_GT(heightBefore, 900);
    const platform::FrameMetrics frame = platform::FrameMetricsFromExtents({1, 20, 1, 5});
    auto& m = env().metrics;
    m[platform::Metric::DialogFrameWidth] = frame.frameWidth;
    m[platform::Metric::DialogFrameHeight] = frame.frameHeight;
    m[platform::Metric::CaptionHeight] = frame.captionHeight;
    m[platform::Metric::FullScreenHeight] = 1080 - frame.captionHeight;
    win().SettingChange();
    EXPECT_EQ(view().Geometry().maxPlotHeight, 1080 - 25 - 30 - 19);
    EXPECT_LE(map().value.plotHeight, view().Geometry().maxPlotHeight);
    EXPECT_LT(map().value.plotHeight, heightBefore);
    // The whole window, frame and caption included, lies inside the screen.
    const auto f = win().Frame();
    EXPECT_EQ(f.y, 0);
    EXPECT_LE(f.y + f.height, 1080);
    EXPECT_EQ(f.height, view().CanvasHeight() + 19 + 25);
    EXPECT_EQ(f.x, (1920 - 1916) / 2);
    // Re-rendered at the new scale and shown whole.
    EXPECT_TRUE(ShowsPicture());
    canvas::Bitmap expected(view().Geometry().canvasWidth, view().Geometry().maxPlotHeight + kCanvasMarginHeight);
    lumvex::RenderPlot(expected, view().Graphs(), kThousandths,
                       {view().Geometry().plotWidth, view().Geometry().canvasWidth, view().Geometry().maxPlotHeight}, 2);
    for (int y = 0; y < view().CanvasHeight(); ++y)
        for (int x = 0; x < view().Geometry().canvasWidth; ++x)
            ASSERT_EQ(win().Client().PixelAt(x, y), expected.PixelAt(x, y)) << x << "," << y;
}

TEST_F(ViewerTest, SettingChangesRefitTheCanvasToTheScreenLeft)
{
    struct Case {
        const char* what;
        int screenWidth, fullScreenHeight;
        int32_t plotWidth, maxPlotHeight;
        bool rendersAgain;
    };
    const Case cases[] = {
        {"nothing changed: only a repaint", 1920, 1080, 1800, 1031, false},
        {"a panel took 40 pixels: shorter plot", 1920, 1040, 1800, 991, true},
        {"a taller screen: a taller plot, the canvas grows", 1920, 2160, 1800, 2111, true},
        {"a wider screen: the plot widens", 2560, 1080, 2400, 1031, true},
        {"a narrower screen", 1366, 768, 1200, 719, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Environment::Get().Reset();
        WriteTallRecording(Dir() / "tall.raz");
        Start();
        AddGraph(Dir() / "tall.raz");
        const canvas::Bitmap before = win().Client();
        env().metrics[platform::Metric::ScreenWidth] = c.screenWidth;
        env().metrics[platform::Metric::FullScreenHeight] = c.fullScreenHeight;
        const int paints = win().PaintCount();
        win().SettingChange();
        EXPECT_GT(win().PaintCount(), paints);
        EXPECT_EQ(view().Geometry().plotWidth, c.plotWidth);
        EXPECT_EQ(view().Geometry().maxPlotHeight, c.maxPlotHeight);
        EXPECT_EQ(view().Geometry().canvasWidth, c.plotWidth + kCanvasMarginWidth);
        EXPECT_LE(map().value.plotHeight, view().Geometry().maxPlotHeight);
        EXPECT_EQ(!(win().Client() == before), c.rendersAgain);
        // The whole plot, also where the screen grew: the canvas holds the
        // tallest and widest one the screen allows.
        EXPECT_TRUE(ShowsPicture());
        EXPECT_EQ(win().Frame().x, (c.screenWidth - view().Geometry().canvasWidth) / 2);
        EXPECT_LE(win().Frame().height, c.fullScreenHeight);
        session_.reset();
        dlg_.reset();
    }
}

TEST_F(ViewerTest, SettingChangeWithNoGraphKeepsTheEmptyState)
{
    Start();
    env().metrics[platform::Metric::ScreenWidth] = 1366;
    win().SettingChange();
    EXPECT_EQ(GraphCount(), 0);
    EXPECT_EQ(view().Geometry().canvasWidth, 1314);
    EXPECT_EQ(win().Frame(), (platform::headless::WindowRect{26, 0, 1314, 69}));
    EXPECT_TRUE(win().Client() == EmptyPicture(1314, 1314));
}

TEST_F(ViewerTest, AddsThreeSamples)
{
    Start();
    int count = 0;
    for (const std::string& name : kThreeSamples) {
        AddGraph(SamplesDir() / name);
        ++count;
        ASSERT_EQ(GraphCount(), count);
        EXPECT_EQ(view().Graphs()[count - 1].name, fs::path(name).u16string());
        EXPECT_TRUE(ShowsPicture());
        EXPECT_EQ(win().Frame().height, view().CanvasHeight() + 19);
        EXPECT_EQ(win().Frame().y, 0);
    }
    EXPECT_GT(view().CanvasHeight(), 50);
    EXPECT_EQ(view().CanvasHeight(), map().value.plotHeight + kCanvasMarginHeight);
    EXPECT_TRUE(env().messageBoxes.empty());
    // The wait cursor came on for each load and is off again.
    EXPECT_EQ(env().waitCursorBegins, 3);
    EXPECT_EQ(env().waitCursorDepth, 0);
    // Each dialog offered exactly the two recording filters, the first one selected.
    ASSERT_EQ(env().fileDialogFilters.size(), 3u);
    const auto& filters = env().fileDialogFilters[0];
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, u"Файлы сохранённых разрядов *.raz");
    EXPECT_EQ(filters[0].pattern, u"*.raz");
    EXPECT_EQ(filters[1].description, u"Файлы сохранённых зарядов *.zar");
    EXPECT_EQ(filters[1].pattern, u"*.zar");
    // Legend rows in slot colours: blue, red, green.
    EXPECT_EQ(win().Client().PixelAt(LegendLine(dlg(), 0).x, LegendLine(dlg(), 0).y), kSlotColors[0]);
    EXPECT_EQ(win().Client().PixelAt(LegendLine(dlg(), 1).x, LegendLine(dlg(), 1).y), kSlotColors[1]);
    EXPECT_EQ(win().Client().PixelAt(LegendLine(dlg(), 2).x, LegendLine(dlg(), 2).y), kSlotColors[2]);
}

TEST_F(ViewerTest, TheCanvasMatchesARenderOfTheSameStore)
{
    Start();
    for (const std::string& name : kThreeSamples)
        AddGraph(SamplesDir() / name);
    canvas::Bitmap expected(view().Geometry().canvasWidth, view().Geometry().maxPlotHeight + kCanvasMarginHeight);
    const PlotMapping out = lumvex::RenderPlot(expected, view().Graphs(), kThousandths,
                                               {view().Geometry().plotWidth, view().Geometry().canvasWidth, view().Geometry().maxPlotHeight}, 2);
    EXPECT_EQ(out.value.plotHeight, map().value.plotHeight);
    EXPECT_EQ(out.time.secondsPerPixel, map().time.secondsPerPixel);
    EXPECT_EQ(out.unit, map().unit);
    EXPECT_EQ(map().time.unitLabel, out.time.unitLabel);
    for (int y = 0; y < view().CanvasHeight(); ++y)
        for (int x = 0; x < view().Geometry().canvasWidth; ++x)
            ASSERT_EQ(win().Client().PixelAt(x, y), expected.PixelAt(x, y)) << x << "," << y;
}

TEST_F(ViewerTest, DeletingNumberOneMovesColoursAndRowsDown)
{
    Start();
    for (const std::string& name : kThreeSamples)
        AddGraph(SamplesDir() / name);
    const std::u16string second = view().Graphs()[1].name;
    const std::u16string third = view().Graphs()[2].name;
    win().Command(ID_DELETE_GRAPH_1);
    ASSERT_EQ(GraphCount(), 2);
    EXPECT_EQ(view().Graphs()[0].name, second);
    EXPECT_EQ(view().Graphs()[1].name, third);
    EXPECT_TRUE(ShowsPicture());
    // The former red graph is blue in row 1 now, the former green one red in row 2.
    const auto& c = win().Client();
    EXPECT_EQ(c.PixelAt(LegendLine(dlg(), 0).x, LegendLine(dlg(), 0).y), kSlotColors[0]);
    EXPECT_EQ(c.PixelAt(LegendLine(dlg(), 1).x, LegendLine(dlg(), 1).y), kSlotColors[1]);
    EXPECT_NE(c.PixelAt(LegendLine(dlg(), 2).x, LegendLine(dlg(), 2).y), kSlotColors[2]);
}

TEST_F(ViewerTest, DeleteCommandsFollowTheStore)
{
    Start();
    AddGraph(SamplesDir() / kThreeSamples[0]);
    AddGraph(SamplesDir() / kThreeSamples[1]);
    const int paints = win().PaintCount();
    // "№4" and "№5" with two graphs: nothing at all, not even a repaint.
    win().Command(ID_DELETE_GRAPH_4);
    win().Command(ID_DELETE_GRAPH_5);
    EXPECT_EQ(win().PaintCount(), paints);
    EXPECT_EQ(GraphCount(), 2);
    // "№2": re-rendered with the first graph alone.
    win().Command(ID_DELETE_GRAPH_2);
    EXPECT_EQ(GraphCount(), 1);
    EXPECT_TRUE(ShowsPicture());
    // "№1" of one: the empty view, the window back to the empty height.
    win().Command(ID_DELETE_GRAPH_1);
    EXPECT_EQ(GraphCount(), 0);
    EXPECT_EQ(view().CanvasHeight(), 50);
    EXPECT_EQ(win().Frame().height, 69);
    EXPECT_TRUE(win().Client() == EmptyPicture(1914, 1914));
}

TEST_F(ViewerTest, DeleteAllReturnsToTheEmptyState)
{
    Start();
    for (const std::string& name : kThreeSamples)
        AddGraph(SamplesDir() / name);
    win().Command(ID_DELETE_ALL);
    EXPECT_EQ(GraphCount(), 0);
    EXPECT_EQ(view().CanvasHeight(), 50);
    EXPECT_EQ(win().Frame(), (platform::headless::WindowRect{3, 0, 1914, 69}));
    EXPECT_TRUE(win().Client() == EmptyPicture(1914, 1914));
    // Again on an empty store: one more repaint, the same picture.
    const int paints = win().PaintCount();
    win().Command(ID_DELETE_ALL);
    EXPECT_GT(win().PaintCount(), paints);
    EXPECT_TRUE(win().Client() == EmptyPicture(1914, 1914));
    // The next graph goes into slot 1.
    AddGraph(SamplesDir() / kThreeSamples[2]);
    EXPECT_EQ(GraphCount(), 1);
    EXPECT_EQ(view().Graphs()[0].name, u"nimh-cell.raz");
}

TEST_F(ViewerTest, SixthGraphIsRefused)
{
    Start();
    const std::vector<std::string> five = {"li-ion-discharge.raz", "lead-acid-12v.raz", "nimh-cell.raz",
                                           "li-ion-charge.zar", "pack-48v.zar"};
    for (const std::string& name : five)
        AddGraph(SamplesDir() / name);
    ASSERT_EQ(GraphCount(), 5);
    ASSERT_TRUE(env().messageBoxes.empty());
    const canvas::Bitmap before = win().Client();
    AddGraph(SamplesDir() / five[0]);
    ASSERT_EQ(env().messageBoxes.size(), 1u);
    EXPECT_EQ(env().messageBoxes[0].text, u"Уже загружено 5 графиков.\nДальнейшая загрузка невозможна.");
    EXPECT_EQ(env().messageBoxes[0].caption, u"Внимание!");
    EXPECT_EQ(GraphCount(), 5);
    // No dialog opened: its answer is still waiting.
    EXPECT_EQ(env().fileDialogFilters.size(), 5u);
    EXPECT_EQ(env().fileAnswers.size(), 1u);
    EXPECT_TRUE(win().Client() == before);
}

TEST_F(ViewerTest, CancelledDialogChangesNothing)
{
    Start();
    AddGraph(SamplesDir() / kThreeSamples[0]);
    const canvas::Bitmap before = win().Client();
    const int paints = win().PaintCount();
    AddGraph(std::nullopt);
    EXPECT_EQ(env().fileDialogFilters.size(), 2u);
    EXPECT_TRUE(env().messageBoxes.empty());
    EXPECT_EQ(GraphCount(), 1);
    EXPECT_EQ(win().PaintCount(), paints);
    EXPECT_EQ(env().waitCursorBegins, 1);
    EXPECT_TRUE(win().Client() == before);
}

TEST_F(ViewerTest, FailedLoadsShowTheirMessageAndChangeNothing)
{
    // A thousandths graph on show; each failure must leave it, its unit and the picture alone.
    const fs::path unknown = Dir() / "notes.raz";
    WriteRecording(unknown, u"Просто текст без данных\r\n1\t2\t\r\n");
    const fs::path folder = Dir() / "folder.raz";
    fs::create_directories(folder);
    // A named pipe nobody writes to: opening it for reading would wait forever.
    const fs::path fifo = Dir() / "pipe.raz";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        fs::path path;
        std::u16string text;
        std::u16string caption;
        bool waitCursor;
    };
    const auto unknownMsg = res::MessageFor(LoadStatus::UnknownLayout);
    ASSERT_TRUE(unknownMsg.has_value());
    const std::vector<Case> cases = {
        {"missing file", Dir() / "no-such-file.raz", u"Не удалось открыть файл.", u"Ошибка!", false},
        {"folder", folder, u"Не удалось открыть файл.", u"Ошибка!", false},
        {"named pipe", fifo, u"Не удалось открыть файл.", u"Ошибка!", false},
        {"device", "/dev/zero", u"Не удалось открыть файл.", u"Ошибка!", false},
        {"unknown layout", unknown, std::u16string(unknownMsg->text), std::u16string(unknownMsg->caption), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Environment::Get().Reset();
        Start();
        AddGraph(SamplesDir() / "li-ion-discharge.raz");
        const canvas::Bitmap before = win().Client();
        const int32_t resolution = map().unit;
        const int begins = env().waitCursorBegins;
        AddGraph(c.path);
        ASSERT_EQ(env().messageBoxes.size(), 1u);
        EXPECT_EQ(env().messageBoxes[0].text, c.text);
        EXPECT_EQ(env().messageBoxes[0].caption, c.caption);
        EXPECT_FALSE(env().messageBoxes[0].text.empty());
        EXPECT_FALSE(env().messageBoxes[0].underWaitCursor);
        EXPECT_EQ(GraphCount(), 1);
        EXPECT_EQ(map().unit, resolution);
        EXPECT_EQ(view().Graphs()[0].name, u"li-ion-discharge.raz");
        EXPECT_TRUE(win().Client() == before);
        EXPECT_EQ(env().waitCursorBegins - begins, c.waitCursor ? 1 : 0);
        EXPECT_EQ(env().waitCursorDepth, 0);
        session_.reset();
        dlg_.reset();
    }
}

TEST_F(ViewerTest, ACutRecordingIsShownAndSaysSo)
{
    // More points than a slot holds: the first 30000 are on show, and a box says the rest was left out.
    std::vector<std::pair<int, std::string>> points;
    for (int i = 0; i < kMaxPoints + 2; ++i)
        points.push_back({i, std::to_string(10 + i % 2) + "," + std::to_string(100 + i / 1000)});
    WriteRecording(Dir() / "long.raz", KeyedText(points));
    const auto message = res::MessageFor(LoadStatus::Truncated);
    ASSERT_TRUE(message.has_value());
    Start();
    AddGraph(Dir() / "long.raz");
    ASSERT_EQ(GraphCount(), 1);
    EXPECT_EQ(view().Graphs()[0].PointCount(), kMaxPoints);
    EXPECT_TRUE(ShowsPicture());
    ASSERT_EQ(env().messageBoxes.size(), 1u);
    EXPECT_EQ(env().messageBoxes[0].text, message->text);
    EXPECT_EQ(env().messageBoxes[0].caption, message->caption);
    // The box comes after the wait cursor is gone.
    EXPECT_FALSE(env().messageBoxes[0].underWaitCursor);
    EXPECT_EQ(env().waitCursorDepth, 0);
}

// A file that holds more than was read, or other than is shown: the graph is
// on show, then a box says what was left out or changed, after the wait cursor.
TEST_F(ViewerTest, AGraphReadInPartIsShownAndSaysSo)
{
    const fs::path longLine = Dir() / "long-line.raz";
    WriteRecording(longLine, u"U_0=4,1\r\nU_60=4,0\r\nU_120=" + std::u16string(kMaxLineUnits, u'9') + u"\r\n");
    // 80,5 V where the first value chose thousandths: drawn at 65.535 V.
    const fs::path tooHigh = Dir() / "too-high.raz";
    WriteRecording(tooHigh, u"U_0=4,1\r\nU_60=80,5\r\n");
    const fs::path twoBlocks = Dir() / "two-blocks.zar";
    WriteRecording(twoBlocks, u"Секунды\tВ\t\r\n0\t4,1\t\r\n60\t4,0\t\r\n\r\n0\t4,2\t\r\n60\t4,1\t\r\n");
    // Two points, then NULs up to 16 GiB: a sparse file, no disk.
    const fs::path sparse = Dir() / "sparse.raz";
    WriteRecording(sparse, u"U_0=4,1\r\nU_60=4,0\r\n");
    std::error_code ec;
    fs::resize_file(sparse, uint64_t{16} << 30, ec);
    ASSERT_FALSE(ec) << ec.message();
    const struct {
        const char* what;
        fs::path path;
        LoadStatus status;
    } cases[] = {
        {"overlong line", longLine, LoadStatus::LineTooLong},
        {"points after an empty line", twoBlocks, LoadStatus::DataLeftUnread},
        {"16 GiB sparse file", sparse, LoadStatus::LineTooLong},
        {"a voltage beyond the unit's range", tooHigh, LoadStatus::ValuesClamped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Environment::Get().Reset();
        Start();
        AddGraph(c.path);
        ASSERT_EQ(GraphCount(), 1);
        EXPECT_EQ(view().Graphs()[0].PointCount(), 2);
        EXPECT_TRUE(ShowsPicture());
        const auto message = res::MessageFor(c.status);
        ASSERT_TRUE(message.has_value());
        ASSERT_EQ(env().messageBoxes.size(), 1u);
        EXPECT_EQ(env().messageBoxes[0].text, message->text);
        EXPECT_EQ(env().messageBoxes[0].caption, u"Внимание!");
        EXPECT_FALSE(env().messageBoxes[0].underWaitCursor);
        EXPECT_TRUE(env().progressWindows.empty());
        session_.reset();
        dlg_.reset();
    }
}

// n keyed lines of alternating values: about 34 bytes a line, every line a point.
void WriteManyPoints(const fs::path& path, int n)
{
    std::vector<std::pair<int, std::string>> points;
    for (int i = 0; i < n; ++i)
        points.push_back({i, i % 2 ? "4,10000" : "4,20000"});
    WriteRecording(path, KeyedText(points));
}

// The progress window is for loads that take long: it shows when a load has
// run for half a second, not before, and a load that shows it still completes.
TEST_F(ViewerTest, OnlyALongLoadShowsItsProgress)
{
    WriteManyPoints(Dir() / "big.raz", 25000);   // a report for each 64 KiB read: a dozen
    WriteManyPoints(Dir() / "small.raz", 100);   // one report
    const struct {
        const char* what;
        const char* file;
        int msPerReport;
        bool shown;
    } cases[] = {
        {"a big file read fast", "big.raz", 0, false},
        {"a small file read slowly", "small.raz", 400, false},
        {"a big file read slowly", "big.raz", 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Environment::Get().Reset();
        env().progressStep = std::chrono::milliseconds(c.msPerReport);
        Start();
        AddGraph(Dir() / c.file);
        EXPECT_EQ(GraphCount(), 1);
        EXPECT_TRUE(env().messageBoxes.empty());
        EXPECT_TRUE(ShowsPicture());
        ASSERT_EQ(env().progressWindows.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            const auto& p = env().progressWindows[0];
            EXPECT_EQ(p.caption, u"Загрузка графика");
            EXPECT_EQ(p.text, u"Чтение файла «big.raz»");
            EXPECT_EQ(p.cancel, u"Отмена");
            EXPECT_TRUE(p.underWaitCursor);
            EXPECT_FALSE(p.cancelled);
            EXPECT_GE(p.updates, 2);
            EXPECT_EQ(p.total, fs::file_size(Dir() / c.file));
            EXPECT_GT(p.done, p.total / 2);
        }
        session_.reset();
        dlg_.reset();
    }
}

// Cancelling a long load: meanwhile the window repaints and refuses every
// other command; afterwards it is as before, says nothing and works on.
TEST_F(ViewerTest, ACancelledLoadChangesNothing)
{
    WriteManyPoints(Dir() / "big.raz", 25000);
    Start();
    AddGraph(SamplesDir() / kThreeSamples[0]);
    AddGraph(SamplesDir() / kThreeSamples[1]);
    const canvas::Bitmap before = win().Client();
    const int32_t resolution = map().unit;

    env().progressStep = std::chrono::milliseconds(100);
    env().cancelProgressAt = 3;
    env().duringProgress = [](Window& w) {
        w.Command(ID_DELETE_ALL);  // refused: the progress window is modal
        w.Press(300, 100);
        w.Invalidate(true);  // as when the window is uncovered: it must repaint
    };
    AddGraph(Dir() / "big.raz");

    ASSERT_EQ(env().progressWindows.size(), 1u);
    const auto& p = env().progressWindows[0];
    EXPECT_TRUE(p.cancelled);
    EXPECT_EQ(p.updates, 3);
    EXPECT_EQ(p.refusedInput, 6);
    EXPECT_EQ(p.ownerPaints, 3);
    EXPECT_LT(p.done, p.total);
    EXPECT_TRUE(env().messageBoxes.empty());
    EXPECT_EQ(env().waitCursorDepth, 0);
    EXPECT_EQ(GraphCount(), 2);
    EXPECT_EQ(map().unit, resolution);
    EXPECT_EQ(view().ReadoutShown(), false);
    EXPECT_TRUE(win().Client() == before);

    // The window goes on as before: the same file now loads whole.
    env().cancelProgressAt = 0;
    env().duringProgress = nullptr;
    AddGraph(Dir() / "big.raz");
    EXPECT_EQ(GraphCount(), 3);
    EXPECT_EQ(view().Graphs()[2].PointCount(), 25000);
    win().Command(ID_DELETE_ALL);
    EXPECT_EQ(GraphCount(), 0);
}

TEST_F(ViewerTest, LegendNameIsTheBareFileName)
{
    const fs::path sub = Dir() / "deep" / "er";
    fs::create_directories(sub);
    WriteRecording(sub / "run1.raz", KeyedText({{0, "12,6"}, {600, "12,1"}, {1200, "11,8"}}));
    Start();
    // The dialog hands back the full path only; the name is derived from it.
    env().fileAnswers.push_back(platform::FileChoice{sub / "run1.raz", u""});
    win().Command(ID_ADD_GRAPH);
    ASSERT_EQ(GraphCount(), 1);
    EXPECT_EQ(view().Graphs()[0].name, u"run1.raz");
    // A name that is not UTF-8 (Windows-1251 "й") is named all the same.
    WriteRecording(sub / "\xE9.raz", KeyedText({{0, "12,6"}}));
    env().fileAnswers.push_back(platform::FileChoice{sub / "\xE9.raz", u""});
    win().Command(ID_ADD_GRAPH);
    ASSERT_EQ(GraphCount(), 2);
    EXPECT_EQ(view().Graphs()[1].name, u"\uFFFD.raz");
}

TEST_F(ViewerTest, LineWidthWithoutGraphsKeepsTheEmptyState)
{
    Start();
    win().Command(ID_LINE_WIDTH_1);
    EXPECT_EQ(view().LineWidth(), 1);
    EXPECT_EQ(view().CanvasHeight(), 50);
    EXPECT_EQ(win().Frame().height, 69);
    EXPECT_TRUE(win().Client() == EmptyPicture(1914, 1914));
    // The next graph is drawn one pixel wide.
    AddGraph(SamplesDir() / "nimh-cell.raz");
    canvas::Bitmap expected(view().Geometry().canvasWidth, view().Geometry().maxPlotHeight + kCanvasMarginHeight);
    lumvex::RenderPlot(expected, view().Graphs(), kThousandths,
                       {view().Geometry().plotWidth, view().Geometry().canvasWidth, view().Geometry().maxPlotHeight}, 1);
    for (int y = 0; y < view().CanvasHeight(); ++y)
        for (int x = 0; x < view().Geometry().canvasWidth; ++x)
            ASSERT_EQ(win().Client().PixelAt(x, y), expected.PixelAt(x, y)) << x << "," << y;
    // "3 пикселя" redraws the same scales with thicker curves.
    const int32_t height = view().CanvasHeight();
    win().Command(ID_LINE_WIDTH_3);
    EXPECT_EQ(view().LineWidth(), 3);
    EXPECT_EQ(view().CanvasHeight(), height);
    EXPECT_FALSE(win().Client() == expected);
}

// ---------------------------------------------------------------------------
// Readout

// Two recordings whose scales are worked out by hand on the 1800-pixel plot:
// a cell from 4.2 V down to 3.0 V over two hours (50 mV a division, the top
// division 85, 4 s a pixel) and a 48 V pack in hundredths over an hour (0.10 V
// a division, the top division 526, 2 s a pixel).
const std::vector<std::pair<int, std::string>> kCell = {{0, "4,2"}, {3600, "3,712"}, {7200, "3,0"}};
const std::vector<std::pair<int, std::string>> kPack = {{0, "52,5"}, {3600, "48,0"}};

struct ReadoutCase {
    const char* file;  // cell.raz or pack.zar
    int pressX, pressY;
    const char16_t* time;
    const char16_t* volts;
    bool below = false;  // too near the top for the lines above the point
};

const ReadoutCase kReadoutCases[] = {
    {"cell.raz", 250, 110, u"0ч 13м 20с", u"4.000 В"},
    {"cell.raz", 337, 123, u"0ч 19м 8с", u"3.968 В"},      // 282.5 truncated to 282
    {"cell.raz", 337, 3, u"0ч 19м 8с", u"4.267 В", true},  // -17.5 truncated to -17
    {"cell.raz", 40, 110, u"0ч 0м -40с", u"4.000 В"},       // left of the plot
    {"pack.zar", 250, 110, u"0ч 6м 40с", u"52.10 В"},      // hundredths
    {"pack.zar", 250, 40, u"0ч 6м 40с", u"52.45 В"},
};

TEST_F(ViewerTest, ReadoutTextsAndPlaces)
{
    WriteRecording(Dir() / "cell.raz", KeyedText(kCell));
    WriteRecording(Dir() / "pack.zar", KeyedText(kPack));
    std::string shown;
    canvas::Bitmap plain(1, 1);
    for (const ReadoutCase& c : kReadoutCases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.pressX) + "," + std::to_string(c.pressY));
        if (shown != c.file) {
            session_.reset();
            dlg_.reset();
            Start();
            AddGraph(Dir() / c.file);
            shown = c.file;
            plain = win().Client();
            const bool cell = shown == "cell.raz";
            ASSERT_EQ(map().time.secondsPerPixel, cell ? 4 : 2);
            ASSERT_EQ(map().value.valueStep, cell ? 50 : 10);
            ASSERT_EQ(map().value.maxDivision, cell ? 85 : 526);
            ASSERT_EQ(map().unit, cell ? kThousandths : kHundredths);
        }
        win().Press(c.pressX, c.pressY);
        EXPECT_EQ((view().ReadoutPoint().x - kPlotLeft), c.pressX - 50);
        EXPECT_EQ((view().ReadoutPoint().y - kPlotTop), c.pressY - 10);
        EXPECT_EQ(view().ReadoutShown(), true);
        const Readout readout = map().ReadoutAt({c.pressX, c.pressY});
        EXPECT_EQ(readout.time, c.time);
        EXPECT_EQ(readout.volts, c.volts);
        // The picture: the canvas, then both lines on white boxes, 4 pixels right
        // of the press point, tops 23 and 10 pixels above it (10 and 23 below
        // it near the top).
        const int top = c.below ? c.pressY + 10 : c.pressY - 23;
        const canvas::Bitmap expected =
            WithReadout(plain, {c.pressX + 4, top}, c.time, {c.pressX + 4, top + 13}, c.volts);
        EXPECT_TRUE(win().Client() == expected);
        win().Release(c.pressX, c.pressY);
        EXPECT_EQ(view().ReadoutShown(), false);
        EXPECT_TRUE(win().Client() == plain);
    }
}

TEST_F(ViewerTest, ReadoutBoxesStartBesideThePressPoint)
{
    // Press at client (250, 110): time line at (254, 87), voltage line at (254, 100).
    Start();
    AddGraph(WriteRecording(Dir() / "cell.raz", KeyedText(kCell)));
    const canvas::Bitmap plain = win().Client();
    win().Press(250, 110);
    const auto font = WindowFont();
    const canvas::Size timeBox = font->Extent(u"0ч 13м 20с");
    const canvas::Size voltBox = font->Extent(u"4.000 В");
    const auto& c = win().Client();
    // The white boxes start exactly there.
    EXPECT_EQ(c.PixelAt(254, 87), canvas::kWhite);
    EXPECT_EQ(c.PixelAt(254, 100), canvas::kWhite);
    EXPECT_EQ(c.PixelAt(254 + voltBox.cx - 1, 100 + voltBox.cy - 1), canvas::kWhite);
    // Something was drawn in both boxes, nothing left of them.
    auto inked = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (c.PixelAt(x, y) != plain.PixelAt(x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(254, 87, timeBox.cx, 13));
    EXPECT_TRUE(inked(254, 100, voltBox.cx, voltBox.cy));
    EXPECT_FALSE(inked(0, 0, 254, c.Height()));
}

// The empty window's text is drawn without boxes. A flat recording gives a
// plot of one division, whose client area is exactly as tall as the empty
// window's, so the window's pixels are not made anew: the readout drawn on
// them must still get its white boxes.
TEST_F(ViewerTest, ReadoutKeepsItsBoxesOnAPlotAsTallAsTheEmptyWindow)
{
    WriteRecording(Dir() / "flat.raz", KeyedText({{0, "3,7"}, {3600, "3,7"}}));
    Start();
    const canvas::Size empty{win().Client().Width(), win().Client().Height()};
    AddGraph(Dir() / "flat.raz");
    ASSERT_EQ(map().value.plotHeight, 20);
    ASSERT_EQ(canvas::Size(win().Client().Width(), win().Client().Height()), empty);
    const canvas::Bitmap plain = win().Client();
    // Held on the plot: the time line's box covers the top grid line.
    win().Press(400, 25);
    const auto [time, volts] = map().ReadoutAt({400, 25});
    const canvas::Bitmap boxed = WithReadout(plain, {404, 2}, time, {404, 15}, volts);
    ASSERT_FALSE(boxed == WithReadout(plain, {404, 2}, time, {404, 15}, volts, canvas::BkMode::Transparent))
        << "the boxes cover a grid line";
    EXPECT_TRUE(win().Client() == boxed);
}

TEST_F(ViewerTest, ReadoutGoesToTheOtherSideOfThePointWhereItWouldBeCut)
{
    Start();
    AddGraph(SamplesDir() / "li-ion-discharge.raz");
    const canvas::Bitmap plain = win().Client();
    const int width = win().Client().Width();
    const int height = win().Client().Height();
    ASSERT_EQ(width, 1914);
    const auto font = WindowFont();
    auto widest = [&](const Readout& r) { return std::max(font->Extent(r.time).cx, font->Extent(r.volts).cx); };
    // The last column whose readout still fits right of the point.
    int rightmostFit = width - 1;
    while (rightmostFit + 4 + widest(map().ReadoutAt({rightmostFit, 200})) > width)
        --rightmostFit;
    struct Case {
        const char* what;
        int x, y;
        bool left, below;
    };
    const Case cases[] = {
        {"fits: as always", 400, 200, false, false},
        {"just fits at the right edge", rightmostFit, 200, false, false},
        {"a pixel further would be cut: left of the point", rightmostFit + 1, 200, true, false},
        {"held on the last column", width - 1, 200, true, false},
        {"just fits under the menu bar", 400, 23, false, false},
        {"a pixel higher would be cut: below the point", 400, 22, false, true},
        {"held on the top grid line", 400, 10, false, true},
        {"top right corner: left and below", width - 1, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win().Press(c.x, c.y);
        const Readout readout = map().ReadoutAt({c.x, c.y});
        const std::u16string& time = readout.time;
        const std::u16string& volts = readout.volts;
        const int top = c.below ? c.y + 10 : c.y - 23;
        const int timeLeft = c.left ? c.x - 4 - font->Extent(time).cx : c.x + 4;
        const int voltsLeft = c.left ? c.x - 4 - font->Extent(volts).cx : c.x + 4;
        EXPECT_TRUE(win().Client() == WithReadout(plain, {timeLeft, top}, time, {voltsLeft, top + 13}, volts));
        // Both boxes whole inside the client area.
        EXPECT_GE(std::min(timeLeft, voltsLeft), 0);
        EXPECT_LE(std::max(timeLeft + font->Extent(time).cx, voltsLeft + font->Extent(volts).cx), width);
        EXPECT_GE(top, 0);
        EXPECT_LE(top + 13 + 16, height);
        win().Release(c.x, c.y);
        EXPECT_TRUE(win().Client() == plain);
    }
}

TEST_F(ViewerTest, EmptyStatePaintsWithoutEraseKeepTheFirstPicture)
{
    // Presses, releases and uncovered paints do not erase: the text must not
    // darken by being drawn over itself.
    Start();
    const canvas::Bitmap first = win().Client();
    ASSERT_TRUE(first == EmptyPicture(1914, 1914));
    for (int i = 0; i < 5; ++i) {
        win().Press(960, 26);
        win().Release(960, 26);
        win().Invalidate(false);
        win().PumpPaints();
    }
    EXPECT_TRUE(win().Client() == first);
}

TEST_F(ViewerTest, PressInTheEmptyStateDrawsNoReadout)
{
    Start();
    win().Press(300, 30);
    EXPECT_EQ(view().ReadoutShown(), true);
    EXPECT_EQ((view().ReadoutPoint().x - kPlotLeft), 250);
    // The text is drawn again over itself; no white box appears anywhere.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 1914; ++x)
            ASSERT_NE(win().Client().PixelAt(x, y), canvas::kWhite) << x << "," << y;
    win().Release(300, 30);
    EXPECT_EQ(view().ReadoutShown(), false);
}

TEST_F(ViewerTest, ReleaseOutsideTheWindowKeepsTheReadout)
{
    Start();
    AddGraph(SamplesDir() / "li-ion-discharge.raz");
    win().Press(400, 200);
    // The release happens outside: the window never hears of it. Loads and
    // deletions repaint with the readout still on, at the old press point.
    AddGraph(SamplesDir() / "nimh-cell.raz");
    EXPECT_EQ(view().ReadoutShown(), true);
    win().Command(ID_DELETE_GRAPH_2);
    EXPECT_EQ(view().ReadoutShown(), true);
    EXPECT_EQ((view().ReadoutPoint().x - kPlotLeft), 350);
    EXPECT_FALSE(ShowsPicture());  // the readout covers part of it
    EXPECT_EQ(win().Client().PixelAt(404, 177), canvas::kWhite);
    // A release inside ends it.
    win().Release(10, 10);
    EXPECT_EQ(view().ReadoutShown(), false);
    EXPECT_TRUE(ShowsPicture());
}

TEST_F(ViewerTest, ReadoutIgnoresTheProcessLocale)
{
    lumvex::testing::CommaLocaleScope comma;
    if (!comma.why().empty())
        GTEST_SKIP() << comma.why();
    // A decimal comma in any of them would show in the picture.
    const std::tuple<const char*, std::vector<std::pair<int, std::string>>, std::u16string_view> cases[] = {
        {"cell.raz", kCell, u"4.000 В"},
        {"pack.zar", kPack, u"52.10 В"},
    };
    for (const auto& [file, points, volts] : cases) {
        SCOPED_TRACE(file);
        session_.reset();
        dlg_.reset();
        Start();
        AddGraph(WriteRecording(Dir() / file, KeyedText(points)));
        const canvas::Bitmap plain = win().Client();
        win().Press(250, 110);
        const Readout readout = map().ReadoutAt({250, 110});
        EXPECT_EQ(readout.volts, volts);
        EXPECT_TRUE(win().Client() == WithReadout(plain, {254, 87}, readout.time, {254, 100}, volts));
    }
}

TEST_F(ViewerTest, PaintPutsTheWindowBackAtTopCentre)
{
    Start();
    // As if the user dragged it away: the next paint moves it back.
    win().MoveWindow(500, 300, 1914, 69, false);
    win().Invalidate(false);
    win().PumpPaints();
    EXPECT_EQ(win().Frame(), (platform::headless::WindowRect{3, 0, 1914, 69}));
}

TEST_F(ViewerTest, MinimisedPaintDrawsOnlyTheIcon)
{
    auto icon = std::make_shared<platform::Icon>();
    icon->width = icon->height = 32;
    icon->argb.assign(32 * 32, 0xFF102030u);
    env().icon = icon;
    Start();
    EXPECT_EQ(win().BigIcon(), icon);
    EXPECT_EQ(win().SmallIcon(), icon);
    const size_t moves = win().Moves().size();
    win().SetIconic(true);
    EXPECT_EQ(win().Moves().size(), moves);  // not moved while minimised
    // Centred: ((1914 - 32 + 1) / 2, (50 - 32 + 1) / 2) = (941, 9).
    const auto& c = win().Client();
    EXPECT_EQ(c.PixelAt(941, 9), Rgb(0x10, 0x20, 0x30));
    EXPECT_EQ(c.PixelAt(972, 40), Rgb(0x10, 0x20, 0x30));
    EXPECT_EQ(c.PixelAt(940, 9), kGrey);
    EXPECT_EQ(c.PixelAt(973, 41), kGrey);
    EXPECT_EQ(dlg().HandleQueryDragIcon(), icon);
}

// ---------------------------------------------------------------------------
// Ending and the About box

TEST_F(ViewerTest, AboutBoxOpensCentredAndChangesNothing)
{
    Start();
    AddGraph(SamplesDir() / "nimh-cell.raz");
    const canvas::Bitmap before = win().Client();
    win().Command(ID_APP_ABOUT);
    ASSERT_EQ(env().modalDialogs.size(), 1u);
    const auto& box = env().modalDialogs[0];
    EXPECT_EQ(box.templateId, 100);
    EXPECT_EQ(box.caption, u"О програме");
    EXPECT_TRUE(box.ownerDisabled);
    // 260 x 96 dialog units at base units 6 x 13.
    EXPECT_EQ(box.frame.width, 390);
    EXPECT_EQ(box.frame.height, 156);
    EXPECT_EQ(box.frame.x, win().Frame().x + (win().Frame().width - 390) / 2);
    EXPECT_EQ(box.frame.y, win().Frame().y + (win().Frame().height - 156) / 2);
    ASSERT_EQ(box.controls.size(), 6u);
    EXPECT_EQ(box.controls[2], (platform::PixelRect{158, 119, 75, 26}));  // the OK button
    EXPECT_EQ(GraphCount(), 1);
    EXPECT_EQ(view().LineWidth(), 2);
    EXPECT_TRUE(win().Client() == before);
}

TEST_F(ViewerTest, AboutBoxFromTheEmptyWindowStaysInsideTheWorkArea)
{
    // Centred over the short empty window at the top of the screen, the box
    // would stick out above it, caption and close box out of reach.
    struct Case {
        const char* what;
        int frame, caption, screenWidth, fullScreenHeight;
    };
    const Case cases[] = {
        {"Linux metrics", 0, 0, 1920, 1080},
        {"Windows metrics, 1920 x 1080", 3, 22, 1920, 1017},
        {"Windows metrics, 800 x 600", 3, 22, 800, 538},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Environment::Get().Reset();
        auto& m = env().metrics;
        m[platform::Metric::DialogFrameWidth] = m[platform::Metric::DialogFrameHeight] = c.frame;
        m[platform::Metric::CaptionHeight] = c.caption;
        m[platform::Metric::ScreenWidth] = c.screenWidth;
        m[platform::Metric::FullScreenHeight] = c.fullScreenHeight;
        Start();
        win().Command(ID_APP_ABOUT);
        ASSERT_EQ(env().modalDialogs.size(), 1u);
        const auto box = env().modalDialogs[0].frame;
        const auto owner = win().Frame();
        const platform::PixelRect work = platform::headless::WorkArea();
        EXPECT_EQ(box.y, work.y) << "the top of the work area, not above it";
        EXPECT_GE(box.x, work.x);
        EXPECT_LE(box.x + box.width, work.x + work.cx);
        EXPECT_LE(box.y + box.height, work.y + work.cy);
        // Still centred across its owner.
        EXPECT_EQ(box.x, owner.x + (owner.width - box.width) / 2);
        session_.reset();
        dlg_.reset();
    }
}

TEST_F(ViewerTest, EscapeEnterAndCloseBoxEndTheProgram)
{
    struct Case {
        const char* what;
        void (Window::*act)();
        intptr_t result;
    };
    for (const Case c : {Case{"Escape", &Window::PressEscape, platform::kIdCancel},
                         Case{"Enter", &Window::PressEnter, platform::kIdOk},
                         Case{"close box", &Window::CloseBox, platform::kIdCancel}}) {
        SCOPED_TRACE(c.what);
        Environment::Get().Reset();
        bool sawWindow = false;
        env().script = [&](Window& w) {
            sawWindow = w.Client().Height() == 50;
            (w.*c.act)();
            EXPECT_TRUE(w.Ended());
            EXPECT_EQ(w.Result(), c.result);
        };
        CLumvexApp app;
        EXPECT_FALSE(app.InitInstance());
        EXPECT_TRUE(sawWindow);
        EXPECT_EQ(app.m_pMainWnd, nullptr);
    }
}

}  // namespace
}  // namespace lumvex::testing
