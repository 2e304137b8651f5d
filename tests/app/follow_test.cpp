// Recordings followed while a logger writes them, end to end through the
// headless backend: its clock says when a second has passed, and the window
// looks at its files then.
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "res/messages.h"
#include "tests/app/viewer_fixture.h"

extern char** environ;

namespace lumvex::testing {
namespace {

using std::chrono::milliseconds;
using Point = std::pair<int32_t, uint16_t>;
constexpr milliseconds kSecond{1000};

std::vector<Point> Points(const GraphRecord& g)
{
    std::vector<Point> p;
    for (int i = 0; i <= g.lastIndex; ++i)
        p.emplace_back(g.times[static_cast<size_t>(i)], g.values[static_cast<size_t>(i)]);
    return p;
}

// What a fresh load of the file as it is now gives.
struct Fresh {
    LoadResult result;
    std::vector<Point> points;
    int32_t unit = 0;
};
Fresh LoadNow(const fs::path& path)
{
    auto slot = std::make_unique<GraphRecord>();
    FileSource source(path);
    Fresh f;
    f.result = ReadRecording(source, *slot);
    f.points = Points(*slot);
    f.unit = slot->valueResolution;
    return f;
}

std::u16string KeyedLines(int first, int n, int millivoltsAt0 = 4200)
{
    std::u16string text;
    for (int i = first; i < first + n; ++i) {
        const int mv = millivoltsAt0 - 3 * i - (i % 4 == 0 ? 0 : 1);
        text += Ascii16("U_" + std::to_string(60 * i) + "=" + std::to_string(mv / 1000) + "," +
                        std::to_string(1000 + mv % 1000).substr(1) + "\r\n");
    }
    return text;
}

std::u16string TableLines(int first, int n)
{
    std::u16string text;
    for (int i = first; i < first + n; ++i)
        text += Ascii16(std::to_string(30 * i) + "\t" + std::to_string(13 - (i / 50) % 10) + "," +
                        std::to_string(100 + i % 900) + "\t\r\n");
    return text;
}

void AppendText(const fs::path& path, std::u16string_view text)
{
    const std::vector<uint8_t> bytes = Utf16Le(text);
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool IsPrefix(const std::vector<Point>& part, const std::vector<Point>& whole)
{
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

const res::MessageBoxText kTruncated = *res::MessageFor(LoadStatus::Truncated);

class FollowTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        // A look at a local file is over in microseconds; a loaded test
        // machine must not make a poll give up on it.
        RecordingWatch::GetHooks() = {};
        RecordingWatch::GetHooks().answerWait = std::chrono::seconds(20);
    }
    void TearDown() override
    {
        ViewerTest::TearDown();
        RecordingWatch::GetHooks() = {};
    }

    fs::path Recording(const std::string& name, std::u16string_view text)
    {
        return WriteRecording(Dir() / name, text);
    }
    const GraphRecord& Graph(int n) { return view().Graphs()[static_cast<size_t>(n - 1)]; }
    bool Timed() { return win().Timers().count(1) == 1; }

    // Graph n shows what a fresh load of `path` gives now.
    ::testing::AssertionResult ShowsFreshLoad(int n, const fs::path& path)
    {
        const Fresh f = LoadNow(path);
        if (Points(Graph(n)) != f.points || Graph(n).valueResolution != f.unit)
            return ::testing::AssertionFailure()
                   << Points(Graph(n)).size() << " points on show, a fresh load gives " << f.points.size();
        return ::testing::AssertionSuccess();
    }
};

// ---------------------------------------------------------------------------
// A logger writing two recordings at 10 lines a second, each line in two
// writes cut anywhere, while the window follows both.
TEST_F(FollowTest, TwoRecordingsWrittenAtTenLinesASecondAreFollowedPointForPoint)
{
    struct Writing {
        fs::path file, rest;
        std::u16string start, more;
        pid_t pid = -1;
        std::vector<Point> final;
        std::set<size_t> seen;  // the point counts the window showed
    };
    Writing w[2];
    w[0].start = KeyedLines(0, 20);
    w[0].more = KeyedLines(20, 50);
    w[1].start = u"Время\tСекунды\tВольты\r\n" + TableLines(0, 10);
    w[1].more = TableLines(10, 50);
    for (int i = 0; i < 2; ++i) {
        w[i].file = Recording(i == 0 ? "run.raz" : "run.zar", w[i].start);
        w[i].rest = WriteRecording(Dir() / ("rest" + std::to_string(i)), w[i].more, false);
        w[i].final = LoadNow(WriteRecording(Dir() / ("final" + std::to_string(i)), w[i].start + w[i].more)).points;
    }
    ASSERT_TRUE(app_.ParseCommandLine(std::vector<fs::path>{w[0].file, w[1].file}) == std::nullopt);
    Start();
    ASSERT_EQ(GraphCount(), 2);
    ASSERT_TRUE(Timed());
    for (int i = 0; i < 2; ++i) {
        const std::string file = w[i].file.string(), rest = w[i].rest.string(), seed = std::to_string(7 + i);
        char* args[] = {const_cast<char*>(LUMVEX_RECORDING_WRITER), const_cast<char*>(rest.c_str()),
                        const_cast<char*>(file.c_str()), const_cast<char*>("10"), const_cast<char*>(seed.c_str()),
                        nullptr};
        ASSERT_EQ(posix_spawn(&w[i].pid, LUMVEX_RECORDING_WRITER, nullptr, nullptr, args, environ), 0);
    }
    // A second passes on the window's clock for each quarter of one on the
    // writers': four looks for every ten lines.
    auto writing = [&w] {
        bool any = false;
        for (Writing& x : w) {
            int status = 0;
            if (x.pid > 0 && waitpid(x.pid, &status, WNOHANG) == x.pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                x.pid = -1;
            }
            any = any || x.pid > 0;
        }
        return any;
    };
    while (writing()) {
        std::this_thread::sleep_for(milliseconds(250));
        win().Advance(kSecond);
        for (int i = 0; i < 2; ++i) {
            // Never a line still being written: always the start of the final curve.
            ASSERT_TRUE(IsPrefix(Points(Graph(i + 1)), w[i].final)) << "graph " << i + 1;
            w[i].seen.insert(Points(Graph(i + 1)).size());
        }
        ASSERT_TRUE(ShowsPicture());
    }
    win().Advance(kSecond);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Points(Graph(i + 1)), w[i].final) << "graph " << i + 1;
        EXPECT_TRUE(ShowsFreshLoad(i + 1, w[i].file));
        // It grew while it was written, not only at the end.
        EXPECT_GE(w[i].seen.size(), 4u) << "graph " << i + 1;
    }
    EXPECT_TRUE(ShowsPicture());
    EXPECT_TRUE(env().messageBoxes.empty());
}

