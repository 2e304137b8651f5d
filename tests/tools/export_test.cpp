#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/utf.h"
#include "canvas/bitmap.h"
#include "canvas/font_lookup.h"
#include "canvas/vector.h"
#include "graphs/graph_store.h"
#include "plot/format.h"
#include "plot/render.h"
#include "plot/style.h"
#include "plot/view.h"
#include "res/messages.h"
#include "plot_face_file.h"
#include "tests/common/no_threads.h"
#include "tests/common/recordings.h"
#include "tools/lumvex-plot/export.h"

namespace lumvex {
namespace {

namespace fs = std::filesystem;

using testing::WriteRecording;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the window shows after the Add-graph command took `files` one by one:
// the slots, and the picture as the export encodes it.
struct Shown {
    std::unique_ptr<GraphStore> store = std::make_unique<GraphStore>();
    std::string png;
};

Shown AddedOneByOne(const std::vector<fs::path>& files)
{
    Shown shown;
    for (const fs::path& f : files)
        shown.store->AddFile(f);
    const PlotGeometry geometry = ComputeGeometry(ScreenMetrics{});
    canvas::Bitmap canvas(geometry.canvasWidth, geometry.MaxCanvasHeight());
    const PlotMapping plot = RenderPlot(canvas, shown.store->Shown(), shown.store->Unit(), geometry, 2);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(canvas::EncodePng(canvas, bytes, geometry.canvasWidth, plot.value.canvasHeight));
    shown.png.assign(bytes.begin(), bytes.end());
    return shown;
}

class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A parameterised test's name holds a slash: one folder, not two, so that TearDown leaves nothing.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir = fs::temp_directory_path() /
              ("lumvex-export-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        keyed = WriteRecording(dir / "cell.raz", u"U_0=4,100\r\nU_60=4,000\r\nU_120=3,900\r\n");
        table = WriteRecording(dir / "pack.zar", u"Секунды\tВольты\t\r\n0\t52,5\t\r\n60\t51,25\t\r\n");
        unknown = WriteRecording(dir / "notes.raz", u"просто текст\r\n");
        // Files that hold more than is read.
        WriteRecording(dir / "long-line.raz", u"U_0=4,1\r\nU_60=" + std::u16string(kMaxLineUnits, u'9') + u"\r\n");
        WriteRecording(dir / "two-blocks.zar", u"Секунды\r\n0\t4,1\t\r\n\r\n0\t4,2\t\r\n");
        const fs::path sparse = WriteRecording(dir / "sparse.raz", u"U_0=4,1\r\nU_60=4,0\r\n");
        fs::resize_file(sparse, uint64_t{16} << 30);  // NULs up to 16 GiB, no disk
        // Names that are no recordings.
        ::mkfifo((dir / "pipe.raz").c_str(), 0600);
        fs::create_directories(dir / "folder.raz");
        fs::create_symlink("loop.raz", dir / "loop.raz");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the export; returns its status and what it wrote on the error stream.
    int Run(ExportOptions options, const std::vector<fs::path>& files, std::string& errors)
    {
        std::FILE* err = std::tmpfile();
        const int status = RunExport(options, files, err);
        std::rewind(err);
        errors.clear();
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, err)) > 0)
            errors.append(buf, n);
        std::fclose(err);
        return status;
    }

    ExportOptions Options(const std::string& png, const std::string& csv = "")
    {
        ExportOptions o;
        o.picturePath = png.empty() ? "" : (dir / png).string();
        o.csvPath = csv.empty() ? "" : (dir / csv).string();
        return o;
    }

    fs::path dir, keyed, table, unknown;
};

TEST_F(Export, WritesCsvOfEveryKeptPointInSlotOrder)
{
    std::string errors;
    ASSERT_EQ(Run(Options("", "points.csv"), {keyed, table}, errors), 0) << errors;
    EXPECT_EQ(errors, "");
    EXPECT_EQ(ReadAll(dir / "points.csv"),
              "file,index,seconds,volts\n"
              "cell.raz,0,0,4.100\n"
              "cell.raz,1,60,4.000\n"
              "cell.raz,2,120,3.900\n"
              "pack.zar,0,0,52.50\n"
              "pack.zar,1,60,51.25\n");
    EXPECT_FALSE(fs::exists(dir / "plot.png"));
}

TEST_F(Export, QuotesNamesThatNeedIt)
{
    const fs::path odd = WriteRecording(dir / "a,\"b\".raz", u"U_0=1,5\r\n");
    std::string errors;
    ASSERT_EQ(Run(Options("", "points.csv"), {odd}, errors), 0) << errors;
    EXPECT_EQ(ReadAll(dir / "points.csv"), "file,index,seconds,volts\n\"a,\"\"b\"\".raz\",0,0,1.500\n");
}

TEST_F(Export, SamePngBytesForSameInputs)
{
    std::string errors;
    ASSERT_EQ(Run(Options("one.png"), {keyed, table}, errors), 0) << errors;
    ASSERT_EQ(Run(Options("two.png"), {keyed, table}, errors), 0) << errors;
    const std::string one = ReadAll(dir / "one.png");
    ASSERT_GT(one.size(), 100u);
    EXPECT_EQ(one.substr(1, 3), "PNG");
    EXPECT_EQ(one, ReadAll(dir / "two.png"));
}

