// From choosing a recording to the repainted window, through the headless
// backend: open, read, render the plot, paint the client area.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <chrono>
#include <vector>

#include "app/lumvex_app.h"
#include "app/lumvex_dlg.h"
#include "platform/headless/headless.h"
#include "res/resource.h"
#include "tests/common/recordings.h"

namespace {

namespace fs = std::filesystem;
using lumvex::platform::headless::Environment;

// A keyed discharge of `lines` lines, one every 2 s, falling a millivolt every
// 8 lines with a 2 mV ripple, so no two neighbours are equal and every line
// becomes a point.
fs::path LongRecording(int lines, const char* name)
{
    const fs::path path = fs::temp_directory_path() / ("lumvex-app-bench-" + std::to_string(::getpid()) + name);
    std::u16string text;
    for (int i = 0; i < lines; ++i) {
        const int mv = 12800 - i / 8 + 2 * (i % 2);
        const std::string line = "U_" + std::to_string(2 * i) + "=" + std::to_string(mv / 1000) + "," +
                                 std::to_string(1000 + mv % 1000).substr(1) + "\r\n";
        text.append(line.begin(), line.end());
    }
    return lumvex::testing::WriteRecording(path, text);
}

struct Viewer {
    lumvex::CLumvexApp app;
    std::unique_ptr<lumvex::CLumvexDlg> dlg = std::make_unique<lumvex::CLumvexDlg>();
    std::unique_ptr<lumvex::platform::headless::Session> session;
    Viewer()
    {
        Environment::Get().Reset();
        app.m_pMainWnd = dlg.get();
        session = std::make_unique<lumvex::platform::headless::Session>(*dlg);
    }
    void Add(const fs::path& path)
    {
        Environment::Get().fileAnswers.push_back(lumvex::platform::FileChoice{path, path.filename().u16string()});
        session->window().Command(ID_ADD_GRAPH);
    }
};

// The first graph: the window grows from the empty state to the full plot.
void BM_AddLongRecordingToEmptyWindow(benchmark::State& state)
{
    const fs::path file = LongRecording(30000, "-a.raz");
    Viewer v;
    for (auto _ : state) {
        state.PauseTiming();
        v.session->window().Command(ID_DELETE_ALL);
        state.ResumeTiming();
        v.Add(file);
    }
    if (v.dlg->View().Graphs()[0].PointCount() != 30000)
        state.SkipWithError("the recording did not load whole");
    fs::remove(file);
}
BENCHMARK(BM_AddLongRecordingToEmptyWindow)->Unit(benchmark::kMillisecond);

// The fifth graph, so the pass draws 5 x 30000 points.
void BM_AddFifthLongRecording(benchmark::State& state)
{
    const fs::path file = LongRecording(30000, "-b.raz");
    Viewer v;
    for (int i = 0; i < 4; ++i)
        v.Add(file);
    for (auto _ : state) {
        v.Add(file);
        state.PauseTiming();
        v.session->window().Command(ID_DELETE_GRAPH_5);
        state.ResumeTiming();
    }
    if (v.dlg->View().Graphs().size() != 4)
        state.SkipWithError("the fifth graph did not load");
    fs::remove(file);
}
BENCHMARK(BM_AddFifthLongRecording)->Unit(benchmark::kMillisecond);

// A paint alone (a press turns the readout on): the canvas copy and two texts.
void BM_RepaintWithReadout(benchmark::State& state)
{
    const fs::path file = LongRecording(30000, "-c.raz");
    Viewer v;
    v.Add(file);
    for (auto _ : state) {
        v.session->window().Press(400, 200);
        v.session->window().Release(400, 200);
    }
    fs::remove(file);
}
BENCHMARK(BM_RepaintWithReadout)->Unit(benchmark::kMicrosecond);

// One step of the curve cursor with five full recordings: the right button
// held, the pointer moved a pixel or several; the step reads each graph at
// the new time, lays out the box and repaints the old and the new place.
// Steps alternate between two places so each one really moves.
void BM_CurveCursorMove(benchmark::State& state)
{
    const fs::path file = LongRecording(30000, "-d.raz");
    Viewer v;
    for (int i = 0; i < 5; ++i)
        v.Add(file);
    auto& w = v.session->window();
    const int from = 200, to = from + static_cast<int>(state.range(0));
    w.PressRight(from, 300);
    bool there = false;
    for (auto _ : state) {
        there = !there;
        w.DragRight(there ? to : from, 300);
    }
    if (v.dlg->View().Graphs().size() != 5 || !v.dlg->View().Cursor().shown)
        state.SkipWithError("the cursor was not on five graphs");
    w.ReleaseRight(from, 300);
    fs::remove(file);
}
BENCHMARK(BM_CurveCursorMove)->Arg(1)->Arg(200)->Unit(benchmark::kMicrosecond);

// Exploring five full recordings, each step to the repainted window: a
// wheel notch (in and out again, alternately), a tenth of the view panned
// by an arrow key, and marker B moved to another place by its key. Each
// draws the picture anew from the recordings in memory; none reads a file.
enum class Step { WheelNotch, PanStep, MarkerMove };

void BM_Explore(benchmark::State& state)
{
    const fs::path file = LongRecording(30000, "-e.raz");
    Viewer v;
    for (int i = 0; i < 5; ++i)
        v.Add(file);
    fs::remove(file);  // zooming never reads it again
    auto& w = v.session->window();
    const auto step = static_cast<Step>(state.range(0));
    w.Wheel(900, 300, 2);  // a zoomed view, with room to pan both ways
    w.MoveTo(500, 300);
    w.Key(lumvex::platform::Key::A);
    bool there = false;
    for (auto _ : state) {
        there = !there;
        switch (step) {
        case Step::WheelNotch: w.Wheel(900, 300, there ? 1 : -1); break;
        case Step::PanStep: w.Key(there ? lumvex::platform::Key::Right : lumvex::platform::Key::Left); break;
        case Step::MarkerMove:
            w.MoveTo(there ? 1200 : 1300, 300);
            w.Key(lumvex::platform::Key::B);
            break;
        }
    }
    if (v.dlg->View().Graphs().size() != 5 || !v.dlg->View().Zoomed())
        state.SkipWithError("not a zoomed view of five graphs");
}
BENCHMARK(BM_Explore)
    ->ArgName("step")
    ->Arg(static_cast<int>(Step::WheelNotch))
    ->Arg(static_cast<int>(Step::PanStep))
    ->Arg(static_cast<int>(Step::MarkerMove))
    ->Unit(benchmark::kMillisecond);

// A followed recording's logger appends a line: from the window's next look
// at its five followed files (four unchanged, a stat each; one read from
// where it stopped) to the repainted window. Five recordings of 29000 points
// each, so each pass draws about as much as five full ones.
void AppendLine(const fs::path& path, int i)
{
    const int mv = 9000 - i % 500;
    const std::string text = "U_" + std::to_string(100000 + 2 * i) + "=" + std::to_string(mv / 1000) + "," +
                             std::to_string(1000 + mv % 1000).substr(1) + "\r\n";
    std::u16string line(text.begin(), text.end());
    const std::vector<uint8_t> bytes = lumvex::testing::Utf16Le(line);
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void BM_FollowedLineToRepaintedWindow(benchmark::State& state)
{
    std::vector<fs::path> files;
    Viewer v;
    for (int i = 0; i < 5; ++i) {
        files.push_back(LongRecording(29000, ("-f" + std::to_string(i) + ".raz").c_str()));
        v.Add(files.back());
    }
    auto& w = v.session->window();
    const int before = v.dlg->View().Graphs()[2].PointCount();
    int appended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (state.range(0) == 1)
            AppendLine(files[2], appended++);
        state.ResumeTiming();
        w.Advance(std::chrono::seconds(1));
    }
    if (v.dlg->View().Graphs()[2].PointCount() != before + appended || w.Timers().empty())
        state.SkipWithError("the appended lines were not followed");
    for (const fs::path& f : files)
        fs::remove(f);
}
// 0: nothing was written (five stats); 1: a line was.
BENCHMARK(BM_FollowedLineToRepaintedWindow)->ArgName("appended")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
