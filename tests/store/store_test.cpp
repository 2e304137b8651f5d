#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphs/graph_record.h"

namespace lumvex {
namespace {

// Every slot gets a distinct signature so any copy shows where it came from.
std::unique_ptr<GraphSlots> Signed()
{
    auto slots = std::make_unique<GraphSlots>();
    for (int s = 0; s < kSlotCount; ++s) {
        GraphRecord& g = (*slots)[s];
        g.name = u"slot" + std::u16string(1, char16_t(u'1' + s));
        g.lastIndex = s;  // slot 1 has one point, slot 5 five
        g.values[0] = static_cast<uint16_t>(1000 * (s + 1));
        g.values[kMaxPoints - 1] = static_cast<uint16_t>(s + 1);  // beyond lastIndex: copied all the same
        g.times[kMaxPoints - 1] = s + 1;
        g.valueResolution = s == 2 ? kHundredths : kThousandths;
    }
    return slots;
}

// Which original slot (1..5) now sits in each slot.
std::string Layout(const GraphSlots& slots)
{
    std::string out;
    for (const GraphRecord& g : slots)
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
        auto slots = Signed();
        int32_t count = c.countBefore;
        const FollowUp f = c.command == 0 ? RemoveAllGraphs(count) : RemoveGraph(*slots, count, c.command);
        EXPECT_EQ(count, c.countAfter);
        EXPECT_EQ(f, c.followUp);
        EXPECT_EQ(Layout(*slots), c.layout);
    }
}

TEST(GraphStore, ShiftCopiesWholeRecordsAndLeavesSlotFive)
{
    auto slots = Signed();
    int32_t count = 2;  // the shift runs past the count, up to slot 5
    ASSERT_EQ(RemoveGraph(*slots, count, 1), FollowUp::ReRender);
    for (int s = 0; s < 4; ++s) {
        const GraphRecord& g = (*slots)[s];
        const int from = s + 2;  // original slot number now here
        EXPECT_EQ(g.lastIndex, from - 1);
        EXPECT_EQ(g.values[0], 1000 * from);
        EXPECT_EQ(g.values[kMaxPoints - 1], from) << "storage beyond lastIndex is copied too";
        EXPECT_EQ(g.times[kMaxPoints - 1], from);
        EXPECT_EQ(g.valueResolution, from == 3 ? kHundredths : kThousandths) << "the unit moves with its graph";
    }
    const GraphRecord& five = (*slots)[4];
    EXPECT_EQ(five.name, u"slot5");
    EXPECT_EQ(five.lastIndex, 4);
    EXPECT_EQ(five.values[0], 5000);
}

TEST(GraphStore, OutOfRangeNumbersDoNothing)
{
    auto slots = Signed();
    for (int n : {-1, 0, 6, 100}) {
        int32_t count = 5;
        EXPECT_EQ(RemoveGraph(*slots, count, n), FollowUp::None);
        EXPECT_EQ(count, 5);
        EXPECT_EQ(Layout(*slots), "12345");
    }
}

TEST(GraphStore, NewStorageIsZeroed)
{
    auto slots = std::make_unique<GraphSlots>();
    for (const GraphRecord& g : *slots) {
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
    EXPECT_EQ(DisplayResolution(*slots, 1, kHundredths), kThousandths);
    EXPECT_EQ(DisplayResolution(*slots, 2, kThousandths), kHundredths);
    EXPECT_EQ(DisplayResolution(*slots, 0, kHundredths), kHundredths) << "nothing loaded keeps the window's unit";
    // Slots above the count do not count.
    (*slots)[0].valueResolution = kHundredths;
    (*slots)[1].valueResolution = kThousandths;
    EXPECT_EQ(DisplayResolution(*slots, 1, kThousandths), kHundredths);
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
