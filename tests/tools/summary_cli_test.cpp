// The summary options as a user types them: lumvex-plot run as a process in a
// folder of small recordings, its exit status, standard output, standard
// error and the files it leaves.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphs/graph_record.h"
#include "tests/graphs/reader_test_util.h"

namespace lumvex {
namespace {

namespace fs = std::filesystem;

// A path that cannot be opened reads as an empty string, the same as an empty file, so a caller
// comparing two files must first make sure that one of them has content.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using testing::WriteRecording;

struct Outcome {
    // Stays -1 when the shell could not be started or did not exit normally, a value that no exit
    // status can equal.
    int status = -1;
    std::string out, err;
};

class SummaryCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side apart, and the test name does
        // the same for tests within one process.
        dir = fs::temp_directory_path() / ("lumvex-summary-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process may have had the same id and left its folder behind; stale output
        // there would upset the checks for files that must not exist.
        fs::remove_all(dir);
        // The name of a parameterised test contains a slash, as in StatusOutputsAndFiles/CutFile,
        // so the folder lies inside another one and both have to be created.
        fs::create_directories(dir);
        WriteRecording(dir / "cell.raz", u"U_0=4,100\r\nU_60=4,000\r\nU_120=3,900\r\n");
        WriteRecording(dir / "pack.zar", u"Секунды\tВольты\t\r\n0\t52,50\t\r\n3600\t54,00\t\r\n");
        std::u16string cut = u"Секунды\tВольты\t\r\n";
        // The loop runs to kMaxPoints inclusive, which gives one point more than is kept. Even
        // seconds hold 3.9 V and odd ones 4.0 V, so with 30000 kept the last point is second 29999
        // at 4.0 V, shown as 8ч 19м 59с.
        for (int i = 0; i <= kMaxPoints; ++i) {
            const std::string line = std::to_string(i) + (i % 2 ? "\t4,0\t\r\n" : "\t3,9\t\r\n");
            // Widening char by char is enough here because these lines are pure ASCII; the
            // Cyrillic header is already a UTF-16 literal.
            cut.append(line.begin(), line.end());
        }
        WriteRecording(dir / "cut.raz", cut);
    }
    void TearDown() override { fs::remove_all(dir); }

    // `args` go to the shell as written, in the fixture's folder.
    Outcome Run(const std::string& args)
    {
        // LUMVEX_PLOT must be a string literal, since it is joined to its neighbours at compile
        // time. Standard error goes to a file so that the pipe carries standard output alone. A
        // case may redirect standard output itself with >/dev/full, and o.out then stays empty.
        const std::string command = "cd '" + dir.string() + "' && '" LUMVEX_PLOT "' " + args + " 2>stderr.txt";
        Outcome o;
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return o;
        char buf[4096];
        size_t n;
        // Read to the end before pclose: closing the pipe early would break it under a program
        // that is still writing.
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
            o.out.append(buf, n);
        // pclose waits for the shell and returns a wait status, not an exit code. The shell passes
        // on the status of the last command it ran, which is the program's once cd has succeeded.
        const int wait = ::pclose(pipe);
        o.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
        // Read only after pclose, when the program has ended and the file is complete.
        o.err = ReadAll(dir / "stderr.txt");
        return o;
    }

