// Loading into the graph store: the slot's bounds, huge and failing sources,
// and the rule that only a completed load changes what is on show.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "base/utf.h"
#include "graphs/graph_store.h"
#include "reader_test_util.h"
#include "res/messages.h"
#include "recordings.h"

namespace lumvex::test {
namespace {

// n keyed lines "U_t=v" whose stored values all differ from their neighbour.
std::u16string KeyedLines(int n, int firstTime = 0)
{
    std::u16string text;
    for (int i = 0; i < n; ++i) {
        const int t = firstTime + i;
        text += u"U_";
        for (char c : std::to_string(t))
            text += static_cast<char16_t>(c);
        text += (i % 2 == 0) ? u"=1\r\n" : u"=2\r\n";
    }
    return text;
}

std::u16string TableLines(int n)
{
    std::u16string text = u"Секунды\r\n";
    for (int i = 0; i < n; ++i) {
        for (char c : std::to_string(i))
            text += static_cast<char16_t>(c);
        text += u"\t3,5\t\r\n";
    }
    return text;
}

// The slot lies in front of its times: a write past values[29999] lands in
// times[0], a write past times[29999] in lastIndex.
TEST(SlotBounds, KeyedKeepsTheFirst30000Points)
{
    const Loaded l = Read(Utf16Le(KeyedLines(kMaxPoints + 5, 100), true));
    EXPECT_EQ(l.result.status, LoadStatus::Truncated);
    EXPECT_TRUE(l.result.Added());
    EXPECT_EQ(l.slot->lastIndex, kMaxPoints - 1);
    EXPECT_EQ(l.slot->times[0], 100);
    EXPECT_EQ(l.slot->values[0], 1000);
    EXPECT_EQ(l.slot->times[kMaxPoints - 1], 100 + kMaxPoints - 1);
    EXPECT_EQ(l.slot->values[kMaxPoints - 1], 2000);
}

TEST(SlotBounds, KeyedFullSlotWithTrailingRepeatsIsComplete)
{
    // 30000 kept points, then lines that repeat the last value: nothing is lost.
    const Loaded l = Read(Utf16Le(KeyedLines(kMaxPoints) + u"U_90000=2\r\nU_90001=2,0\r\n", true));
    EXPECT_EQ(l.result.status, LoadStatus::Loaded);
    EXPECT_EQ(l.slot->lastIndex, kMaxPoints - 1);
    EXPECT_EQ(l.slot->times[0], 0);
    EXPECT_EQ(l.slot->times[kMaxPoints - 1], kMaxPoints - 1);
}

TEST(SlotBounds, KeyedFullSlotThenNewValueIsCut)
{
    const Loaded l = Read(Utf16Le(KeyedLines(kMaxPoints) + u"U_90000=2\r\nU_90001=7\r\n", true));
    EXPECT_EQ(l.result.status, LoadStatus::Truncated);
    EXPECT_EQ(l.slot->times[kMaxPoints - 1], kMaxPoints - 1);
}

TEST(SlotBounds, TableKeepsTheFirst30000Lines)
{
    const Loaded exact = Read(Utf16Le(TableLines(kMaxPoints), true));
    EXPECT_EQ(exact.result.status, LoadStatus::Loaded);
    EXPECT_EQ(exact.slot->lastIndex, kMaxPoints - 1);

    const Loaded over = Read(Utf16Le(TableLines(kMaxPoints + 1), true));
    EXPECT_EQ(over.result.status, LoadStatus::Truncated);
    EXPECT_EQ(over.slot->lastIndex, kMaxPoints - 1);
    EXPECT_EQ(over.slot->times[0], 0);
    EXPECT_EQ(over.slot->values[0], 3500);
    EXPECT_EQ(over.slot->times[kMaxPoints - 1], kMaxPoints - 1);
}

// A source far beyond 4 GiB (odd length) that serves a keyed recording in its
// first megabyte: no length or offset may wrap, and reading stops at the slot's
// end without walking the rest of the file.
TEST(HugeFiles, LengthAbove4GiBIsNotCut)
{
    const auto text = Utf16Le(KeyedLines(kMaxPoints + 100), true);
    FakeSource source((uint64_t{1} << 32) + 1001, [&text](uint64_t at) { return at < text.size() ? text[at] : 'x'; });
    const Loaded l = Read(source);
    EXPECT_EQ(l.result.status, LoadStatus::Truncated);
    EXPECT_EQ(l.slot->lastIndex, kMaxPoints - 1);
    EXPECT_LT(source.maxOffset, text.size() + 128 * 1024);
}

TEST(HugeFiles, TableAbove2GiBEndsAtItsStopLine)
{
    const auto text = Utf16Le(TableLines(10) + u"конец\r\n", true);
    FakeSource source((uint64_t{1} << 31) + 3, [&text](uint64_t at) { return at < text.size() ? text[at] : 0; });
    const Loaded l = Read(source);
    EXPECT_EQ(l.result.status, LoadStatus::Loaded);
    EXPECT_EQ(l.slot->lastIndex, 9);
}

// A sparse file: two keyed lines, then nothing but NUL bytes up to 16 GiB. The
// NULs form one endless line, which ends the read at the line bound: the two
// points stay, and not even a megabyte of the file is read.
TEST(HugeFiles, SparseFileIsCutAtItsFirstLongLine)
{
    const auto text = Utf16Le(u"U_0=4,1\r\nU_60=4,0\r\n", true);
    FakeSource source(uint64_t{16} << 30, [&text](uint64_t at) { return at < text.size() ? text[at] : 0; });
    const Loaded l = Read(source);
    EXPECT_EQ(l.result.status, LoadStatus::LineTooLong);
    EXPECT_EQ(Points(*l.slot), (std::vector<Point>{{0, 4100}, {60, 4000}}));
    EXPECT_LT(source.maxOffset, uint64_t{1} << 20);
}

// Points far behind the line that ends the data are not looked for: the look
// past the end is bounded work, here over a 16 GiB rest of empty lines.
TEST(HugeFiles, LookPastTheDataIsBounded)
{
    const auto text = Utf16Le(u"Секунды\r\n0\t1\t\r\n", true);
    const uint64_t length = uint64_t{16} << 30;
    FakeSource source(length, [&text, length](uint64_t at) -> uint8_t {
        if (at < text.size())
            return text[at];
        if (at >= length - 8)
            return (at & 1) ? 0 : '\t';  // TABs at the very end: far beyond the look
        return (at & 3) == 0 ? '\r' : ((at & 3) == 2 ? '\n' : 0);
    });
    const Loaded l = Read(source);
    EXPECT_EQ(l.result.status, LoadStatus::Loaded);
    EXPECT_EQ(Points(*l.slot), (std::vector<Point>{{0, 1000}}));
    EXPECT_LT(source.maxOffset, uint64_t{2} << 20);
}

// Read through a buffer: a 1 MB file takes a handful of calls, not one per unit.
TEST(Buffering, ReadsInLargeBlocks)
{
    const auto bytes = samples::KeyedBenchRecording(kMaxPoints);
    FakeSource source = Over(bytes);
    const Loaded l = Read(source);
    EXPECT_EQ(l.result.pointCount, kMaxPoints);
    EXPECT_LT(source.calls, 64) << bytes.size() << " bytes";
}

// Progress is reported as the file is read: the bytes read so far, rising, of
// the file's length.
TEST(Progress, ReportsBytesReadOfTheLength)
{
    const auto bytes = samples::KeyedBenchRecording(kMaxPoints);
    MemorySource source(bytes);
    std::vector<uint64_t> reported;
    auto slot = std::make_unique<GraphRecord>();
    const LoadResult r = ReadRecording(source, *slot, [&](uint64_t done, uint64_t length) {
        EXPECT_EQ(length, bytes.size());
        reported.push_back(done);
        return true;
    });
    EXPECT_EQ(r.status, LoadStatus::Loaded);
    EXPECT_EQ(r.pointCount, kMaxPoints);
    ASSERT_GE(reported.size(), bytes.size() / (128 * 1024));
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_LT(reported.back(), bytes.size());
    EXPECT_GT(reported.back(), bytes.size() / 2);
}

// The store is ~900 KB: keep it off the stack.
using Window = GraphStore;

// Two graphs on show (one in hundredths, shown in hundredths) with known content.
std::unique_ptr<Window> TwoGraphsOnShow()
{
    auto w = std::make_unique<Window>();
    const auto a = Utf16Le(u"U_0=4,2\r\nU_60=4,1\r\n", true);
    const auto b = Utf16Le(u"Секунды\r\n0\t48,5\t\r\n60\t47,25\t\r\n", true);
    MemorySource sa(a), sb(b);
    EXPECT_EQ(w->Add(sa, u"a.raz").status, LoadStatus::Loaded);
    EXPECT_EQ(w->Add(sb, u"b.zar").status, LoadStatus::Loaded);
    EXPECT_EQ(w->Count(), 2);
    EXPECT_EQ(w->Unit(), kHundredths);
    return w;
}

void ExpectUnchanged(const Window& before, const Window& after)
{
    EXPECT_EQ(after.Count(), before.Count());
    EXPECT_EQ(after.Unit(), before.Unit());
    for (int s = 0; s < before.Count(); ++s)
        EXPECT_TRUE(SameRecord(before.Slots()[s], after.Slots()[s])) << "slot " << s + 1;
}

TEST(AddRecording, CompletedLoadCommitsSlotNameCountAndUnit)
{
    auto w = TwoGraphsOnShow();
    EXPECT_EQ(w->Slots()[0].name, u"a.raz");
    EXPECT_EQ(w->Slots()[0].valueResolution, kThousandths);
    EXPECT_EQ(Points(w->Slots()[1]), (std::vector<Point>{{0, 4850}, {60, 4725}}));
    EXPECT_EQ(w->Slots()[1].valueResolution, kHundredths);

    // A thousandths load after a hundredths one: each slot keeps its own unit,
    // and the store shows the coarser one.
    const auto c = Utf16Le(u"U_0=3,7\r\n", true);
    MemorySource sc(c);
    EXPECT_EQ(w->Add(sc, u"c.raz").status, LoadStatus::Loaded);
    EXPECT_EQ(w->Count(), 3);
    EXPECT_EQ(w->Slots()[2].valueResolution, kThousandths);
    EXPECT_EQ(w->Unit(), kHundredths);
    EXPECT_EQ(ValueInUnit(w->Slots()[2].values[0], w->Slots()[2].valueResolution, kHundredths), 370);
}

TEST(AddRecording, CutFileIsAddedAndSaysSo)
{
    auto w = TwoGraphsOnShow();
    const auto big = Utf16Le(TableLines(kMaxPoints + 1), true);
    MemorySource s(big);
    const LoadResult r = w->Add(s, u"big.zar");
    EXPECT_EQ(r.status, LoadStatus::Truncated);
    EXPECT_EQ(w->Count(), 3);
    EXPECT_EQ(w->Slots()[2].lastIndex, kMaxPoints - 1);
    EXPECT_EQ(w->Slots()[2].valueResolution, kThousandths);
    EXPECT_EQ(w->Unit(), kHundredths);
}

TEST(AddRecording, FailuresLeaveTheWindowAsItWas)
{
    const auto keyed = Utf16Le(KeyedLines(50000), true);
    const struct {
        const char* what;
        LoadStatus status;
        std::function<std::unique_ptr<ByteSource>()> make;
    } cases[] = {
        {"no known layout", LoadStatus::UnknownLayout,
         [] {
             static const auto bytes = Utf16Le(u"время\tнапряжение\r\n0\t50\t\r\n", true);
             return std::make_unique<MemorySource>(bytes);
         }},
        {"head unreadable", LoadStatus::ReadFailed,
         [&keyed] {
             auto s = std::make_unique<FakeSource>(Over(keyed));
             s->failFrom = 0;
             return s;
         }},
        {"read error in mid-file", LoadStatus::ReadFailed,
         [&keyed] {
             auto s = std::make_unique<FakeSource>(Over(keyed));
             s->failFrom = 300000;
             return s;
         }},
        {"file shrank while read", LoadStatus::ReadFailed,
         [&keyed] {
             auto s = std::make_unique<FakeSource>(Over(keyed));
             s->endsAt = 200001;
             return s;
         }},
        {"file could not be opened", LoadStatus::OpenFailed,
         [] { return std::make_unique<FileSource>(std::filesystem::path("/nonexistent/lumvex/none.raz")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = TwoGraphsOnShow();
        auto before = std::make_unique<Window>(*w);
        auto source = c.make();
        const LoadResult r = w->Add(*source, u"x.raz");
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.Added());
        ExpectUnchanged(*before, *w);
        EXPECT_EQ(res::MessageFor(r.status)->caption, u"Ошибка!");
    }
}

// A cancel at any report (the first, one in the middle, the last) adds
// nothing and changes nothing, even though the free slot was half written.
TEST(AddRecording, CancelledLoadLeavesTheWindowAsItWas)
{
    const auto bytes = Utf16Le(KeyedLines(20000), true);
    int reports = 0;
    {
        MemorySource source(bytes);
        auto slot = std::make_unique<GraphRecord>();
        ReadRecording(source, *slot, [&](uint64_t, uint64_t) { return ++reports > 0; });
    }
    ASSERT_GT(reports, 3);
    for (int cancelAt : {1, reports / 2, reports}) {
        SCOPED_TRACE(cancelAt);
        auto w = TwoGraphsOnShow();
        auto before = std::make_unique<Window>(*w);
        MemorySource source(bytes);
        int seen = 0;
        const LoadResult r = w->Add(source, u"x.raz",
                                          [&](uint64_t, uint64_t) { return ++seen < cancelAt; });
        EXPECT_EQ(r.status, LoadStatus::Cancelled);
        EXPECT_EQ(seen, cancelAt);
        EXPECT_FALSE(r.Added());
        EXPECT_FALSE(res::MessageFor(r.status).has_value());
        ExpectUnchanged(*before, *w);
    }
}

TEST(AddRecording, FullStoreTouchesNothing)
{
    auto w = TwoGraphsOnShow();
    const auto bytes = Utf16Le(u"U_0=1\r\n", true);
    for (int n = 3; n <= kSlotCount; ++n) {
        MemorySource more(bytes);
        ASSERT_EQ(w->Add(more, u"more.raz").status, LoadStatus::Loaded);
    }
    ASSERT_TRUE(w->Full());
    auto before = std::make_unique<Window>(*w);
    FakeSource source = Over(bytes);
    const LoadResult r = w->Add(source, u"sixth.raz");
    EXPECT_EQ(r.status, LoadStatus::StoreFull);
    EXPECT_FALSE(r.Added());
    EXPECT_EQ(source.calls, 0);
    ExpectUnchanged(*before, *w);
    // Not even opened by its name.
    EXPECT_EQ(w->AddFile("/nonexistent/lumvex/sixth.raz").status, LoadStatus::StoreFull);
    ExpectUnchanged(*before, *w);
}

class FileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("lumvex-reader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path dir_;
};

TEST_F(FileOnDisk, LoadsByFullPathAndNamesByFileName)
{
    const auto path = Write("run1.raz", Utf16Le(u"U_0=12,345\r\nU_10=12,344\r\n", true));
    auto w = std::make_unique<Window>();
    const LoadResult r = w->AddFile(path);
    EXPECT_EQ(r.status, LoadStatus::Loaded);
    EXPECT_EQ(w->Count(), 1);
    EXPECT_EQ(w->Slots()[0].name, u"run1.raz");
    EXPECT_EQ(Points(w->Slots()[0]), (std::vector<Point>{{0, 12345}, {10, 12344}}));
}

// Only a regular file opens, by the name given or through a link to it; the
// kind of anything else is told without opening it, so nothing blocks.
TEST_F(FileOnDisk, OnlyRegularFilesOpen)
{
    const auto file = Write("run.raz", Utf16Le(u"U_0=4,2\r\n", true));
    const auto fifo = dir_ / "fifo.raz";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("loop-b.raz", dir_ / "loop-a.raz");
    std::filesystem::create_symlink("loop-a.raz", dir_ / "loop-b.raz");
    std::filesystem::create_symlink(file, dir_ / "link.raz");
    std::filesystem::create_symlink(dir_ / "gone.raz", dir_ / "dangling.raz");
    const struct {
        const char* what;
        std::filesystem::path path;
        bool opens;
    } cases[] = {
        {"regular file", file, true},
        {"symbolic link to a regular file", dir_ / "link.raz", true},
        {"named pipe without a writer", fifo, false},
        {"folder", dir_, false},
        {"device", "/dev/null", false},
        {"loop of symbolic links", dir_ / "loop-a.raz", false},
        {"dangling symbolic link", dir_ / "dangling.raz", false},
        {"missing file", dir_ / "none.raz", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // On its own thread, so that a blocking open fails the test instead of hanging it.
        auto load = std::async(std::launch::async, [&c] {
            auto w = std::make_unique<Window>();
            const LoadResult r = w->AddFile(c.path);
            return std::make_pair(r.status, w->Count());
        });
        if (load.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the open blocked";
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets a blocked open go on
            continue;
        }
        const auto [status, count] = load.get();
        EXPECT_EQ(status, c.opens ? LoadStatus::Loaded : LoadStatus::OpenFailed);
        EXPECT_EQ(count, c.opens ? 1 : 0);
        EXPECT_EQ(FileSource(c.path).IsOpen(), c.opens);
    }
}

// A sparse file of 16 GiB (a seek, no disk): two points, then NULs. It loads
// its two points and says that a line was too long.
TEST_F(FileOnDisk, SparseSixteenGiBFileIsCut)
{
    const auto path = Write("sparse.raz", Utf16Le(u"U_0=4,1\r\nU_60=4,0\r\n", true));
    std::error_code ec;
    std::filesystem::resize_file(path, uint64_t{16} << 30, ec);
    if (ec)
        GTEST_SKIP() << "no sparse file here: " << ec.message();
    auto w = std::make_unique<Window>();
    const LoadResult r = w->AddFile(path);
    EXPECT_EQ(r.status, LoadStatus::LineTooLong);
    EXPECT_EQ(w->Count(), 1);
    EXPECT_EQ(Points(w->Slots()[0]), (std::vector<Point>{{0, 4100}, {60, 4000}}));
}

// Names are bytes: the file opens by the bytes given, and the legend shows
// what is not UTF-8 as U+FFFD, one for each broken sequence.
TEST_F(FileOnDisk, NamesAreBytesAndTheLegendNeverFails)
{
    const struct {
        const char* what;
        std::string name;
        std::u16string legend;
    } cases[] = {
        {"ASCII", "run1.raz", u"run1.raz"},
        {"Cyrillic", "разряд №2.raz", u"разряд №2.raz"},
        {"four-byte character", "cell \xF0\x9F\x94\x8B.raz", u"cell \U0001F50B.raz"},
        {"Latin-1 byte", "caf\xE9.raz", u"caf\uFFFD.raz"},
        {"lone continuation bytes", "\x80\xBF.raz", u"\uFFFD\uFFFD.raz"},
        {"cut sequence", "\xD0.raz", u"\uFFFD.raz"},
        {"cut three-byte sequence", "\xE2\x82.raz", u"\uFFFD.raz"},
        {"overlong form", "\xC0\xAF.raz", u"\uFFFD\uFFFD.raz"},
        {"encoded surrogate", "\xED\xA0\x80.raz", u"\uFFFD\uFFFD\uFFFD.raz"},
        {"above U+10FFFF", "\xF4\x90\x80\x80.raz", u"\uFFFD\uFFFD\uFFFD\uFFFD.raz"},
        {"byte FF", "\xFF\xFE.raz", u"\uFFFD\uFFFD.raz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = Write(c.name, Utf16Le(u"U_0=4,2\r\n", true));
        EXPECT_EQ(FileNameText(path), c.legend);
        auto w = std::make_unique<Window>();
        EXPECT_EQ(w->AddFile(path).status, LoadStatus::Loaded);
        EXPECT_EQ(w->Slots()[0].name, c.legend);
    }
    EXPECT_EQ(FileNameText("/\xFF/folder/a.raz"), u"a.raz");
}

TEST_F(FileOnDisk, MissingFileAndFolderDoNotOpen)
{
    auto w = std::make_unique<Window>();
    EXPECT_EQ(w->AddFile(dir_ / "none.raz").status,
              LoadStatus::OpenFailed);
    FileSource folder(dir_);
    EXPECT_FALSE(folder.IsOpen());
    EXPECT_EQ(w->Add(folder, u"x").status, LoadStatus::OpenFailed);
    EXPECT_EQ(w->Count(), 0);
}

TEST_F(FileOnDisk, FileSourceReadsAtOffsets)
{
    const auto path = Write("bytes.raz", {1, 2, 3, 4, 5});
    FileSource f(path);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(f.Length(), 5u);
    uint8_t buf[8] = {};
    EXPECT_EQ(f.ReadAt(3, buf, 8), 2);
    EXPECT_EQ(buf[0], 4);
    EXPECT_EQ(buf[1], 5);
    EXPECT_EQ(f.ReadAt(5, buf, 8), 0);
}

}  // namespace
}  // namespace lumvex::test