// The export finds the font on a second thread while the files load and makes
// the canvas before it waits for it; none of that may change a pixel or a
// byte. Under ctest each test is a process of its own, so the export's font
// lookup here is the process's first.
TEST_F(Export, PictureIsRenderPlotsCanvasByteForByte)
{
    const fs::path many = WriteRecording(dir / "many.raz", [] {
        std::u16string text;
        for (int i = 0; i < 3000; ++i)
            text += u"U_" + std::u16string(1, u'0' + char16_t(i % 10)) + u"0" + u"=" + (i % 2 ? u"12,5" : u"12,1") + u"\r\n";
        return text;
    }());
    std::string errors;
    ASSERT_EQ(Run(Options("plot.png"), {keyed, table, many}, errors), 0) << errors;

    const Shown expected = AddedOneByOne({keyed, table, many});
    EXPECT_EQ(expected.store->Count(), 3);
    const std::string written = ReadAll(dir / "plot.png");
    EXPECT_TRUE(written == expected.png) << written.size() << " bytes written, " << expected.png.size() << " expected";
}

// lumvex-plot opens the plot's font file as fontconfig named it when the
// program was built, and asks fontconfig only when that file is gone or
// changed. Both ways must give the same face, so the same bytes: this process
// names no face, so its render goes through fontconfig's full lookup.
TEST_F(Export, ProgramDrawsWithFontconfigsFace)
{
    EXPECT_EQ(canvas::LookUpFace(kLabelFont.face, canvas::IsBoldWeight(kLabelFont.weight)), (canvas::FaceFile{kPlotFacePath, kPlotFaceIndex}));
    ASSERT_TRUE(fs::is_regular_file(kPlotFacePath));
    EXPECT_EQ(fs::file_size(kPlotFacePath), kPlotFaceSize);

    const std::string tool = LUMVEX_PLOT, out = (dir / "plot.png").string();
    const std::vector<std::string> args = {tool, "-o", out, keyed.string(), table.string()};
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);

    const Shown expected = AddedOneByOne({keyed, table});
    EXPECT_EQ(expected.store->Count(), 2);
    const std::string written = ReadAll(out);
    EXPECT_TRUE(written == expected.png) << written.size() << " bytes written, " << expected.png.size() << " expected";
}

TEST_F(Export, PictureIsTheShownCanvas)
{
    std::string errors;
    ExportOptions o = Options("plot.png");
    o.screen.screenWidth = 1366;
    o.screen.screenHeight = 768;
    ASSERT_EQ(Run(o, {keyed}, errors), 0) << errors;
    const std::string png = ReadAll(dir / "plot.png");
    ASSERT_GE(png.size(), 24u);
    auto word = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(word(16), 1314u) << "1200-pixel plot plus margins";
    // 4.100 .. 3.900 V at step 10 is 21 divisions: 420 pixels of plot plus 30.
    EXPECT_EQ(word(20), 450u);
}

// The kind of picture follows the name's extension unless --format says
// otherwise; a vector picture is the pass the window's save makes, through
// the same writer, so the same bytes.
TEST_F(Export, PictureKindByTheNameOrAsTold)
{
    using canvas::PictureFormat;
    struct Case {
        const char* name;
        std::optional<PictureFormat> told;
        PictureFormat written;
    };
    const Case cases[] = {
        {"a.png", std::nullopt, PictureFormat::Png},   {"b.svg", std::nullopt, PictureFormat::Svg},
        {"c.PDF", std::nullopt, PictureFormat::Pdf},   {"d.dat", std::nullopt, PictureFormat::Png},
        {"e.png", PictureFormat::Svg, PictureFormat::Svg}, {"f.svg", PictureFormat::Pdf, PictureFormat::Pdf},
        {"g.pdf", PictureFormat::Png, PictureFormat::Png},
    };
    const Shown shown = AddedOneByOne({keyed, table});
    const PlotGeometry geometry = ComputeGeometry(ScreenMetrics{});
    const PlotMapping map = MapFullView(shown.store->Shown(), shown.store->Unit(), geometry);
    std::vector<std::string> want;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        want.push_back(e.path().filename().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportOptions o = Options(c.name);
        o.format = c.told;
        std::string errors;
        ASSERT_EQ(Run(o, {keyed, table}, errors), 0) << errors;
        EXPECT_EQ(errors, "");
        std::string expected = shown.png;
        if (c.written != PictureFormat::Png) {
            std::vector<uint8_t> bytes;
            std::string why;
            ASSERT_TRUE(canvas::EncodeVectorPicture(
                c.written, geometry.canvasWidth, map.value.canvasHeight,
                [&](canvas::Surface& dc) { DrawPlot(dc, map, shown.store->Shown(), 2); }, bytes, why))
                << why;
            expected.assign(bytes.begin(), bytes.end());
        }
        const std::string written = ReadAll(dir / c.name);
        EXPECT_EQ(written.substr(0, 5), expected.substr(0, 5));
        EXPECT_TRUE(written == expected) << written.size() << " bytes written, " << expected.size() << " expected";
    }
    // The fixture's files and the pictures: nothing written on the way is left.
    std::vector<std::string> left;
    for (const Case& c : cases)
        want.push_back(c.name);
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        left.push_back(e.path().filename().string());
    std::sort(want.begin(), want.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, want);
}

