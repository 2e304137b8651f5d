#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "canvas/surface.h"
#include "graphs/recording_reader.h"
#include "plot/render.h"
#include "tools/lumvex-plot/export.h"

namespace lumvex {
namespace {

namespace fs = std::filesystem;

// Writes `text` as a UTF-16LE recording, with a byte-order mark when asked.
fs::path WriteRecording(const fs::path& dir, const std::string& name, std::u16string_view text, bool bom = true)
{
    std::string bytes;
    if (bom)
        bytes += "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("lumvex-export-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        keyed = WriteRecording(dir, "cell.raz", u"U_0=4,100\r\nU_60=4,000\r\nU_120=3,900\r\n");
        table = WriteRecording(dir, "pack.zar", u"Секунды\tВольты\t\r\n0\t52,5\t\r\n60\t51,25\t\r\n");
        unknown = WriteRecording(dir, "notes.raz", u"просто текст\r\n");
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
        o.pngPath = png.empty() ? "" : (dir / png).string();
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
    const fs::path odd = WriteRecording(dir, "a,\"b\".raz", u"U_0=1,5\r\n");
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
    const fs::path many = WriteRecording(dir, "many.raz", [] {
        std::u16string text;
        for (int i = 0; i < 3000; ++i)
            text += u"U_" + std::u16string(1, u'0' + char16_t(i % 10)) + u"0" + u"=" + (i % 2 ? u"12,5" : u"12,1") + u"\r\n";
        return text;
    }());
    std::string errors;
    ASSERT_EQ(Run(Options("plot.png"), {keyed, table, many}, errors), 0) << errors;

    auto graphs = std::make_unique<GraphSlots>();
    int32_t count = 0, resolution = kThousandths;
    for (const fs::path& f : {keyed, table, many})
        ASSERT_TRUE(AddRecordingFile(*graphs, count, resolution, f).Added());
    const PlotGeometry geometry = ComputeGeometry(ScreenMetrics{});
    canvas::Surface canvas(geometry.canvasWidth, geometry.maxPlotHeight + 30);
    const PlotOutputs plot = RenderPlot(canvas, *graphs, count, geometry, 2, resolution);
    std::vector<uint8_t> expected;
    ASSERT_TRUE(canvas::EncodePng(canvas, expected, geometry.canvasWidth, plot.value.canvasHeight));
    const std::string written = ReadAll(dir / "plot.png");
    EXPECT_TRUE(written == std::string(expected.begin(), expected.end()))
        << written.size() << " bytes written, " << expected.size() << " expected";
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
        RefusalCase{"NothingLoaded", {"missing.raz"}, "no graph loaded", 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Export, UnwritableOutputFails)
{
    std::string errors;
    ExportOptions o = Options("");
    o.pngPath = (dir / "no-such-folder" / "plot.png").string();
    EXPECT_EQ(Run(o, {keyed}, errors), 3);
    EXPECT_NE(errors.find("cannot write"), std::string::npos) << errors;
}

}  // namespace
}  // namespace lumvex