    fs::path dir;
};

struct CommandCase {
    const char* name;
    const char* args;
    int status;
    std::vector<std::string> inOut;  // each on standard output
    const char* inErr;               // on standard error ("" for nothing at all)
    // Files that must exist and hold at least one byte, relative to the fixture's folder.
    std::vector<std::string> written;
    std::vector<std::string> notWritten;
};

// Without this GoogleTest would print a failing case as raw bytes. It finds the function through
// the namespace of CommandCase, so the two must stay together.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class SummaryCommands : public SummaryCommand, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(SummaryCommands, StatusOutputsAndFiles)
{
    const CommandCase& c = GetParam();
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    for (const std::string& text : c.inOut)
        EXPECT_NE(o.out.find(text), std::string::npos) << "'" << text << "' not in:\n" << o.out;
    // An empty list is a strict check, not a skipped one: the command must print nothing at all.
    if (c.inOut.empty()) {
        EXPECT_EQ(o.out, "");
    }
    if (*c.inErr) {
        EXPECT_NE(o.err.find(c.inErr), std::string::npos) << o.err;
    } else {
        EXPECT_EQ(o.err, "");
    }
    // A missing file counts as size 0, so it fails the same check as an empty one, and file_size
    // is not called on a path that does not exist.
    for (const std::string& f : c.written)
        EXPECT_GT(fs::exists(dir / f) ? fs::file_size(dir / f) : 0, 0u) << f << " not written";
    for (const std::string& f : c.notWritten)
        EXPECT_FALSE(fs::exists(dir / f)) << f << " written";
}

// Holds no line break, because a cutoff adds a further column. The case that appends one thereby
// checks that the header ends at the highest voltage.
const char* const kTextHeader = "slot  file      points  first time  last time  duration  first V  last V  lowest V  highest V";

// The statuses expected here are 0 for success, 1 when a file was cut or refused but a summary was
// still printed, 2 for a command line that is turned down, and 3 when nothing was loaded or
// standard output could not be written. With a cutoff of 4, cell.raz gets there at its second
// point, 60 s, while pack.zar starts above it at 52.50 V and gives 0. Case names become part of
// test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryCommands,
    ::testing::Values(
        CommandCase{"SummaryAloneWritesNoPicture",
                    "--summary cell.raz pack.zar",
                    0,
                    {std::string(kTextHeader) + "\n",
                     "   1  cell.raz       3    0ч 0м 0с   0ч 2м 0с  0ч 2м 0с    4.100   3.900     3.900      4.100\n"
                     "   2  pack.zar       2    0ч 0м 0с   1ч 0м 0с  1ч 0м 0с    52.50   54.00     52.50      54.00\n"},
                    "",
                    {},
                    {"plot.png"}},
        CommandCase{"WithPicture", "--summary -o p.png cell.raz", 0, {"   1  cell.raz"}, "", {"p.png"}, {"plot.png"}},
        CommandCase{"WithCsvFile",
                    "--summary --csv points.csv cell.raz",
                    0,
                    {"   1  cell.raz"},
                    "",
                    {"points.csv"},
                    {"plot.png"}},
        CommandCase{"WithCsvFileAndPicture",
                    "--csv points.csv -o p.png --summary cell.raz",
                    0,
                    {"   1  cell.raz"},
                    "",
                    {"points.csv", "p.png"},
                    {}},
        CommandCase{"CsvFormatWithCutoff",
                    "--summary --summary-format csv --cutoff 4 cell.raz pack.zar",
                    0,
                    {"slot,file,points,first_seconds,last_seconds,duration_seconds,first_volts,last_volts,lowest_volts,"
                     "highest_volts,cutoff_seconds\n"
                     "1,cell.raz,3,0,120,120,4.100,3.900,3.900,4.100,60\n"
                     "2,pack.zar,2,0,3600,3600,52.50,54.00,52.50,54.00,0\n"},
                    "",
                    {},
                    {"plot.png"}},
        CommandCase{"TextCutoffWithAComma",
                    "--summary --cutoff 3,95 cell.raz",
                    0,
                    {"  reaches 3.95 V\n", "      0ч 2м 0с\n"},
                    "",
                    {},
                    {}},
        // The summary line of a cut file is printed; the exit status still tells of the cut.
        CommandCase{"CutFile",
                    "--summary --cutoff 3.9 cut.raz",
                    1,
                    {"   1  cut.raz   30000    0ч 0м 0с  8ч 19м 59с  8ч 19м 59с    3.900   4.000     3.900      4.000       0ч 0м 0с\n"},
                    "cut.raz: Файл содержит более 30000 точек. Показаны первые 30000.\n",
                    {},
                    {}},
        CommandCase{"RefusedFileLeavesNoSlot",
                    "--summary missing.raz cell.raz",
                    1,
                    {"\n   1  cell.raz  "},
                    "missing.raz: Не удалось открыть файл.\n",
                    {},
                    {}},
        CommandCase{"NothingLoaded", "--summary missing.raz", 3, {}, "no graph loaded", {}, {}},
        CommandCase{"SummaryAndCsvBothOnStandardOutput",
                    "--summary --csv - cell.raz",
                    2,
                    {},
                    "--summary and --csv - would both write to standard output",
                    {},
                    {"plot.png"}},
        CommandCase{"CutoffWithoutSummary", "--cutoff 3.9 cell.raz", 2, {}, "go with --summary", {}, {"plot.png"}},
        CommandCase{"FormatWithoutSummary", "--summary-format csv cell.raz", 2, {}, "go with --summary", {}, {"plot.png"}},
        CommandCase{"CutoffNotANumber",
                    "--summary --cutoff 3.9V cell.raz",
                    2,
                    {},
                    "--cutoff takes a voltage in volts, for example 3.0, not '3.9V'",
                    {},
                    {}},
        CommandCase{"CutoffWithoutValue", "--summary cell.raz --cutoff", 2, {}, "--cutoff needs a value", {}, {}},
        CommandCase{"UnknownFormat", "--summary --summary-format json cell.raz", 2, {}, "takes text or csv", {}, {}},
        CommandCase{"StandardOutputFull",
                    "--summary cell.raz >/dev/full",
                    3,
                    {},
                    "cannot write the summary to standard output",
                    {},
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SummaryCommand, PictureIsTheSameWithASummary)
{
    ASSERT_EQ(Run("-o plain.png cell.raz pack.zar").status, 0);
    ASSERT_EQ(Run("--summary --cutoff 4 -o summed.png cell.raz pack.zar").status, 0);
    const std::string plain = ReadAll(dir / "plain.png");
    // Two missing files would compare equal as empty strings; the size check rules that out.
    ASSERT_GT(plain.size(), 100u);
    // EXPECT_TRUE rather than EXPECT_EQ, so that a mismatch does not print the bytes of both
    // pictures.
    EXPECT_TRUE(plain == ReadAll(dir / "summed.png"));
}

TEST_F(SummaryCommand, CsvOfPointsIsTheSameWithASummary)
{
    // The points go to standard output in this run and to a file in the next, because --summary
    // and --csv - are not accepted together.
    const Outcome alone = Run("--csv - cell.raz pack.zar");
    ASSERT_EQ(alone.status, 0);
    ASSERT_EQ(Run("--summary --csv points.csv cell.raz pack.zar").status, 0);
    EXPECT_EQ(ReadAll(dir / "points.csv"), alone.out);
}

// A recording its logger is still writing: each summary reads the file as it
// stands when it is opened and ends, never waiting for the writer; the points
// it counts only grow from one run to the next, from what was there before
// the writer started to what is there once it has finished.
TEST_F(SummaryCommand, AGrowingFileIsSummarizedAsItStands)
{
    auto lines = [](int first, int n) {
        std::u16string text;
        for (int i = first; i < first + n; ++i) {
            const std::string line = "U_" + std::to_string(10 * i) + "=4," + std::to_string(100 + i % 800) + "\r\n";
            text.append(line.begin(), line.end());
        }
        return text;
    };
    WriteRecording(dir / "growing.raz", lines(0, 200));
    WriteRecording(dir / "rest", lines(200, 20), false);
    auto points = [this] {
        const Outcome o = Run("--summary --summary-format csv growing.raz");
        EXPECT_EQ(o.status, 0) << o.err;
        // The second line, third field.
        const size_t row = o.out.find('\n');
        const std::string line = o.out.substr(row + 1);
        const size_t a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1);
        return std::stoi(line.substr(b + 1, c - b - 1));
    };
    ASSERT_EQ(points(), 200);
    std::FILE* writer = ::popen(("'" LUMVEX_RECORDING_WRITER "' '" + (dir / "rest").string() + "' '" +
                                 (dir / "growing.raz").string() + "' 10 5 & echo $!")
                                    .c_str(),
                                "r");
    ASSERT_NE(writer, nullptr);
    int pid = 0;
    ASSERT_EQ(std::fscanf(writer, "%d", &pid), 1);
    ::pclose(writer);
    // The writer is the shell's, which has gone: it is reaped by another
    // process, or left a zombie by one that reaps nothing.
    auto writing = [pid] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string fields;
        std::getline(stat, fields);
        const size_t paren = fields.rfind(')');
        return stat && paren != std::string::npos && paren + 2 < fields.size() && fields[paren + 2] != 'Z';
    };
    std::vector<int> seen;
    for (int i = 0; i < 200 && writing(); ++i) {
        seen.push_back(points());
        ::usleep(100000);
    }
    seen.push_back(points());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.front(), 200);
    EXPECT_EQ(seen.back(), 220);
    // Runs that ended while the writer was still at it.
    EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](int n) { return n > 200 && n < 220; }), 3);
}

}  // namespace
}  // namespace lumvex