// The command line: --format names the default file too, and takes only
// the three kinds.
TEST_F(Export, FormatOnTheCommandLine)
{
    struct Case {
        const char* args;
        int status;
        const char* written;  // in the folder, or nullptr
        const char* head;     // its first bytes
        const char* said;     // on standard error
    };
    const Case cases[] = {
        {"--format svg cell.raz", 0, "plot.svg", "<?xml", ""},
        {"--format PDF cell.raz", 0, "plot.pdf", "%PDF-", ""},
        {"-o out.svg --format png cell.raz", 0, "out.svg", "\x89PNG", ""},
        {"--format jpeg cell.raz", 2, nullptr, nullptr, "--format takes png, svg or pdf"},
        {"--format", 2, nullptr, nullptr, "--format needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        for (const char* name : {"plot.png", "plot.svg", "plot.pdf", "out.svg"})
            fs::remove(dir / name);
        const std::string command =
            "cd '" + dir.string() + "' && '" LUMVEX_PLOT "' " + std::string(c.args) + " 2>stderr.txt";
        const int wait = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(wait));
        EXPECT_EQ(WEXITSTATUS(wait), c.status);
        const std::string said = ReadAll(dir / "stderr.txt");
        if (*c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
        size_t pictures = 0;
        for (const char* name : {"plot.png", "plot.svg", "plot.pdf", "out.svg"})
            pictures += fs::exists(dir / name);
        EXPECT_EQ(pictures, c.written ? 1u : 0u);
        if (c.written) {
            const std::string head = c.head;
            EXPECT_EQ(ReadAll(dir / c.written).substr(0, head.size()), head);
        }
    }
}

// The window's view from the command line: ranges and markers drawn as the
// plot view draws them after the same gestures, a range outside the window's
// limits brought inside them with a word on the error stream.
TEST_F(Export, DrawsTheViewOfItsRangesAndMarkers)
{
    // Five hours of a cell, every ten seconds.
    std::u16string text;
    for (int i = 0; i <= 1800; ++i)
        text += testing::Ascii16("U_" + std::to_string(10 * i) + "=4," + std::to_string(1100 - i / 20).substr(1) +
                                 "\r\n");  // 4.100 V falling a millivolt every 200 s
    const fs::path cell = WriteRecording(dir / "five-hours.raz", text);
    struct Case {
        const char* what;
        ViewOptions view;
        PlotWindow shown;  // t1 0: the full view's
        const char* said;  // on the error stream, "" for nothing
    };
    const Case cases[] = {
        {"a time range inside", {600, 4200, {}, {}, {}, {}}, {600, 4200, 0, 0}, ""},
        {"both ranges and both markers", {3000, 9000, 4.02, 4.08, 3600, 7200}, {3000, 9000, 4020, 4080}, ""},
        {"markers on the full view", {{}, {}, {}, {}, 1000, {}}, {0, 0, 0, 0}, ""},
        {"a range past the end, brought inside", {17000, 19000, {}, {}, {}, {}}, {16000, 18000, 0, 0},
         "lumvex-plot: --time-range shows 16000:18000"},
        {"a range closer than a minute", {100, 110, {}, {}, {}, {}}, {75, 135, 0, 0},
         "lumvex-plot: --time-range shows 75:135"},
        {"volts past the scale: all of it", {{}, {}, 3.0, 5.0, {}, {}}, {0, 0, 4010, 4110}, "--value-range shows 4.010:4.110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportOptions o = Options("view.png");
        o.view = c.view;
        std::string errors;
        ASSERT_EQ(Run(o, {cell}, errors), 0) << errors;
        if (*c.said)
            EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
        else
            EXPECT_EQ(errors, "");

        // The same view made by hand.
        GraphStore store;
        store.AddFile(cell);
        PlotView view(res::kPlotTexts);
        const PlotGeometry geometry = ComputeGeometry(ScreenMetrics{});
        view.SetGeometry(geometry);
        view.SetGraphs(store.Shown(), store.Unit());
        PlotWindow w = view.Window();
        if (c.shown.t1 != 0) {
            w.t0 = c.shown.t0;
            w.t1 = c.shown.t1;
        }
        if (c.shown.v1 != 0) {
            w.v0 = c.shown.v0;
            w.v1 = c.shown.v1;
        }
        view.SetWindow(w);
        EXPECT_EQ(view.Window(), w) << "the expected window is one the view allows";
        view.SetMarker(Marker::A, c.view.markerA);
        view.SetMarker(Marker::B, c.view.markerB);
        canvas::Bitmap canvas(geometry.canvasWidth, geometry.MaxCanvasHeight());
        view.Render(canvas);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(canvas::EncodePng(canvas, bytes, geometry.canvasWidth, view.CanvasHeight()));
        EXPECT_TRUE(ReadAll(dir / "view.png") == std::string(bytes.begin(), bytes.end()));
    }
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> files;  // names under the fixture's folder
    const char* expectedError;       // a line on the error stream
    int status;
    int graphsInCsv;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ExportRefusals : public Export, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ExportRefusals, ReportsInTheViewersWordsAndDrawsTheRest)
{
    const RefusalCase& c = GetParam();
    std::vector<fs::path> files;
    for (const std::string& f : c.files)
        files.push_back(dir / f);
    std::string errors;
    EXPECT_EQ(Run(Options("plot.png", "points.csv"), files, errors), c.status);
    EXPECT_NE(errors.find(c.expectedError), std::string::npos) << errors;
    if (c.graphsInCsv > 0) {
        const std::string csv = ReadAll(dir / "points.csv");
        int graphs = 0;
        for (const char* name : {"cell.raz,0,", "pack.zar,0,"})
            graphs += csv.find(name) != std::string::npos;
        EXPECT_EQ(graphs, c.graphsInCsv) << csv;
        EXPECT_TRUE(fs::exists(dir / "plot.png"));
    } else {
        EXPECT_FALSE(fs::exists(dir / "plot.png"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRefusals,
    ::testing::Values(
        RefusalCase{"Missing", {"cell.raz", "missing.raz"}, "missing.raz: Не удалось открыть файл.\n", 1, 1},
        RefusalCase{"UnknownLayout", {"notes.raz", "pack.zar"}, "notes.raz: ", 1, 1},
        RefusalCase{"SixthFile",
                    {"cell.raz", "cell.raz", "cell.raz", "cell.raz", "cell.raz", "pack.zar"},
                    "pack.zar: Уже загружено 5 графиков. Дальнейшая загрузка невозможна.\n",
                    1,
                    1},
        RefusalCase{"NothingLoaded", {"missing.raz"}, "no graph loaded", 3, 0},
        // Only regular files open, and none of these makes the run wait.
        RefusalCase{"NamedPipe", {"pipe.raz", "cell.raz"}, "pipe.raz: Не удалось открыть файл.\n", 1, 1},
        RefusalCase{"Folder", {"folder.raz", "pack.zar"}, "folder.raz: Не удалось открыть файл.\n", 1, 1},
        RefusalCase{"LinkLoop", {"cell.raz", "loop.raz"}, "loop.raz: Не удалось открыть файл.\n", 1, 1},
        // Read in part: drawn, and the run says what was left out.
        RefusalCase{"LongLine",
                    {"long-line.raz", "pack.zar"},
                    "long-line.raz: Файл содержит слишком длинную строку. Показаны точки до этой строки.\n",
                    1,
                    1},
        RefusalCase{"SparseSixteenGiB",
                    {"cell.raz", "sparse.raz"},
                    "sparse.raz: Файл содержит слишком длинную строку. Показаны точки до этой строки.\n",
                    1,
                    1},
        RefusalCase{"PointsAfterTheData",
                    {"cell.raz", "two-blocks.zar"},
                    "two-blocks.zar: После пустой или нераспознанной строки в файле есть ещё точки. "
                    "Показаны точки до этой строки.\n",
                    1,
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

// Files load several at a time, yet the slots fill as one Add-graph after
// another fills them: refused files take no slot, the files after them close
// up in order, the messages come in file order, and a file once five are
// loaded is refused unread.
TEST_F(Export, LoadsFillTheSlotsInFileOrder)
{
    const fs::path other = WriteRecording(dir / "other.raz", u"U_0=3,700\r\nU_30=3,650\r\n");
    const fs::path missing = dir / "missing.raz";
    const std::vector<fs::path> files = {keyed, missing, unknown, table, other, missing, keyed, other, table, keyed};
    std::string errors;
    ASSERT_EQ(Run(Options("plot.png", "points.csv"), files, errors), 1);
    const std::string opened = ": Не удалось открыть файл.\n";
    const std::string full = ": Уже загружено 5 графиков. Дальнейшая загрузка невозможна.\n";
    EXPECT_EQ(errors, missing.string() + opened + unknown.string() + ": Формат файла не распознан. График не загружен.\n" +
                          missing.string() + opened + table.string() + full + keyed.string() + full);

    const Shown shown = AddedOneByOne(files);
    ASSERT_EQ(shown.store->Count(), 5);
    std::string csv = "file,index,seconds,volts\n";
    for (const GraphRecord& graph : shown.store->Shown()) {
        for (int32_t i = 0; i <= graph.lastIndex; ++i)
            csv += Utf8(graph.name) + "," + std::to_string(i) + "," + std::to_string(graph.times[i]) + "," +
                   VoltsAscii(graph.values[i], graph.valueResolution) + "\n";
    }
    EXPECT_EQ(ReadAll(dir / "points.csv"), csv);
    EXPECT_TRUE(ReadAll(dir / "plot.png") == shown.png);
}

// Where no thread can be started the files load, the font and the canvas
// are made and the picture is encoded all on the one thread, into the same
// file. The export runs in a fresh process (a forked one would reuse this
// one's thread stacks) whose address space leaves no room for a thread's stack.
TEST_F(Export, WithoutThreadsTheSamePicture)
{
    const fs::path out = dir / "without-threads.png";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("LUMVEX_EXPORT_WITHOUT_THREADS", (dir.string() + ":" + out.string()).c_str(), 1);
        testing::BigThreadStacksAfterExec();
        execl("/proc/self/exe", "export_tests", "--gtest_filter=ExportChild.RunsWithoutThreads", nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the exporting process failed";
    std::string errors;
    ExportOptions o = Options("plot.png");
    o.screen.screenWidth = 800;
    o.screen.screenHeight = 600;
    ASSERT_EQ(Run(o, {keyed, table}, errors), 0) << errors;
    const std::string written = ReadAll(out);
    EXPECT_GT(written.size(), 100u);
    EXPECT_TRUE(written == ReadAll(dir / "plot.png"));
}

// The process WithoutThreadsTheSamePicture starts; nothing on its own.
TEST(ExportChild, RunsWithoutThreads)
{
    const char* given = std::getenv("LUMVEX_EXPORT_WITHOUT_THREADS");
    if (!given) GTEST_SKIP() << "run by Export.WithoutThreadsTheSamePicture";
    const std::string folderAndOut = given;
    const fs::path folder = folderAndOut.substr(0, folderAndOut.find(':'));
    ExportOptions o;
    o.picturePath = folderAndOut.substr(folderAndOut.find(':') + 1);
    o.screen.screenWidth = 800;
    o.screen.screenHeight = 600;
    // Room for the slots, an 800 x 600 canvas and the PNG's lines (each a
    // block of whole 2 MiB pages) and the font, not for a thread's 64 MiB
    // stack.
    testing::LeaveNoRoomForThreads(rlim_t{24} << 20);
    if (HasFatalFailure()) return;
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(RunExport(o, {folder / "cell.raz", folder / "pack.zar"}, err), 0);
    std::fclose(err);
}

// Names are bytes: each file opens by the bytes given, and its legend (here
// its CSV name) shows bytes that are not UTF-8 as U+FFFD. No name stops the run.
TEST_F(Export, AnyNameLoadsAndIsNamed)
{
    const struct {
        std::string name;
        std::string csvName;
    } cases[] = {
        {"разряд №1.raz", "разряд №1.raz"},
        {"caf\xE9.raz", "caf\xEF\xBF\xBD.raz"},
        {"\xFF\xFE\xD0.raz", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.raz"},
    };
    std::vector<fs::path> files = {keyed};
    for (const auto& c : cases)
        files.push_back(WriteRecording(dir / c.name, u"U_0=1,5\r\n"));
    std::string errors;
    ASSERT_EQ(Run(Options("plot.png", "points.csv"), files, errors), 0) << errors;
    EXPECT_EQ(errors, "");
    const std::string csv = ReadAll(dir / "points.csv");
    EXPECT_NE(csv.find("cell.raz,2,120,3.900\n"), std::string::npos) << csv;
    for (const auto& c : cases)
        EXPECT_NE(csv.find(c.csvName + ",0,0,1.500\n"), std::string::npos) << c.csvName;
    EXPECT_TRUE(fs::exists(dir / "plot.png"));
}

// Files in `dir` that neither were there before nor are among `made`: a
// temporary file left behind.
std::vector<std::string> LeftBehind(const fs::path& dir, const std::vector<std::string>& before,
                                    const std::vector<std::string>& made)
{
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (std::find(before.begin(), before.end(), name) == before.end() &&
            std::find(made.begin(), made.end(), name) == made.end())
            left.push_back(name);
    }
    return left;
}

std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

// -o and --csv write over a regular file or a new name, through a symbolic
// link to its target; anything else is refused before any file is read, and
// stays as it was. Whatever lay under the old temporary name TARGET.tmp (a
// file, a folder, a link) is another's and stays too.
TEST_F(Export, OutputsGoOnlyWhereAFileMayBeReplaced)
{
    const fs::path victim = dir / "victim.txt";
    std::ofstream(victim) << "keep";
    ::mkfifo((dir / "out-pipe.out").c_str(), 0600);
    fs::create_directories(dir / "out-folder.out");
    const struct {
        const char* what;
        std::string given;      // the name after -o or --csv
        std::string written;    // the file that gets the output, empty when refused
        const char* error;      // on the error stream when refused
    } cases[] = {
        {"a new name", "new.out", "new.out", ""},
        {"a regular file", "old.out", "old.out", ""},
        {"a link to a regular file", "link-old.out", "old-target.out", ""},
        {"a link to a new name", "link-new.out", "new-target.out", ""},
        {"a link waiting under TARGET.tmp", "guarded.out", "guarded.out", ""},
        {"a file under TARGET.tmp", "beside-file.out", "beside-file.out", ""},
        {"an empty folder under TARGET.tmp", "beside-folder.out", "beside-folder.out", ""},
        {"a FIFO", "out-pipe.out", "", "out-pipe.out: it is not a regular file"},
        {"a link to a FIFO", "link-pipe.out", "", "link-pipe.out: it is not a regular file"},
        {"a folder", "out-folder.out", "", "out-folder.out: it is not a regular file"},
        {"a loop of links", "loop.out", "", "loop.out: its symbolic links form a loop"},
    };
    fs::create_symlink("old-target.out", dir / "link-old.out");
    fs::create_symlink(dir / "new-target.out", dir / "link-new.out");
    fs::create_symlink("out-pipe.out", dir / "link-pipe.out");
    fs::create_symlink("loop.out", dir / "loop.out");
    fs::create_symlink(victim, dir / "guarded.out.tmp");
    std::ofstream(dir / "beside-file.out.tmp") << "another's";
    fs::create_directories(dir / "beside-folder.out.tmp");

    for (const bool csv : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(csv ? "--csv, " : "-o, ") + c.what);
            std::ofstream(dir / "old.out") << "old";
            std::ofstream(dir / "old-target.out") << "old";
            fs::remove(dir / "new.out");
            fs::remove(dir / "new-target.out");
            const std::vector<std::string> before = Names(dir);
            std::string errors;
            const int status = Run(csv ? Options("", c.given) : Options(c.given), {keyed}, errors);
            if (!c.written.empty()) {
                EXPECT_EQ(status, 0) << errors;
                const std::string wrote = ReadAll(dir / c.written);
                EXPECT_EQ(csv ? wrote.substr(0, 10) : wrote.substr(1, 3), csv ? "file,index" : "PNG");
            } else {
                EXPECT_EQ(status, 3);
                EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
            }
            EXPECT_EQ(LeftBehind(dir, before, {c.written}), std::vector<std::string>{});
            // What was refused, only pointed through or lay beside is as it was.
            EXPECT_TRUE(fs::is_symlink(dir / "link-old.out"));
            EXPECT_TRUE(fs::is_symlink(dir / "link-new.out"));
            EXPECT_TRUE(fs::is_fifo(dir / "out-pipe.out"));
            EXPECT_TRUE(fs::is_symlink(dir / "link-pipe.out"));
            EXPECT_TRUE(fs::is_directory(dir / "out-folder.out"));
            EXPECT_TRUE(fs::is_empty(dir / "out-folder.out"));
            EXPECT_TRUE(fs::is_symlink(dir / "guarded.out.tmp"));
            EXPECT_EQ(ReadAll(victim), "keep");
            EXPECT_EQ(ReadAll(dir / "beside-file.out.tmp"), "another's");
            EXPECT_TRUE(fs::is_directory(dir / "beside-folder.out.tmp"));
        }
    }
    // A refusal of either comes before anything is written: not the other output either.
    std::string errors;
    EXPECT_EQ(Run(Options("out-pipe.out", "points.csv"), {keyed}, errors), 3);
    EXPECT_FALSE(fs::exists(dir / "points.csv"));
    EXPECT_EQ(Run(Options("plot.png", "out-pipe.out"), {keyed}, errors), 3);
    EXPECT_FALSE(fs::exists(dir / "plot.png"));
}

// A name as long as the system allows (255 bytes) is written by -o and by
// --csv: the temporary name beside it is short, whatever the target's.
TEST_F(Export, LongestNameIsWritten)
{
    const std::string png = std::string(251, 'p') + ".png", csv = std::string(251, 'c') + ".csv";
    std::string errors;
    ASSERT_EQ(Run(Options(png, csv), {keyed}, errors), 0) << errors;
    EXPECT_EQ(ReadAll(dir / png).substr(1, 3), "PNG");
    EXPECT_EQ(ReadAll(dir / csv).substr(0, 10), "file,index");
}

// An output that names one of the recordings, by any spelling or link, or
// -o and --csv that name one file, are refused (status 2) before anything is
// read or written: the recording stays as it was.
TEST_F(Export, OutputNamingAnInputIsRefused)
{
    const std::string recording = ReadAll(keyed);
    fs::create_symlink("cell.raz", dir / "cell-link.raz");
    fs::create_hard_link(keyed, dir / "cell-hard.raz");
    const fs::path respelt = dir / "." / "sub" / ".." / "cell.raz";
    fs::create_directories(dir / "sub");
    const struct {
        const char* what;
        std::string png, csv;
        std::vector<fs::path> inputs;
        const char* error;
    } cases[] = {
        {"-o x.raz x.raz", keyed.string(), "", {keyed}, "-o names the recording"},
        {"--csv x.raz x.raz", "", keyed.string(), {table, keyed}, "--csv names the recording"},
        {"-o through a link to the input", (dir / "cell-link.raz").string(), "", {keyed}, "-o names the recording"},
        {"--csv under a hard link of the input", "", (dir / "cell-hard.raz").string(), {keyed},
         "--csv names the recording"},
        {"the input spelt another way", respelt.string(), "", {keyed}, "-o names the recording"},
        {"-o X --csv X, a new name", (dir / "both.out").string(), (dir / "both.out").string(), {keyed},
         "-o and --csv name the same file"},
        {"-o X --csv X, through a link", (dir / "both.out").string(), (dir / "both-link.out").string(), {keyed},
         "-o and --csv name the same file"},
    };
    fs::create_symlink("both.out", dir / "both-link.out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "both.out");
        const std::vector<std::string> before = Names(dir);
        ExportOptions o;
        o.picturePath = c.png;
        o.csvPath = c.csv;
        std::string errors;
        EXPECT_EQ(Run(o, c.inputs, errors), 2);
        EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        EXPECT_EQ(ReadAll(keyed), recording);
        EXPECT_EQ(LeftBehind(dir, before, {}), std::vector<std::string>{});
    }
}

// What the export says on a terminal names files with their control
// characters escaped: a name could otherwise clear the screen or fake a line.
TEST_F(Export, ControlCharactersOfNamesAreEscaped)
{
    const fs::path odd = dir / "a\nb\x1B[2J\t\x7F.raz";
    std::string errors;
    EXPECT_EQ(Run(Options("", "points.csv"), {keyed, odd}, errors), 1);
    EXPECT_EQ(errors, (dir / "a\\nb\\x1B[2J\\t\\x7F.raz").string() + ": Не удалось открыть файл.\n");
    fs::create_directories(dir / "out\n.png");
    EXPECT_EQ(Run(Options("out\n.png"), {keyed}, errors), 3);
    EXPECT_NE(errors.find("out\\n.png: it is not a regular file"), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
}

// Voltages beyond the unit's range are drawn at its bound, and the run says
// so with the viewer's warning and status 1, as for every partial load.
TEST_F(Export, ClampedValuesAreReported)
{
    const fs::path high = WriteRecording(dir / "high.raz", u"U_0=4,2\r\nU_60=80,5\r\n");
    std::string errors;
    EXPECT_EQ(Run(Options("", "points.csv"), {keyed, high}, errors), 1);
    EXPECT_EQ(errors, high.string() +
                          ": Файл содержит напряжения вне допустимого диапазона. Показаны ближайшие допустимые "
                          "значения.\n");
    EXPECT_NE(ReadAll(dir / "points.csv").find("high.raz,1,60,65.535\n"), std::string::npos);
}

// The command line as typed: lumvex-plot run as a process in the fixture's
// folder, `before` said to the shell first.
struct Typed {
    int status = -1;
    std::string err;
};

Typed RunTool(const fs::path& dir, const std::string& args, const std::string& before = "")
{
    const std::string command =
        "cd '" + dir.string() + "' && " + before + " exec '" LUMVEX_PLOT "' " + args + " 2>stderr.txt";
    Typed t;
    const int wait = std::system(command.c_str());
    t.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    t.err = ReadAll(dir / "stderr.txt");
    fs::remove(dir / "stderr.txt");
    return t;
}

// Output names and the screen are refused as given (status 2) unless they
// are what the options say: an empty name is no name, and a number too long
// for its type is out of range rather than wrapped.
TEST_F(Export, CommandLineRefusesEmptyNamesAndOutOfRangeScreens)
{
    const struct {
        const char* args;
        int status;
        const char* error;
    } cases[] = {
        {"-o '' cell.raz", 2, "-o needs a file name"},
        {"--csv '' cell.raz", 2, "--csv needs a file name"},
        {"-o '' --csv points.csv cell.raz", 2, "-o needs a file name"},
        {"--screen 4294969216x1080 -o plot.png cell.raz", 2, "--screen takes WIDTHxHEIGHT"},
        {"--screen 1920x4294968376 -o plot.png cell.raz", 2, "--screen takes WIDTHxHEIGHT"},
        {"--screen 99999999999999999999x1080 -o plot.png cell.raz", 2, "--screen takes WIDTHxHEIGHT"},
        {"--screen 16385x1080 -o plot.png cell.raz", 2, "--screen takes WIDTHxHEIGHT"},
        {"--screen 0x1080 -o plot.png cell.raz", 2, "--screen takes WIDTHxHEIGHT"},
        {"--screen +1920x1080 -o plot.png cell.raz", 2, "--screen takes WIDTHxHEIGHT"},
        {"--screen ' 1920x1080' -o plot.png cell.raz", 2, "--screen takes WIDTHxHEIGHT"},
        {"--screen 1920x-1080 -o plot.png cell.raz", 2, "--screen takes WIDTHxHEIGHT"},
        {"--screen 1920x1080x -o plot.png cell.raz", 2, "--screen takes WIDTHxHEIGHT"},
        {"--screen 1920X1080 -o plot.png cell.raz", 0, ""},
        {"--screen 16384x16384 -o plot.png cell.raz", 0, ""},
        {"--screen 00800x600 -o plot.png cell.raz", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Typed t = RunTool(dir, c.args);
        EXPECT_EQ(t.status, c.status) << t.err;
        EXPECT_NE(t.err.find(c.error), std::string::npos) << t.err;
        // Refused: nothing written, not even under the default name.
        EXPECT_EQ(fs::exists(dir / "plot.png"), c.status == 0);
        EXPECT_FALSE(fs::exists(dir / "points.csv"));
        fs::remove(dir / "plot.png");
    }
}

// A full disk in the middle of writing: the file it would have replaced is
// whole, with exit status 3, and nothing is left beside it. The disk is a
// limit on the size of the files the process writes (SIGXFSZ ignored, so
// the write fails as on a full disk).
TEST_F(Export, FullDiskLeavesTheOldFileWhole)
{
    std::u16string text;
    for (int i = 0; i < 5000; ++i) {
        const std::string line = "U_" + std::to_string(i * 60) + "=" + std::to_string(3 + i % 1000 / 1000.0) + "\r\n";
        text.append(line.begin(), line.end());
    }
    WriteRecording(dir / "long.raz", text);
    const std::string old(64 * 1024, 'o');
    for (const char* output : {"--csv points.csv", "-o points.csv"}) {
        SCOPED_TRACE(output);
        std::ofstream(dir / "points.csv", std::ios::binary) << old;
        const std::vector<std::string> before = Names(dir);
        const Typed t = RunTool(dir, std::string(output) + " long.raz", "trap '' XFSZ; ulimit -f 16;");
        EXPECT_EQ(t.status, 3) << t.err;
        EXPECT_NE(t.err.find("cannot write points.csv"), std::string::npos) << t.err;
        EXPECT_TRUE(ReadAll(dir / "points.csv") == old);
        EXPECT_EQ(LeftBehind(dir, before, {}), std::vector<std::string>{});
    }
}

// The smallest plot is one division (20 pixels) under the menu bar and the
// margins: 69 pixels of screen height. Below that the run says so.
TEST_F(Export, ScreenTooSmallForAPlotIsNamed)
{
    const struct {
        int width, height;
        int status;
    } cases[] = {{1920, 69, 0}, {1920, 68, 2}, {640, 10, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        ExportOptions o = Options("plot.png");
        o.screen.screenWidth = c.width;
        o.screen.screenHeight = c.height;
        std::string errors;
        EXPECT_EQ(Run(o, {keyed}, errors), c.status);
        EXPECT_EQ(fs::exists(dir / "plot.png"), c.status == 0);
        if (c.status != 0) {
            EXPECT_NE(errors.find("a screen of " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                  " leaves no room for a plot; --screen needs a height of at least 69"),
                      std::string::npos)
                << errors;
            EXPECT_EQ(errors.find("cannot write"), std::string::npos) << errors;
        }
        fs::remove(dir / "plot.png");
    }
}

// A long load shows its progress on the error stream when that is a terminal,
// and nowhere else. The clock moves 100 ms a report, so the load is long.
TEST_F(Export, ProgressOnlyOnATerminal)
{
    std::u16string text;
    for (int i = 0; i < 20000; ++i)
        text += u"U_" + std::u16string(1, u'0' + char16_t(i % 10)) + u"=4,1" + std::u16string(1, u'0' + char16_t(i % 7)) +
                u"    \r\n";
    const fs::path big = WriteRecording(dir / "big.raz", text);
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "file");
        ExportOptions o = Options("", "points.csv");
        auto now = std::chrono::steady_clock::time_point{};
        o.clock = [&now] { return now += std::chrono::milliseconds(100); };
        std::string shown;
        int status = -1;
        if (terminal) {
            const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(master, 0);
            ASSERT_EQ(::grantpt(master), 0);
            ASSERT_EQ(::unlockpt(master), 0);
            std::FILE* tty = std::fopen(::ptsname(master), "w");
            ASSERT_NE(tty, nullptr);
            status = RunExport(o, {big, keyed}, tty);
            std::fclose(tty);
            char buf[4096];
            for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) {
                shown.append(buf, static_cast<size_t>(n));
                if (shown.find("\r\033[K", shown.size() - std::min<size_t>(shown.size(), 64)) != std::string::npos)
                    break;
            }
            ::close(master);
        } else {
            status = Run(o, {big, keyed}, shown);
        }
        EXPECT_EQ(status, 0);
        if (terminal) {
            EXPECT_NE(shown.find("\rlumvex-plot: " + big.string() + ": "), std::string::npos) << shown;
            EXPECT_NE(shown.find("%\033[K"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("cell.raz"), std::string::npos) << "a short load shows nothing";
        } else {
            EXPECT_EQ(shown, "");
        }
    }
}

// Peak memory does not grow with what the files hold: five huge recordings
// of long lines cost the same as five small ones. The program runs as a
// process of its own, whose peak the system measures.
TEST_F(Export, PeakMemoryIsFlatInTheInputSize)
{
    // Lines of digits, each far longer than a recording's.
    {
        WriteRecording(dir / "long-lines.raz", u"");  // the byte-order mark
        const std::vector<uint8_t> line = testing::Utf16Le(u"U_0=1," + std::u16string(600000, u'7') + u"\r\n");
        std::ofstream out(dir / "long-lines.raz", std::ios::binary | std::ios::app);
        for (int i = 0; i < 40; ++i)
            out.write(reinterpret_cast<const char*>(line.data()), static_cast<std::streamsize>(line.size()));
    }
    auto peakKiB = [&](const fs::path& file) -> long {
        const std::string tool = LUMVEX_PLOT, out = (dir / "peak.png").string(), in = file.string();
        std::vector<char*> argv = {const_cast<char*>(tool.c_str()), const_cast<char*>("-o"),
                                   const_cast<char*>(out.c_str())};
        for (int i = 0; i < 5; ++i)
            argv.push_back(const_cast<char*>(in.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = ::posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;
        int wstatus = 0;
        struct rusage usage {};
        if (::wait4(pid, &wstatus, 0, &usage) != pid || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) > 1)
            return -1;
        return usage.ru_maxrss;
    };
    const long small = peakKiB(keyed);
    const long huge = peakKiB(dir / "long-lines.raz");
    ASSERT_GT(small, 0);
    ASSERT_GT(huge, 0);
    EXPECT_LT(huge - small, 4 * 1024) << small << " KiB for small files, " << huge << " KiB for 46 MB ones";
}

TEST_F(Export, UnwritableOutputFails)
{
    std::string errors;
    ExportOptions o = Options("");
    o.picturePath = (dir / "no-such-folder" / "plot.png").string();
    EXPECT_EQ(Run(o, {keyed}, errors), 3);
    EXPECT_NE(errors.find("cannot write"), std::string::npos) << errors;
}

}  // namespace
}  // namespace lumvex
