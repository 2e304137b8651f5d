#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "graphs/graph_store.h"
#include "tests/common/recordings.h"

namespace lumvex {
namespace {

using testing::Ascii16;

// Index of a point beyond every signed graph's last one.
constexpr int kTail = 7;

void Load(GraphStore& store, const std::u16string& text, const std::u16string& name)
{
    const std::vector<uint8_t> bytes = testing::Utf16Le(text, true);
    MemorySource source(bytes);
    ASSERT_TRUE(store.Add(source, name).Added());
}

// Every slot gets a distinct signature so any copy shows where it came from:
// slot n is named "slotn" and holds n points, the first n V (slot 3: 30 V, in
// hundredths); beyond its last point, at kTail, it holds a point of (n s, n mV)
// left there by an earlier, longer graph. Then the graphs from `count` + 1 up
// are removed, which copies nothing.
std::unique_ptr<GraphStore> Signed(int32_t count = kSlotCount)
{
    auto store = std::make_unique<GraphStore>();
    for (int s = 0; s < kSlotCount; ++s) {
        std::u16string text = u"Секунды\r\n";
        for (int i = 0; i <= kTail; ++i)
            text += i == kTail ? Ascii16(std::to_string(s + 1) + "\t0,00" + std::to_string(s + 1) + "\t\r\n")
                               : Ascii16(std::to_string(100 + i) + "\t1\t\r\n");
        Load(*store, text, u"long");
    }
    store->RemoveAll();
    for (int s = 0; s < kSlotCount; ++s) {
        std::u16string text = u"Секунды\r\n";
        for (int i = 0; i <= s; ++i)
            text += Ascii16(std::to_string(i) + "\t" + (i > 0 ? "4" : s == 2 ? "30" : std::to_string(s + 1)) +
                            "\t\r\n");
        Load(*store, text, u"slot" + std::u16string(1, char16_t(u'1' + s)));
    }
    for (int n = kSlotCount; n > count; --n)
        store->Remove(n);
    return store;
}

// Which original slot (1..5) now sits in each slot.
std::string Layout(const GraphStore& store)
{
    std::string out;
    for (const GraphRecord& g : store.Slots())
        out += static_cast<char>(g.name.back());
    return out;
}

struct RemoveCase {
    int command;      // 1..5 for "№N", 0 for delete-all
    int countBefore;
    int countAfter;
    FollowUp followUp;
    const char* layout;  // slots 1..5 after the command
};

// The whole command-by-count table.
constexpr RemoveCase kCases[] = {
    {1, 0, 0, FollowUp::None, "12345"},     {1, 1, 0, FollowUp::EmptyView, "12345"},
    {1, 2, 1, FollowUp::ReRender, "23455"}, {1, 3, 2, FollowUp::ReRender, "23455"},
    {1, 4, 3, FollowUp::ReRender, "23455"}, {1, 5, 4, FollowUp::ReRender, "23455"},
    {2, 0, 0, FollowUp::None, "12345"},     {2, 1, 1, FollowUp::None, "12345"},
    {2, 2, 1, FollowUp::ReRender, "12345"}, {2, 3, 2, FollowUp::ReRender, "13455"},
    {2, 4, 3, FollowUp::ReRender, "13455"}, {2, 5, 4, FollowUp::ReRender, "13455"},
    {3, 0, 0, FollowUp::None, "12345"},     {3, 1, 1, FollowUp::None, "12345"},
    {3, 2, 2, FollowUp::None, "12345"},     {3, 3, 2, FollowUp::ReRender, "12345"},
    {3, 4, 3, FollowUp::ReRender, "12455"}, {3, 5, 4, FollowUp::ReRender, "12455"},
    {4, 0, 0, FollowUp::None, "12345"},     {4, 1, 1, FollowUp::None, "12345"},
    {4, 2, 2, FollowUp::None, "12345"},     {4, 3, 3, FollowUp::None, "12345"},
    {4, 4, 3, FollowUp::ReRender, "12345"}, {4, 5, 4, FollowUp::ReRender, "12355"},
    {5, 0, 0, FollowUp::None, "12345"},     {5, 1, 1, FollowUp::None, "12345"},
    {5, 2, 2, FollowUp::None, "12345"},     {5, 3, 3, FollowUp::None, "12345"},
    {5, 4, 4, FollowUp::None, "12345"},     {5, 5, 4, FollowUp::ReRender, "12345"},
    {0, 0, 0, FollowUp::EmptyView, "12345"}, {0, 1, 0, FollowUp::EmptyView, "12345"},
    {0, 2, 0, FollowUp::EmptyView, "12345"}, {0, 3, 0, FollowUp::EmptyView, "12345"},
    {0, 4, 0, FollowUp::EmptyView, "12345"}, {0, 5, 0, FollowUp::EmptyView, "12345"},
};

TEST(GraphStore, EveryCommandAgainstEveryCount)
{
    for (const RemoveCase& c : kCases) {
        SCOPED_TRACE(::testing::Message() << "command " << c.command << " count " << c.countBefore);
        auto store = Signed(c.countBefore);
        ASSERT_EQ(Layout(*store), "12345");
        const FollowUp f = c.command == 0 ? store->RemoveAll() : store->Remove(c.command);
        EXPECT_EQ(store->Count(), c.countAfter);
        EXPECT_EQ(store->Shown().size(), static_cast<size_t>(c.countAfter));
        EXPECT_EQ(f, c.followUp);
        EXPECT_EQ(Layout(*store), c.layout);
    }
}

TEST(GraphStore, ShiftCopiesWholeRecordsAndLeavesSlotFive)
{
    auto store = Signed(2);  // the shift runs past the count, up to slot 5
    ASSERT_EQ(store->Remove(1), FollowUp::ReRender);
    for (int s = 0; s < 4; ++s) {
        const GraphRecord& g = store->Slots()[s];
        const int from = s + 2;  // original slot number now here
        EXPECT_EQ(g.lastIndex, from - 1);
        EXPECT_EQ(g.values[0], 1000 * from);
        EXPECT_EQ(g.values[kTail], from) << "storage beyond lastIndex is copied too";
        EXPECT_EQ(g.times[kTail], from);
        EXPECT_EQ(g.valueResolution, from == 3 ? kHundredths : kThousandths) << "the unit moves with its graph";
    }
    const GraphRecord& five = store->Slots()[4];
    EXPECT_EQ(five.name, u"slot5");
    EXPECT_EQ(five.lastIndex, 4);
    EXPECT_EQ(five.values[0], 5000);
}

TEST(GraphStore, OutOfRangeNumbersDoNothing)
{
    auto store = Signed();
    for (int n : {-1, 0, 6, 100}) {
        EXPECT_EQ(store->Remove(n), FollowUp::None);
        EXPECT_EQ(store->Count(), 5);
        EXPECT_EQ(Layout(*store), "12345");
    }
}

TEST(GraphStore, NewStorageIsZeroed)
{
    auto store = std::make_unique<GraphStore>();
    EXPECT_EQ(store->Count(), 0);
    EXPECT_TRUE(store->Shown().empty());
    EXPECT_EQ(store->Unit(), kThousandths);
    for (const GraphRecord& g : store->Slots()) {
        EXPECT_EQ(g.lastIndex, -1);
        EXPECT_TRUE(g.name.empty());
        for (int i : {0, 1, kMaxPoints / 2, kMaxPoints - 1}) {
            EXPECT_EQ(g.values[i], 0);
            EXPECT_EQ(g.times[i], 0);
        }
    }
}

TEST(GraphStore, DisplayResolutionIsCoarsestLoadedUnit)
{
    auto slots = std::make_unique<GraphSlots>();
    (*slots)[0].valueResolution = kThousandths;
    (*slots)[1].valueResolution = kHundredths;
    const std::span<const GraphRecord> all(*slots);
    EXPECT_EQ(DisplayResolution(all.first(1), kHundredths), kThousandths);
    EXPECT_EQ(DisplayResolution(all.first(2), kThousandths), kHundredths);
    EXPECT_EQ(DisplayResolution(all.first(0), kHundredths), kHundredths) << "nothing loaded keeps the window's unit";
    // Slots above the count do not count.
    (*slots)[0].valueResolution = kHundredths;
    (*slots)[1].valueResolution = kThousandths;
    EXPECT_EQ(DisplayResolution(all.first(1), kThousandths), kHundredths);
}

// The store's unit follows what is on show: hundredths while a graph in
// hundredths is loaded, and no deletion to an empty store changes it.
TEST(GraphStore, TheUnitFollowsTheGraphsOnShow)
{
    auto store = Signed(2);  // slots 1 and 2 in thousandths
    EXPECT_EQ(store->Unit(), kThousandths);
    Load(*store, u"U_0=48,5\r\n", u"pack.zar");  // above 20 V: hundredths
    EXPECT_EQ(store->Unit(), kHundredths);
    Load(*store, u"U_0=4,1\r\n", u"cell.raz");
    EXPECT_EQ(store->Unit(), kHundredths) << "a later thousandths graph is shown in hundredths too";
    ASSERT_EQ(store->Remove(3), FollowUp::ReRender);
    EXPECT_EQ(store->Unit(), kThousandths) << "the graph in hundredths is gone";
    Load(*store, u"U_0=48,5\r\n", u"pack.zar");
    ASSERT_EQ(store->RemoveAll(), FollowUp::EmptyView);
    EXPECT_EQ(store->Unit(), kHundredths) << "emptied, the store keeps the unit it showed";
}

// Loads that ran beside each other are adopted in file order: a graph read
// into the second free slot, while the first free slot's load added nothing,
// moves down into the first free slot, whole, and the failed load's content
// goes where it came from; named and counted as Add would.
TEST(GraphStore, AdoptMovesALaterFreeSlotDown)
{
    auto store = Signed(2);
    const std::span<GraphRecord> free = store->FreeSlots();
    ASSERT_EQ(free.size(), 3u);
    ASSERT_EQ(free[0].name, u"slot3");
    const std::vector<uint8_t> unknown = testing::Utf16Le(u"просто текст\r\n", true);
    const std::vector<uint8_t> pack = testing::Utf16Le(u"U_0=48,5\r\nU_60=48,25\r\nU_120=48\r\n", true);
    MemorySource failedSource(unknown), loadedSource(pack);
    const LoadResult failed = ReadRecording(failedSource, free[0]);
    const LoadResult loaded = ReadRecording(loadedSource, free[1]);
    ASSERT_EQ(failed.status, LoadStatus::UnknownLayout);
    ASSERT_EQ(loaded.status, LoadStatus::Loaded);
    EXPECT_EQ(store->Count(), 2) << "nothing shown changes under the loads";

    store->Adopt(free[1], loaded, u"pack.zar");
    ASSERT_EQ(store->Count(), 3);
    const GraphRecord& third = store->Shown()[2];
    EXPECT_EQ(third.name, u"pack.zar");
    EXPECT_EQ(third.lastIndex, 2);
    EXPECT_EQ(third.valueResolution, kHundredths);
    EXPECT_EQ(third.values[0], 4850);
    EXPECT_EQ(third.values[2], 4800);
    EXPECT_EQ(third.times[2], 120);
    EXPECT_EQ(store->Unit(), kHundredths);
    EXPECT_EQ(store->Slots()[3].name, u"slot3") << "the slot that added nothing took the other's place";
    EXPECT_EQ(store->Slots()[3].lastIndex, 2);
    EXPECT_EQ(Layout(*store).substr(0, 2), "12") << "the graphs on show stay where they were";

    // The first free slot adopted in place, as a load beside none.
    const std::span<GraphRecord> next = store->FreeSlots();
    const std::vector<uint8_t> cell = testing::Utf16Le(u"U_0=4,1\r\n", true);
    MemorySource cellBytes(cell);
    const LoadResult alone = ReadRecording(cellBytes, next[0]);
    store->Adopt(next[0], alone, u"cell.raz");
    ASSERT_EQ(store->Count(), 4);
    EXPECT_EQ(store->Shown()[3].name, u"cell.raz");
    EXPECT_EQ(store->Shown()[3].values[0], 4100);
    EXPECT_EQ(store->Shown()[2].name, u"pack.zar");
}

TEST(GraphStore, ValuesAreBroughtToTheShownUnit)
{
    EXPECT_EQ(ValueInUnit(12345, kThousandths, kThousandths), 12345);
    EXPECT_EQ(ValueInUnit(12345, kThousandths, kHundredths), 1234);  // 12.345 V -> 12.34 V
    EXPECT_EQ(ValueInUnit(65535, kThousandths, kHundredths), 6553);
    EXPECT_EQ(ValueInUnit(4800, kHundredths, kHundredths), 4800);
}

}  // namespace
}  // namespace lumvex