// ---------------------------------------------------------------------------
// What happens to the file, and what the window then shows.
TEST_F(FollowTest, WhatHappensToAFollowedFile)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&, const fs::path& dir)> change;
        bool freshLoad;  // the graph is a fresh load of the file afterwards; else it kept its curve
        bool followed;   // and the file is still followed
    };
    const std::vector<Case> cases = {
        {"lines appended", [](const fs::path& p, const fs::path&) { AppendText(p, KeyedLines(40, 10, 3900)); }, true,
         true},
        {"cut short, written anew", [](const fs::path& p, const fs::path&) { WriteRecording(p, KeyedLines(0, 5)); },
         true, true},
        {"replaced by another recording",
         [](const fs::path& p, const fs::path& dir) {
             WriteRecording(dir / "new.raz", u"Секунды\r\n" + TableLines(0, 30));
             fs::rename(dir / "new.raz", p);
         },
         true, true},
        {"deleted", [](const fs::path& p, const fs::path&) { fs::remove(p); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const fs::path file = Recording("run.raz", KeyedLines(0, 40));
        Start();
        AddGraph(file);
        const std::vector<Point> before = Points(Graph(1));
        ASSERT_TRUE(Timed());
        c.change(file, Dir());
        win().Advance(kSecond);
        if (c.freshLoad) {
            EXPECT_TRUE(ShowsFreshLoad(1, file));
            EXPECT_NE(Points(Graph(1)), before);
        } else {
            EXPECT_EQ(Points(Graph(1)), before);
        }
        EXPECT_EQ(Timed(), c.followed);
        EXPECT_TRUE(ShowsPicture());
        EXPECT_TRUE(env().messageBoxes.empty());
    }
}

// Lines that reach below the plot's lowest volt: the scales fit them as after
// a load, and the window grows with its plot.
TEST_F(FollowTest, TheScalesFitWhatCameAndTheWindowGrowsWithThem)
{
    Start();
    const fs::path file = Recording("run.raz", KeyedLines(0, 5));
    AddGraph(file);
    const int height = win().Frame().height;
    const int64_t lowest = map().window.v0;
    AppendText(file, KeyedLines(5, 400, 4000));
    win().Advance(kSecond);
    EXPECT_LT(map().window.v0, lowest);
    EXPECT_GT(win().Frame().height, height);
    EXPECT_FALSE(view().Zoomed());
    EXPECT_TRUE(ShowsFreshLoad(1, file));
    EXPECT_TRUE(ShowsPicture());
}

// Zoomed in, the window stays where the user put it; moved to the end of the
// data, it follows the end. Markers keep their times.
TEST_F(FollowTest, AZoomedViewStaysUnlessItShowsTheEnd)
{
    Start();
    const fs::path file = Recording("run.raz", KeyedLines(0, 300));
    AddGraph(file);
    const canvas::Rect plot = map().Plot();
    const canvas::Point centre{plot.x + plot.cx / 2, plot.y + plot.cy / 2};
    win().MoveTo(centre.x, centre.y);
    win().Key(platform::Key::A);
    const std::optional<int64_t> marker = view().MarkerTime(Marker::A);
    ASSERT_TRUE(marker.has_value());
    win().Wheel(centre.x, centre.y, 6);
    ASSERT_TRUE(view().Zoomed());
    const PlotWindow middle = map().window;
    ASSERT_LT(middle.t1, 60 * 299);
    AppendText(file, KeyedLines(300, 5));
    win().Advance(kSecond);
    EXPECT_TRUE(ShowsFreshLoad(1, file));
    // The time stays; the volts, all on show, take in the new lowest ones.
    EXPECT_EQ(map().window, (PlotWindow{middle.t0, middle.t1, map().Full().v0, map().Full().v1}));
    EXPECT_LT(map().window.v0, middle.v0);
    EXPECT_EQ(view().MarkerTime(Marker::A), marker);

    // Panned right until the end of the data is on show.
    for (int i = 0; i < 100 && map().window.t1 < 60 * 304; ++i)
        win().Key(platform::Key::Right);
    const PlotWindow atEnd = map().window;
    ASSERT_GE(atEnd.t1, 60 * 304);
    ASSERT_LT(atEnd.t1 + 300, map().Full().t1) << "room for the end to move into";
    AppendText(file, KeyedLines(305, 5));
    win().Advance(kSecond);
    EXPECT_TRUE(ShowsFreshLoad(1, file));
    EXPECT_EQ(map().window, (PlotWindow{atEnd.t0 + 300, atEnd.t1 + 300, map().Full().v0, map().Full().v1}));
    EXPECT_EQ(view().MarkerTime(Marker::A), marker);
    EXPECT_TRUE(ShowsPicture());
}

// The 30000th point: the load's message, once, and the file is followed no more.
TEST_F(FollowTest, AFileReachingTheSlotsSizeSaysSoOnceAndIsFollowedNoMore)
{
    Start();
    const fs::path file = Recording("long.zar", u"Секунды\r\n" + TableLines(0, kMaxPoints - 10));
    AddGraph(file);
    ASSERT_TRUE(env().messageBoxes.empty());
    AppendText(file, TableLines(kMaxPoints - 10, 5));
    win().Advance(kSecond);
    EXPECT_TRUE(env().messageBoxes.empty());
    EXPECT_EQ(Graph(1).PointCount(), kMaxPoints - 5);
    AppendText(file, TableLines(kMaxPoints - 5, 20));
    win().Advance(kSecond);
    ASSERT_EQ(env().messageBoxes.size(), 1u);
    EXPECT_EQ(env().messageBoxes[0].text, kTruncated.text);
    EXPECT_EQ(env().messageBoxes[0].caption, kTruncated.caption);
    EXPECT_EQ(Graph(1).PointCount(), kMaxPoints);
    EXPECT_FALSE(Timed());
    AppendText(file, TableLines(kMaxPoints + 15, 20));
    win().Advance(3 * kSecond);
    EXPECT_EQ(env().messageBoxes.size(), 1u);
    EXPECT_TRUE(ShowsFreshLoad(1, file));
    EXPECT_TRUE(ShowsPicture());
}

// The timer runs only while a file is followed.
TEST_F(FollowTest, TheWindowLooksAtItsFilesOnlyWhileItFollowsOne)
{
    Start();
    EXPECT_TRUE(win().Timers().empty());
    const fs::path a = Recording("a.raz", KeyedLines(0, 10));
    const fs::path b = Recording("b.raz", KeyedLines(0, 10));
    // A file read only in part is not followed.
    const fs::path cut = Recording("cut.raz", KeyedLines(0, 5) + u"\r\n" + KeyedLines(5, 5));
    AddGraph(cut);
    ASSERT_EQ(env().messageBoxes.size(), 1u);
    EXPECT_TRUE(win().Timers().empty());
    AddGraph(a);
    AddGraph(b);
    EXPECT_EQ(win().Timers(), (std::map<uint32_t, milliseconds>{{1, kSecond}}));
    win().Command(ID_DELETE_GRAPH_2);  // a
    EXPECT_TRUE(Timed());
    win().Command(ID_DELETE_GRAPH_2);  // b
    EXPECT_TRUE(win().Timers().empty());
    AddGraph(a);
    EXPECT_TRUE(Timed());
    win().Command(ID_DELETE_ALL);
    EXPECT_TRUE(win().Timers().empty());
}

// After a graph is removed the ones above it keep their files.
TEST_F(FollowTest, TheGraphsAboveARemovedOneKeepFollowingTheirFiles)
{
    Start();
    const fs::path a = Recording("a.raz", KeyedLines(0, 10));
    const fs::path b = Recording("b.raz", KeyedLines(0, 10, 3700));
    AddGraph(a);
    AddGraph(b);
    win().Command(ID_DELETE_GRAPH_1);
    ASSERT_EQ(GraphCount(), 1);
    AppendText(a, KeyedLines(10, 5));
    AppendText(b, KeyedLines(10, 5, 3700));
    win().Advance(kSecond);
    EXPECT_EQ(Graph(1).name, u"b.raz");
    EXPECT_TRUE(ShowsFreshLoad(1, b));
}

TEST_F(FollowTest, NoFollowKeepsThePictureOfTheLoad)
{
    const fs::path file = Recording("run.raz", KeyedLines(0, 10));
    ASSERT_TRUE(app_.ParseCommandLine(std::vector<fs::path>{"--no-follow", file}) == std::nullopt);
    EXPECT_FALSE(app_.FollowsRecordings());
    Start();
    ASSERT_EQ(GraphCount(), 1);
    const std::vector<Point> before = Points(Graph(1));
    EXPECT_TRUE(win().Timers().empty());
    AppendText(file, KeyedLines(10, 10));
    win().Advance(5 * kSecond);
    EXPECT_EQ(Points(Graph(1)), before);
    // The option is taken once per start; without it a start follows again.
    ASSERT_TRUE(app_.ParseCommandLine(std::vector<fs::path>{file}) == std::nullopt);
    EXPECT_TRUE(app_.FollowsRecordings());
}

// ---------------------------------------------------------------------------
// While a box, a dialog or a load is up, the window reads nothing; what came
// meanwhile is read at the first tick after it.
TEST_F(FollowTest, NothingIsReadWhileABoxOrALoadIsUp)
{
    struct Case {
        const char* what;
        std::function<void()> act;  // time passes while it is up
    };
    const std::vector<Case> cases = {
        {"the About box", [this] { win().Command(ID_APP_ABOUT); }},
        {"the open-file dialog, cancelled", [this] { AddGraph(std::nullopt); }},
        {"a message box (a file that cannot be opened)",
         [this] { AddGraph(Dir() / "missing.raz"); }},
        {"a long load with its progress window",
         [this] {
             env().progressStep = milliseconds(200);
             AddGraph(Recording("big.zar", u"Секунды\r\n" + TableLines(0, 20000)));
             env().progressStep = milliseconds(0);
             ASSERT_FALSE(env().progressWindows.empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const fs::path file = Recording("run.raz", KeyedLines(0, 10));
        Start();
        AddGraph(file);
        const std::vector<Point> before = Points(Graph(1));
        AppendText(file, KeyedLines(10, 10));
        env().whileModal = [](Window& w) { w.Advance(3 * kSecond); };
        const int ticks = env().timerTicks;
        c.act();
        env().whileModal = nullptr;
        EXPECT_GE(env().timerTicks, ticks + 2) << "no time passed while it was up";
        EXPECT_EQ(Points(Graph(1)), before);
        win().Advance(kSecond);
        EXPECT_TRUE(ShowsFreshLoad(1, file));
    }
}

// A file on a share that went away: its look does not come back, and the
// window goes on without it.
TEST_F(FollowTest, ALookThatDoesNotComeBackHoldsNothingUp)
{
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        std::atomic<int> looks{0}, done{0};
        // Real time, for the looks let through to be over.
        bool Await(int n)
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (done < n && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(milliseconds(1));
            return done >= n;
        }
    };
    auto gate = std::make_shared<Gate>();
    RecordingWatch::GetHooks().answerWait = milliseconds(50);
    RecordingWatch::GetHooks().look = [gate](const fs::path& path, const TailRequest& request) {
        ++gate->looks;
        std::unique_lock lock(gate->mutex);
        gate->opened.wait(lock, [&gate] { return gate->open; });
        lock.unlock();
        TailRead read = ReadTail(path, request);
        ++gate->done;
        return read;
    };
    const fs::path stuck = Recording("stuck.raz", KeyedLines(0, 10));
    const fs::path other = Recording("other.raz", KeyedLines(0, 10, 3800));
    Start();
    AddGraph(stuck);
    AddGraph(other);
    AppendText(stuck, KeyedLines(10, 5));
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i)
        win().Advance(kSecond);
    // One wait of 50 ms for each file's first look; later polls wait for none.
    EXPECT_LT(std::chrono::steady_clock::now() - began, milliseconds(1000));
    EXPECT_EQ(gate->looks, 2);  // one look out at each file, none started over it
    win().Command(ID_LINE_WIDTH_3);
    EXPECT_EQ(view().LineWidth(), 3);
    EXPECT_TRUE(ShowsPicture());
    // The share comes back: what was written is read.
    {
        const std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
    ASSERT_TRUE(gate->Await(2));
    win().Advance(kSecond);
    EXPECT_TRUE(ShowsFreshLoad(1, stuck));

    // A graph removed while its look is out: the look is left to end alone.
    {
        const std::lock_guard lock(gate->mutex);
        gate->open = false;
    }
    AppendText(stuck, KeyedLines(15, 5));
    win().Advance(kSecond);
    const auto removing = std::chrono::steady_clock::now();
    win().Command(ID_DELETE_GRAPH_1);
    EXPECT_LT(std::chrono::steady_clock::now() - removing, milliseconds(500));
    ASSERT_EQ(GraphCount(), 1);
    EXPECT_EQ(Graph(1).name, u"other.raz");
    {
        const std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
}

}  // namespace
}  // namespace lumvex::testing
