/*
 * Checks the figures worked out for a single graph, the text and CSV tables built from several,
 * and the reading of a cutoff voltage. Recordings are written as short texts and passed through
 * the test reader, so the summaries work on loaded graphs rather than on records filled in by
 * hand. The graph's name is set after loading, and its extension decides from which side a cutoff
 * is reached. Voltages in the expected figures are whole numbers in the graph's own resolution,
 * while cutoffs are given in volts. The table tests share one set of four graphs, whose order
 * gives the slot numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/comma_locale.h"
#include "tests/graphs/reader_test_util.h"
#include "tools/lumvex-plot/summary.h"

namespace lumvex {

// Stands outside the unnamed namespace because GoogleTest looks it up in the namespace of
// GraphSummary; inside, it would not be found. A cutoff that was not reached prints as "none",
// which keeps it apart from one reached at time 0.
void PrintTo(const GraphSummary& s, std::ostream* os)
{
    *os << "{points " << s.points << ", times " << s.firstTime << ".." << s.lastTime << " (" << s.duration
        << "), values " << s.firstValue << ".." << s.lastValue << " in " << s.lowestValue << ".." << s.highestValue
        << " at " << s.valueResolution << ", direction " << static_cast<int>(s.cutoffDirection) << ", cutoff "
        << (s.cutoffTime ? std::to_string(*s.cutoffTime) : "none") << "}";
}

namespace {

// A graph as the Add-graph load leaves it, from the recording's text.
std::unique_ptr<GraphRecord> Graph(std::u16string name, std::u16string_view text)
{
    test::Loaded loaded = test::Read(test::Utf16Le(text, true));
    EXPECT_TRUE(loaded.result.Added()) << "fixture did not load";
    // The name must be in place before the graph is summarised, since the cutoff direction is read
    // from its extension.
    loaded.slot->name = std::move(name);
    return std::move(loaded.slot);
}

// A table-layout recording of `count` points ten seconds apart: 4.000 V, but
// `lowAt` holds 3.000 V and `lowerAt` 2.000 V.
std::u16string LongTable(int count, int lowAt, int lowerAt)
{
    std::u16string text = u"Секунды\tВольты\t\r\n";
    for (int i = 0; i < count; ++i) {
        // When both positions are equal, lowAt wins. A position outside 0 to count - 1 simply
        // leaves that dip out.
        const char* v = i == lowAt ? "3,000" : i == lowerAt ? "2,000" : "4,000";
        const std::string line = std::to_string(i * 10) + "\t" + v + "\t\r\n";
        text.append(line.begin(), line.end());
    }
    return text;
}

using D = CutoffDirection;

struct SummaryCase {
    const char* name;
    std::u16string file;
    std::u16string text;
    // In volts whatever the graph's resolution; nullopt means that no cutoff is asked for.
    std::optional<double> cutoff;
    // Filled by position: points; first time, last time and duration; first, last, lowest and
    // highest value; resolution; direction; cutoff time. Values are stored in thousandths of a
    // volt with resolution 10 and in hundredths with 100, so 4100 is 4.100 V and 5250 is 52.50 V.
    GraphSummary expected;
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class Summaries : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summaries, FiguresOfOneGraph)
{
    const SummaryCase& c = GetParam();
    const auto graph = Graph(c.file, c.text);
    // The whole summary is compared at once, so a case has to state every figure, including those
    // it is not about.
    EXPECT_EQ(SummarizeGraph(*graph, c.cutoff), c.expected);
}

// Falls by 0.1 V a minute from 4.100 V to 3.800 V. Cases also load it under other extensions,
// which shows that the direction follows the name and not the shape of the curve.
constexpr auto kDischarge = u"U_0=4,100\r\nU_60=4,000\r\nU_120=3,900\r\nU_180=3,800\r\n";

// In Discharge, 4100 and 4000 lie above the cutoff of 3900 and the third point equals it, so the
// time is 120. ChargeNeverReached asks for 4.101 V, one thousandth over the highest value, and
// gets no time. First and last follow the order in the file, not the clock: times 100, 50, 20 give
// a duration of 20 - 100 = -80. A graph without points has zeros for its times and values and no
// cutoff time, yet keeps its direction.
INSTANTIATE_TEST_SUITE_P(
    Cases, Summaries,
    ::testing::Values(
        // At or below for a discharge; a point exactly at the cutoff reaches it.
        SummaryCase{"Discharge", u"cell.raz", kDischarge, 3.9, {4, 0, 180, 180, 4100, 3800, 3800, 4100, 10, D::AtOrBelow, 120}},
        // The first point that gets there, not a later one after the curve recovers.
        SummaryCase{"DischargeThatRecovers",
                    u"cell.raz",
                    u"U_0=4,0\r\nU_60=3,5\r\nU_120=3,9\r\nU_180=3,4\r\n",
                    3.5,
                    {4, 0, 180, 180, 4000, 3400, 3400, 4000, 10, D::AtOrBelow, 60}},
        // At or above for a charge.
        SummaryCase{"Charge",
                    u"cell.zar",
                    u"U_0=3,300\r\nU_600=3,900\r\nU_1200=4,200\r\nU_1800=4,150\r\n",
                    4.2,
                    {4, 0, 1800, 1800, 3300, 4150, 3300, 4200, 10, D::AtOrAbove, 1200}},
        SummaryCase{"DischargeNeverReached", u"cell.raz", kDischarge, 3.0, {4, 0, 180, 180, 4100, 3800, 3800, 4100, 10, D::AtOrBelow, {}}},
        SummaryCase{"ChargeNeverReached", u"cell.zar", kDischarge, 4.101, {4, 0, 180, 180, 4100, 3800, 3800, 4100, 10, D::AtOrAbove, {}}},
        SummaryCase{"SinglePoint", u"one.zar", u"U_30=3,7\r\n", 3.7, {1, 30, 30, 0, 3700, 3700, 3700, 3700, 10, D::AtOrAbove, 30}},
        // A first value over 20 V stores hundredths; the cutoff is still in volts.
        SummaryCase{"Hundredths",
                    u"pack.raz",
                    u"Секунды\tВольты\t\r\n0\t52,50\t\r\n60\t50,00\t\r\n120\t48,25\t\r\n",
                    50.0,
                    {3, 0, 120, 120, 5250, 4825, 4825, 5250, 100, D::AtOrBelow, 60}},
        // A cut file: the 30000 kept points only; the dropped 30001st would be the lowest.
        SummaryCase{"CutToTheSlot",
                    u"long.raz",
                    LongTable(kMaxPoints + 1, kMaxPoints - 1, kMaxPoints),
                    2.5,
                    {kMaxPoints, 0, 299990, 299990, 4000, 3000, 3000, 4000, 10, D::AtOrBelow, {}}},
        SummaryCase{"TimesRunBackwards",
                    u"odd.raz",
                    u"U_100=4,1\r\nU_50=4,0\r\nU_20=3,9\r\n",
                    std::nullopt,
                    {3, 100, 20, -80, 4100, 3900, 3900, 4100, 10, D::AtOrBelow, {}}},
        // The difference of two 32-bit times needs 64 bits.
        SummaryCase{"WidestTimes",
                    u"wide.raz",
                    u"U_-2147483648=4,1\r\nU_2147483647=4,0\r\n",
                    std::nullopt,
                    {2, INT32_MIN, INT32_MAX, int64_t{4294967295}, 4100, 4000, 4000, 4100, 10, D::AtOrBelow, {}}},
        SummaryCase{"UpperCaseExtension", u"CELL.RAZ", kDischarge, 3.9, {4, 0, 180, 180, 4100, 3800, 3800, 4100, 10, D::AtOrBelow, 120}},
        SummaryCase{"OtherExtensionHasNoDirection",
                    u"cell.txt",
                    kDischarge,
                    3.9,
                    {4, 0, 180, 180, 4100, 3800, 3800, 4100, 10, D::Unknown, {}}},
        SummaryCase{"NoCutoffAsked", u"cell.raz", kDischarge, std::nullopt, {4, 0, 180, 180, 4100, 3800, 3800, 4100, 10, D::AtOrBelow, {}}},
        SummaryCase{"NoPoints", u"empty.raz", u"Секунды\tВольты\t\r\n", 3.0, {0, 0, 0, 0, 0, 0, 0, 0, 10, D::AtOrBelow, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the part after the last dot counts, so run.raz.bak has no direction, and a name without a
// dot has none even if it ends in raz.
TEST(CutoffDirection, ToldByTheExtensionInAnyCase)
{
    const struct {
        std::u16string name;
        CutoffDirection direction;
    } cases[] = {
        {u"run.raz", D::AtOrBelow}, {u"run.Zar", D::AtOrAbove}, {u"run.ZAR", D::AtOrAbove},
        {u"run.raz.bak", D::Unknown}, {u"run.rz", D::Unknown},      {u"raz", D::Unknown},
        {u"runraz", D::Unknown},      {u"", D::Unknown},            {u"разряд.raz", D::AtOrBelow},
    };
    // Narrowing the name garbles Cyrillic letters, which affects only the failure message.
    for (const auto& c : cases)
        EXPECT_EQ(CutoffDirectionOf(c.name), c.direction) << std::string(c.name.begin(), c.name.end());
}

// The whole text must be one finite decimal number. Spaces at either end, a unit, a second
// separator, hexadecimal, nan, inf and a value too large for a double, such as 1e999, all give
// nullopt. A sign and an exponent are accepted, so range is not judged here.
TEST(ParseVolts, DecimalNumbersWithAPointOrAComma)
{
    const struct {
        const char* text;
        std::optional<double> volts;
    } cases[] = {
        {"3", 3.0},     {"3.9", 3.9},          {"3,9", 3.9},       {"0.001", 0.001},  {"-1", -1.0},
        {"1e1", 10.0},  {"", std::nullopt},    {"abc", std::nullopt}, {"3.9V", std::nullopt},
        {" 3.9", std::nullopt}, {"3.9 ", std::nullopt}, {"1,2,3", std::nullopt}, {"3..9", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e999", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseVolts(c.text), c.volts) << "'" << c.text << "'";
}

// Four slots: thousandths, hundredths with a Cyrillic name, no points, and a
// name that needs quoting in CSV and holds a line break.
class SummaryTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        graphs.push_back(*Graph(u"cell.raz", u"U_0=4,100\r\nU_60=4,000\r\nU_120=3,900\r\n"));
        // The last time, 7265 s, is 2 × 3600 + 60 + 5, so hours, minutes and seconds are all
        // non-zero in the text table as 2ч 1м 5с.
        graphs.push_back(*Graph(u"Пакет 48 В.zar", u"Секунды\tВольты\t\r\n0\t52,50\t\r\n3600\t51,25\t\r\n7265\t53,00\t\r\n"));
        graphs.push_back(*Graph(u"empty.raz", u"Секунды\tВольты\t\r\n"));
        graphs.push_back(*Graph(u"a,\"b\"\n.txt", u"U_5=1,5\r\n"));
    }
    std::string Format(SummaryFormat format, std::optional<double> cutoff)
    {
        return FormatSummary(graphs, SummaryOptions{true, format, cutoff});
    }
    // The position sets the slot column, counted from 1. Adding or moving a graph changes the
    // expected tables below.
    std::vector<GraphRecord> graphs;
};

TEST_F(SummaryTable, TextIsAlignedByCharactersNotBytes)
{
    // The longest name, Пакет 48 В.zar, has 14 characters but 20 bytes in UTF-8; padding by bytes
    // would shift the other rows by six. A dash marks figures that a graph without points lacks,
    // and a question mark a cutoff whose direction is unknown. The line break in the fourth name
    // appears as U+FFFD, the three bytes EF BF BD, so that the row stays on one line.
    const std::string expected =
        "slot  file            points  first time  last time  duration  first V  last V  lowest V  highest V  reaches 3.9 V\n"
        "   1  cell.raz             3    0ч 0м 0с   0ч 2м 0с  0ч 2м 0с    4.100   3.900     3.900      4.100       0ч 2м 0с\n"
        "   2  Пакет 48 В.zar       3    0ч 0м 0с   2ч 1м 5с  2ч 1м 5с    52.50   53.00     51.25      53.00       0ч 0м 0с\n"
        "   3  empty.raz            0           —          —         —        —       —         —          —              —\n"
        "   4  a,\"b\"\xEF\xBF\xBD.txt           1    0ч 0м 5с   0ч 0м 5с  0ч 0м 0с    1.500   1.500     1.500      1.500              ?\n";
    EXPECT_EQ(Format(SummaryFormat::Text, 3.9), expected);
}

TEST_F(SummaryTable, TextWithoutCutoffHasNoCutoffColumn)
{
    const std::string text = Format(SummaryFormat::Text, std::nullopt);
    // The first line is compared in full, so a column added at its end would fail the test; the
    // search after it covers the rows as well.
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "slot  file            points  first time  last time  duration  first V  last V  lowest V  highest V");
    EXPECT_EQ(text.find("reaches"), std::string::npos);
}

TEST_F(SummaryTable, CsvHasPlainNumbersAndQuotedNames)
{
    // Unlike the text table, CSV keeps the line break inside the quoted name and doubles the
    // quotes. Figures that do not exist are empty fields, so every row still has eleven columns.
    // An unknown direction also leaves the last field empty, where the text shows a question mark.
    EXPECT_EQ(Format(SummaryFormat::Csv, 3.9),
              "slot,file,points,first_seconds,last_seconds,duration_seconds,first_volts,last_volts,lowest_volts,"
              "highest_volts,cutoff_seconds\n"
              "1,cell.raz,3,0,120,120,4.100,3.900,3.900,4.100,120\n"
              "2,Пакет 48 В.zar,3,0,7265,7265,52.50,53.00,51.25,53.00,0\n"
              "3,empty.raz,0,,,,,,,,\n"
              "4,\"a,\"\"b\"\"\n.txt\",1,5,5,0,1.500,1.500,1.500,1.500,\n");
    const std::string withoutCutoff = Format(SummaryFormat::Csv, std::nullopt);
    // The + 1 takes in the line break, which proves that nothing follows highest_volts.
    EXPECT_EQ(withoutCutoff.substr(0, withoutCutoff.find('\n') + 1),
              "slot,file,points,first_seconds,last_seconds,duration_seconds,first_volts,last_volts,lowest_volts,"
              "highest_volts\n");
}

// Under a desktop's Russian locale the C library writes and reads "3,9";
// the summary and the cutoff must not follow it.
TEST_F(SummaryTable, SameUnderACommaLocale)
{
    // Both tables have to be made before the locale changes, as they are the reference for the
    // comparison.
    const std::string text = Format(SummaryFormat::Text, 3.9);
    const std::string csv = Format(SummaryFormat::Csv, 3.9);
    // The locale is in force from here to the end of the test. If it cannot be set up, why() gives
    // the reason and the test is skipped rather than passed without having checked anything.
    testing::CommaLocaleScope comma;
    if (!comma.why().empty())
        GTEST_SKIP() << comma.why();
    EXPECT_EQ(Format(SummaryFormat::Text, 3.9), text);
    EXPECT_EQ(Format(SummaryFormat::Csv, 3.9), csv);
    // A parser that followed the locale would stop at the point and miss the .25. The value 3.25
    // is exact in binary, so plain equality holds.
    EXPECT_EQ(ParseVolts("3.25"), 3.25);
    EXPECT_EQ(ParseVolts("3,25"), 3.25);
}

}  // namespace
}  // namespace lumvex
