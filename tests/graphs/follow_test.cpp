// Following a recording while it is written: each look at the file (ReadTail)
// applied by its follower must leave the graph a fresh load of the file's
// complete lines gives, whatever the writes were cut into, and read only what
// was appended.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "graphs/graph_store.h"
#include "reader_test_util.h"

namespace lumvex::test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(std::u16string_view text, bool bom = false) { return Utf16Le(text, bom); }

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The bytes up to and including the last line feed unit (all of them when
// the reading stopped before: a stop is not undone by what follows it).
std::vector<uint8_t> CompleteLines(const std::vector<uint8_t>& bytes)
{
    for (size_t end = bytes.size() & ~size_t{1}; end >= 2; end -= 2)
        if (bytes[end - 2] == '\n' && bytes[end - 1] == 0)
            return {bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(end)};
    return {};
}

// A keyed recording of n lines from line `first`, with repeats of the value.
std::u16string KeyedLines(int first, int n)
{
    std::u16string text;
    for (int i = first; i < first + n; ++i)
        text += testing::Ascii16("U_" + std::to_string(i * 10) + "=" + std::to_string(3 + (i / 3) % 2) + "," +
                                 std::to_string(100 + i % 7) + "\r\n");
    return text;
}

std::u16string TableLines(int first, int n)
{
    std::u16string text;
    for (int i = first; i < first + n; ++i)
        text += testing::Ascii16(std::to_string(i * 60) + "\t" + std::to_string(12 + i % 3) + "," +
                                 std::to_string(i % 1000) + "\t\r\n");
    return text;
}

class FollowTest : public ::testing::Test {
public:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("lumvex-follow-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        file_ = dir_ / "run.raz";
        store_ = std::make_unique<GraphStore>();
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The file's content, written anew in place (same file, same inode).
    void Write(const std::vector<uint8_t>& bytes)
    {
        std::ofstream(file_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        content_ = bytes;
    }
    void Append(const std::vector<uint8_t>& bytes)
    {
        std::ofstream(file_, std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        content_.insert(content_.end(), bytes.begin(), bytes.end());
    }

    LoadResult Load() { return store_->AddFile(file_, {}, &follower_); }

    // One look at the file as the window takes it: once more at once when
    // the file was written anew. What each look read is kept.
    FollowStep Look()
    {
        FollowStep all;
        for (int round = 0; round < 2; ++round) {
            last_ = ReadTail(file_, follower_.NextRequest());
            const FollowStep step = store_->Follow(1, follower_, last_);
            all.changed = all.changed || step.changed;
            all.ended = all.ended || step.ended;
            if (step.warning != LoadStatus::Loaded)
                all.warning = step.warning;
            if (!step.again)
                break;
        }
        return all;
    }

    const GraphRecord& Graph() const { return store_->Shown()[0]; }

    // The graph equals a fresh load of `bytes`, point for point, in its unit.
    ::testing::AssertionResult ShowsLoadOf(const std::vector<uint8_t>& bytes)
    {
        const Loaded fresh = Read(bytes);
        if (!fresh.result.Added())
            return ::testing::AssertionFailure() << "a fresh load adds nothing";
        if (Points(Graph()) != Points(*fresh.slot) || Graph().valueResolution != fresh.slot->valueResolution)
            return ::testing::AssertionFailure() << Points(Graph()).size() << " points on show, a fresh load gives "
                                                 << Points(*fresh.slot).size();
        return ::testing::AssertionSuccess();
    }

    fs::path dir_, file_;
    std::vector<uint8_t> content_;
    std::unique_ptr<GraphStore> store_;
    RecordingFollower follower_;
    TailRead last_;
};

// ---------------------------------------------------------------------------
// A writer cutting its lines anywhere: mid-line and mid-unit, in both layouts,
// with the last line's end still to come at the end of a write.
TEST_F(FollowTest, WritesCutAnywhereGiveTheFreshLoadsPoints)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> start;  // on disk when the file is loaded
        std::vector<uint8_t> rest;   // written afterwards, in pieces
    };
    const std::vector<Case> cases = {
        {"keyed", Bytes(KeyedLines(0, 5), true), Bytes(KeyedLines(5, 400))},
        {"keyed, loaded mid-line", Bytes(KeyedLines(0, 5) + u"U_50=3,", true), Bytes(u"1\r\n" + KeyedLines(6, 300))},
        {"keyed without a byte-order mark", Bytes(KeyedLines(0, 3)), Bytes(KeyedLines(3, 300))},
        {"table", Bytes(u"Время\tСекунды\tВольты\r\n" + TableLines(0, 4), true), Bytes(TableLines(4, 400))},
        {"table, loaded before its first row", Bytes(u"Секунды\tВольты\r\n", true), Bytes(TableLines(0, 300))},
        {"table, loaded inside its header", Bytes(u"Секунды\tВол", true), Bytes(u"ьты\r\n" + TableLines(0, 200))},
        {"table in hundredths, decided by the first row that comes", Bytes(u"Секунды\r\n", true),
         Bytes(u"0\t48,5\t\r\n" + TableLines(1, 200))},
        {"keyed with NUL units and LF-only lines", Bytes(u"U_0=1\nU_1=2\n", true),
         Bytes(u"U_2=" + std::u16string(2, u'\0') + u"3\nU_3=4\n" + KeyedLines(4, 100))},
    };
    for (const Case& c : cases) {
        for (const uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
            TearDown();
            SetUp();
            Write(c.start);
            ASSERT_EQ(Load().status, LoadStatus::Loaded);
            ASSERT_TRUE(ShowsLoadOf(content_));
            std::mt19937 random(seed);
            for (size_t at = 0; at < c.rest.size();) {
                // Up to about two lines a write, any number of bytes: odd
                // counts leave half a unit for the next write.
                const size_t n = std::min<size_t>(c.rest.size() - at, 1 + random() % 60);
                Append({c.rest.begin() + static_cast<ptrdiff_t>(at), c.rest.begin() + static_cast<ptrdiff_t>(at + n)});
                at += n;
                if (random() % 3 == 0)
                    continue;  // several writes between two looks
                const FollowStep step = Look();
                ASSERT_FALSE(step.ended);
                EXPECT_EQ(step.warning, LoadStatus::Loaded);
                // A line still being written is not on show.
                ASSERT_TRUE(ShowsLoadOf(CompleteLines(content_)));
            }
            Look();
            EXPECT_TRUE(ShowsLoadOf(content_));
        }
    }
}

// A last line without its line end is on show once the file has stayed as it
// was for a look, as a load shows it, and read again if it grows after all.
TEST_F(FollowTest, ALastLineWithoutItsEndWaitsOneQuietLook)
{
    Write(Bytes(KeyedLines(0, 4), true));
    ASSERT_EQ(Load().pointCount, 4);
    Append(Bytes(u"U_40=5,2"));
    EXPECT_FALSE(Look().changed);
    EXPECT_TRUE(ShowsLoadOf(CompleteLines(content_)));
    // Quiet: nothing is read, the line is taken as it stands.
    EXPECT_TRUE(Look().changed);
    EXPECT_EQ(last_.kind, TailRead::Kind::Unchanged);
    EXPECT_EQ(Points(Graph()).back(), (Point{40, 5200}));
    EXPECT_TRUE(ShowsLoadOf(content_));
    // It was not done: the point becomes what the whole line says.
    Append(Bytes(u"5\r\n"));
    EXPECT_TRUE(Look().changed);
    EXPECT_EQ(Points(Graph()).back(), (Point{40, 5250}));
    EXPECT_TRUE(ShowsLoadOf(content_));
}

// A look at a file that did not change is a stat; one after an append reads
// the appended bytes, the few before them and the head, whatever the length.
TEST_F(FollowTest, ALookReadsWhatWasAppendedNotTheFile)
{
    Write(Bytes(KeyedLines(0, 29000), true));
    ASSERT_EQ(Load().status, LoadStatus::Loaded);
    ASSERT_GT(content_.size(), 500000u);
    Look();
    EXPECT_EQ(last_.kind, TailRead::Kind::Unchanged);
    EXPECT_TRUE(last_.bytes.empty());
    const std::vector<uint8_t> line = Bytes(u"U_290000=7,5\r\n");
    Append(line);
    EXPECT_TRUE(Look().changed);
    EXPECT_EQ(last_.kind, TailRead::Kind::Read);
    EXPECT_EQ(last_.bytes.size(), line.size() + RecordingFollower::kOverlapBytes);
    EXPECT_LE(last_.head.size(), 2000u);
    EXPECT_EQ(Points(Graph()).back(), (Point{290000, 7500}));
    EXPECT_TRUE(ShowsLoadOf(content_));
}

// ---------------------------------------------------------------------------
// The file written anew, or gone.
TEST_F(FollowTest, AFileWrittenAnewIsReadFromItsStart)
{
    // Longer than the head, so that a change past it shows only before the read position.
    const std::vector<uint8_t> first = Bytes(KeyedLines(0, 200), true);
    const std::vector<uint8_t> table = Bytes(u"Секунды\r\n" + TableLines(0, 20), true);
    struct Case {
        const char* what;
        std::function<void(FollowTest&)> change;
        std::vector<uint8_t> after;  // what the graph must then be a load of
    };
    const std::vector<Case> cases = {
        {"shrunk (the logger started again)", [&](FollowTest& t) { t.Write(Bytes(KeyedLines(7, 3), true)); },
         Bytes(KeyedLines(7, 3), true)},
        {"longer, rewritten from the start",
         [&](FollowTest& t) { t.Write(Bytes(KeyedLines(1000, 80), true)); }, Bytes(KeyedLines(1000, 80), true)},
        {"replaced by another file (renamed over it)",
         [&](FollowTest& t) {
             const fs::path other = t.dir_ / "other.raz";
             testing::WriteRecording(other, u"Секунды\r\n" + TableLines(0, 20));
             fs::rename(other, t.file_);
             t.content_ = Bytes(u"Секунды\r\n" + TableLines(0, 20), true);
         },
         table},
        {"same length, a different head",
         [&](FollowTest& t) {
             std::vector<uint8_t> b = first;
             b[4] = '9';  // U_0 becomes U_9
             t.Write(b);
         },
         [&] {
             std::vector<uint8_t> b = first;
             b[4] = '9';
             return b;
         }()},
        {"grown, the bytes before the read position rewritten",
         [&](FollowTest& t) {
             std::vector<uint8_t> b = first;
             b[b.size() - 6] = '9';
             t.Write(Cat(b, Bytes(KeyedLines(50, 5))));
         },
         [&] {
             std::vector<uint8_t> b = first;
             b[b.size() - 6] = '9';
             return Cat(b, Bytes(KeyedLines(50, 5)));
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Write(first);
        ASSERT_EQ(Load().status, LoadStatus::Loaded);
        c.change(*this);
        const FollowStep step = Look();
        EXPECT_TRUE(step.changed);
        EXPECT_FALSE(step.ended);
        EXPECT_TRUE(ShowsLoadOf(c.after));
        // And it is followed on from there.
        Append(Bytes(c.after == table ? TableLines(20, 3) : KeyedLines(2000, 3)));
        EXPECT_TRUE(Look().changed);
        EXPECT_TRUE(ShowsLoadOf(content_));
    }
}

// Emptied and written again: the old curve stays while the file holds no
// recording yet, and the new one replaces it once its layout is there.
TEST_F(FollowTest, AnEmptiedFileKeepsTheCurveUntilItIsARecordingAgain)
{
    Write(Bytes(KeyedLines(0, 30), true));
    ASSERT_EQ(Load().status, LoadStatus::Loaded);
    const std::vector<Point> before = Points(Graph());
    Write({});
    EXPECT_FALSE(Look().ended);
    EXPECT_EQ(Points(Graph()), before);
    Write({0xFF, 0xFE, 'U'});  // a byte-order mark and half a unit
    EXPECT_FALSE(Look().ended);
    EXPECT_EQ(Points(Graph()), before);
    Append({0});  // "U": whole, and still no marker
    EXPECT_FALSE(Look().ended);
    EXPECT_EQ(Points(Graph()), before);
    Append(Bytes(u"_5=4\r\nU_6=4,5\r\n"));
    EXPECT_TRUE(Look().changed);
    EXPECT_TRUE(ShowsLoadOf(content_));
}

TEST_F(FollowTest, AVanishedFileKeepsItsCurveAndIsLookedAtNoMore)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> remove;
    };
    const std::vector<Case> cases = {
        {"deleted", [](const fs::path& p) { fs::remove(p); }},
        {"a folder in its place", [](const fs::path& p) { fs::remove(p), fs::create_directory(p); }},
        {"its folder gone", [](const fs::path& p) { fs::remove_all(p.parent_path()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Write(Bytes(KeyedLines(0, 20), true));
        ASSERT_EQ(Load().status, LoadStatus::Loaded);
        const std::vector<Point> before = Points(Graph());
        c.remove(file_);
        const FollowStep step = Look();
        EXPECT_TRUE(step.ended);
        EXPECT_FALSE(step.changed);
        EXPECT_EQ(last_.kind, TailRead::Kind::Vanished);
        EXPECT_TRUE(follower_.Ended());
        EXPECT_EQ(Points(Graph()), before);
        // Should it come back, it is not read.
        fs::create_directories(dir_);
        fs::remove_all(file_);
        testing::WriteRecording(file_, KeyedLines(0, 90));
        EXPECT_TRUE(store_->Follow(1, follower_, ReadTail(file_, follower_.NextRequest())).ended);
        EXPECT_EQ(Points(Graph()), before);
    }
}

// ---------------------------------------------------------------------------
// The stops of a load, reached while following: the load's warning once, and
// no more reading.
TEST_F(FollowTest, ReachingALoadsStopWarnsOnceAndEnds)
{
    std::vector<uint8_t> full = Bytes(u"Секунды\r\n" + TableLines(0, kMaxPoints - 2), true);
    struct Case {
        const char* what;
        std::vector<uint8_t> start, more;
        LoadStatus warning;
    };
    const std::vector<Case> cases = {
        {"the slot full", full, Bytes(TableLines(kMaxPoints - 2, 5)), LoadStatus::Truncated},
        {"an overlong line", Bytes(KeyedLines(0, 5), true),
         Bytes(u"U_60=3,5" + std::u16string(kMaxLineUnits, u'0') + u"\r\n" + KeyedLines(7, 3)),
         LoadStatus::LineTooLong},
        {"an overlong line still being written", Bytes(KeyedLines(0, 5), true),
         Bytes(u"U_60=3,5" + std::u16string(kMaxLineUnits, u' ')), LoadStatus::LineTooLong},
        {"points after the end of the data", Bytes(KeyedLines(0, 5), true),
         Bytes(u"\r\n" + KeyedLines(5, 3)), LoadStatus::DataLeftUnread},
        {"points after the end of the data, written later", Bytes(KeyedLines(0, 5) + u"конец\r\n", true),
         Bytes(KeyedLines(5, 3)), LoadStatus::DataLeftUnread},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Write(c.start);
        ASSERT_EQ(Load().status, LoadStatus::Loaded);
        Append(c.more);
        const FollowStep step = Look();
        EXPECT_EQ(step.warning, c.warning);
        EXPECT_TRUE(step.ended);
        EXPECT_TRUE(ShowsLoadOf(content_));
        EXPECT_EQ(Read(content_).result.status, c.warning);
        // Once: nothing more is said or read.
        Append(Bytes(KeyedLines(100, 2)));
        const FollowStep after = Look();
        EXPECT_TRUE(after.ended);
        EXPECT_EQ(after.warning, LoadStatus::Loaded);
        EXPECT_FALSE(after.changed);
    }
}

// A keyed slot that is full still takes repeats of its last value; the next
// other value is the cut.
TEST_F(FollowTest, AFullKeyedSlotTakesRepeatsUntilANewValue)
{
    std::u16string text;
    for (int i = 0; i < kMaxPoints; ++i)
        text += testing::Ascii16("U_" + std::to_string(i) + "=" + std::to_string(i % 2 + 1) + "\r\n");
    Write(Bytes(text, true));
    ASSERT_EQ(Load().status, LoadStatus::Loaded);
    ASSERT_EQ(Graph().PointCount(), kMaxPoints);
    Append(Bytes(u"U_30000=2\r\nU_30001=2,0001\r\n"));
    FollowStep step = Look();
    EXPECT_FALSE(step.ended);
    EXPECT_EQ(step.warning, LoadStatus::Loaded);
    Append(Bytes(u"U_30002=1\r\n"));
    step = Look();
    EXPECT_EQ(step.warning, LoadStatus::Truncated);
    EXPECT_TRUE(step.ended);
    EXPECT_TRUE(ShowsLoadOf(content_));
}

// The end of the data with no points after it: followed only as far as a load
// looks for them, a megabyte.
TEST_F(FollowTest, TheEndOfTheDataIsWatchedForAMegabyte)
{
    Write(Bytes(KeyedLines(0, 5) + u"конец\r\n", true));
    ASSERT_EQ(Load().status, LoadStatus::Loaded);
    const std::u16string text(100000, u'x');
    for (int i = 0; i < 6; ++i) {
        Append(Bytes(text));
        const FollowStep step = Look();
        EXPECT_FALSE(step.changed);
        EXPECT_EQ(step.warning, LoadStatus::Loaded);
        // Each look reads what came, not the stretch over again.
        EXPECT_LE(last_.bytes.size(), 2 * text.size() + RecordingFollower::kOverlapBytes);
        EXPECT_EQ(step.ended, i == 5) << i;  // 2 bytes a unit: past a megabyte after six
    }
    EXPECT_EQ(Read(content_).result.status, LoadStatus::Loaded);
}

// A file without a byte-order mark that begins "U_" is keyed only while its
// head names no "Секунды": a short head may still come to name it.
TEST_F(FollowTest, AShortHeadThatComesToNameTheTableColumnIsReadAsATable)
{
    Write(Bytes(u"U_0=1\r\n"));
    ASSERT_EQ(Load().layout, RecordingLayout::Keyed);
    Append(Bytes(u"Секунды\tВольты\r\n" + TableLines(0, 5)));
    EXPECT_TRUE(Look().changed);
    EXPECT_EQ(Read(content_).result.layout, RecordingLayout::Table);
    EXPECT_TRUE(ShowsLoadOf(content_));
}

// A followed graph that comes to be stored in hundredths brings the unit on
// show with it, as a load would.
TEST_F(FollowTest, TheUnitOnShowFollowsAFollowedGraph)
{
    Write(Bytes(u"Секунды\r\n", true));
    ASSERT_EQ(Load().status, LoadStatus::Loaded);
    testing::WriteRecording(dir_ / "b.raz", KeyedLines(0, 10));
    ASSERT_EQ(store_->AddFile(dir_ / "b.raz").status, LoadStatus::Loaded);
    ASSERT_EQ(store_->Unit(), kThousandths);
    Append(Bytes(u"0\t48,5\t\r\n60\t48,4\t\r\n"));
    EXPECT_TRUE(Look().changed);
    EXPECT_EQ(Graph().valueResolution, kHundredths);
    EXPECT_EQ(store_->Unit(), kHundredths);
}

// What is not followed: a load cut short says so at its load and is not read
// on; nor is a graph the follower was not set up by.
// Voltages beyond the unit's range are kept at its bound and said once, as a
// load says it: at the load, or at the first look that reads such a line
// later; either way the file is followed on, and a line cut after its
// equals sign is no 0 V point while it is being written.
TEST_F(FollowTest, ClampedVoltagesAreSaidOnceAndTheFollowingGoesOn)
{
    Write(Bytes(KeyedLines(0, 5), true));
    ASSERT_EQ(Load().status, LoadStatus::Loaded);
    Append(Bytes(u"U_60=80,5\r\n" + KeyedLines(7, 2) + u"U_100="));
    const FollowStep first = Look();
    EXPECT_EQ(first.warning, LoadStatus::ValuesClamped);
    EXPECT_FALSE(first.ended);
    EXPECT_EQ(Graph().values[static_cast<size_t>(Graph().lastIndex) - 2], 65535);
    const FollowStep quiet = Look();  // the cut last line, unchanged: not a point
    EXPECT_EQ(quiet.warning, LoadStatus::Loaded);
    EXPECT_TRUE(ShowsLoadOf(content_));
    EXPECT_NE(Graph().values[static_cast<size_t>(Graph().lastIndex)], 0);
    Append(Bytes(u"99\r\n" + KeyedLines(11, 2)));
    const FollowStep again = Look();
    EXPECT_EQ(again.warning, LoadStatus::Loaded) << "said once";
    EXPECT_FALSE(again.ended);
    EXPECT_TRUE(ShowsLoadOf(content_));

    // Clamped at the load: said then, and followed on.
    TearDown();
    SetUp();
    Write(Bytes(u"U_0=4,1\r\nU_60=-2\r\n", true));
    ASSERT_EQ(Load().status, LoadStatus::ValuesClamped);
    EXPECT_FALSE(follower_.Ended());
    Append(Bytes(u"U_120=70\r\n" + KeyedLines(20, 2)));
    const FollowStep later = Look();
    EXPECT_EQ(later.warning, LoadStatus::Loaded) << "the load said it";
    EXPECT_TRUE(later.changed);
    EXPECT_TRUE(ShowsLoadOf(content_));

    // In a last line still being written: said once it is on show.
    TearDown();
    SetUp();
    Write(Bytes(u"U_0=4,1\r\n", true));
    ASSERT_EQ(Load().status, LoadStatus::Loaded);
    Append(Bytes(u"U_60=90"));
    LoadStatus said = LoadStatus::Loaded;
    for (int look = 0; look < 3; ++look)
        if (const FollowStep step = Look(); step.warning != LoadStatus::Loaded)
            said = step.warning;
    EXPECT_EQ(said, LoadStatus::ValuesClamped);
    EXPECT_EQ(Graph().values[static_cast<size_t>(Graph().lastIndex)], 65535);
    EXPECT_TRUE(ShowsLoadOf(content_));
}

TEST_F(FollowTest, ACutLoadIsNotFollowed)
{
    Write(Cat(Bytes(KeyedLines(0, 5) + u"\r\n", true), Bytes(KeyedLines(5, 5))));
    ASSERT_EQ(Load().status, LoadStatus::DataLeftUnread);
    EXPECT_TRUE(follower_.Ended());
    Append(Bytes(KeyedLines(10, 5)));
    EXPECT_TRUE(Look().ended);

    RecordingFollower unused;
    EXPECT_TRUE(unused.Ended());
    EXPECT_TRUE(store_->Follow(1, unused, ReadTail(file_, unused.NextRequest())).ended);
    EXPECT_FALSE(store_->Follow(3, follower_, {}).changed);  // no graph 3
}

}  // namespace
}  // namespace lumvex::test
