// The recording reader over small byte fixtures: layout detection, the line
// rule, both reading procedures and the unit of a load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_test_util.h"

namespace lumvex::test {
namespace {

constexpr auto K = RecordingLayout::Keyed;
constexpr auto T = RecordingLayout::Table;
constexpr auto U = RecordingLayout::Unknown;

struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    LoadStatus status;
    RecordingLayout layout;
    int32_t unit;
    std::vector<Point> points;
};

std::u16string Spaces(size_t n) { return std::u16string(n, u' '); }

// Each fixture is UTF-16LE text built by Utf16Le(); "bom" cases start with FF FE.
std::vector<Case> Cases()
{
    const LoadStatus ok = LoadStatus::Loaded;
    const LoadStatus unknown = LoadStatus::UnknownLayout;
    const LoadStatus left = LoadStatus::DataLeftUnread;
    const LoadStatus tooLong = LoadStatus::LineTooLong;
    const LoadStatus clamped = LoadStatus::ValuesClamped;
    // Padding: a prefix of n units, longest.substr(n + 2) and CR LF make a line of exactly the bound.
    const std::u16string longest(kMaxLineUnits - 2, u'7');
    std::u16string nuls(kMaxLineUnits, u'\0');
    std::vector<uint8_t> oddTail = Utf16Le(u"U_0=1\r\nU_1=2", true);
    oddTail.push_back('3');  // a lone byte: with its missing half it would read as "3"
    std::vector<uint8_t> oddAfterLf = Utf16Le(u"U_0=1\r\n", true);
    oddAfterLf.push_back('U');
    std::vector<uint8_t> nulInside = Utf16Le(u"U_1", true);
    nulInside.insert(nulInside.end(), {0, 0});  // one NUL unit between "U_1" and "0=4,2"
    auto rest = Utf16Le(u"0=4,2\r\n");
    nulInside.insert(nulInside.end(), rest.begin(), rest.end());

    return {
        // The worked example: repeats of a stored value are not kept, the empty line ends the data.
        {"keyed worked example", Utf16Le(u"U_0=12,345\r\nU_10=12,345\r\nU_20=12,3451\r\nU_30=12,344\r\n\r\n", true), ok, K,
         10, {{0, 12345}, {30, 12344}}},
        {"keyed 1, 2, 2: the last line adds nothing", Utf16Le(u"U_0=1\r\nU_10=2\r\nU_20=2\r\n", true), ok, K, 10,
         {{0, 1000}, {10, 2000}}},
        {"keep rule compares stored values, not texts", Utf16Le(u"U_0=1,0001\r\nU_5=1,0002\r\nU_9=1,001\r\n", true), ok,
         K, 10, {{0, 1000}, {9, 1001}}},
        {"a repeat run keeps its first line's time", Utf16Le(u"U_0=1\r\nU_1=2\r\nU_2=2\r\nU_3=2\r\nU_4=3\r\n", true), ok, K,
         10, {{0, 1000}, {1, 2000}, {4, 3000}}},
        {"keyed line without equals: time 0, value 0, reading goes on", Utf16Le(u"U_0=1\r\nU_12\r\nU_20=3\r\n", true), ok,
         K, 10, {{0, 1000}, {0, 0}, {20, 3000}}},
        {"keyed line without underscore ends the data", Utf16Le(u"U_0=1\r\nX=2\r\nU_20=3\r\n", true), left, K, 10,
         {{0, 1000}}},
        {"equals before the underscore: empty time text", Utf16Le(u"U_0=1\r\nA=5_7\r\n", true), ok, K, 10,
         {{0, 1000}, {0, 5000}}},
        {"time text 12,5 is 12 s; only the value's comma is a point", Utf16Le(u"U_12,5=1,5\r\n", true), ok, K, 10,
         {{12, 1500}}},
        {"spaces around both texts", Utf16Le(u"U_ 5 =  4,2 \r\n", true), ok, K, 10, {{5, 4200}}},
        {"text before the marker on its line is ignored", Utf16Le(u"Запись: U_5=3,3\r\n", true), ok, K, 10, {{5, 3300}}},
        {"last line without LF", Utf16Le(u"U_0=1\r\nU_7=2,5", true), ok, K, 10, {{0, 1000}, {7, 2500}}},
        {"last line ends in CR alone", Utf16Le(u"U_0=1\r\nU_7=2,5\r", true), ok, K, 10, {{0, 1000}, {7, 2500}}},
        {"a NUL unit inside a line is dropped", nulInside, ok, K, 10, {{10, 4200}}},
        {"keyed file without BOM begins with U_", Utf16Le(u"U_0=12,345\r\nU_5=12,3\r\n"), ok, K, 10,
         {{0, 12345}, {5, 12300}}},
        // "U_" at the very first unit is keyed only while the head has no table marker.
        {"U_ first and a table marker later: a table", Utf16Le(u"U_0=1\r\nСекунды\t\r\n"), ok, T, 10, {}},
        {"table header beginning with U_ without BOM", Utf16Le(u"U_запись Секунды\tВ\t\r\n0\t4,2\t\r\n5\t4,1\t\r\n"), ok,
         T, 10, {{0, 4200}, {5, 4100}}},
        {"table header holding U_ is read as keyed", Utf16Le(u"Секунды U_\tB\r\n0\t4,2\t\r\n", true), ok, K, 10,
         {{0, 0}}},
        {"U_ split by the head's end is not a marker", Utf16Le(Spaces(998) + u"U_0=1\r\n", true), unknown, U, 10, {}},
        {"marker after 1000 units is not found", Utf16Le(Spaces(1000) + u"U_0=1\r\n", true), unknown, U, 10, {}},
        {"marker after a NUL in the head is not found", Utf16Le(std::u16string(u"x\0U_0=1\r\n", 9), true), unknown, U, 10,
         {}},
        {"marker ending on the head's last unit is found", Utf16Le(Spaces(997) + u"U_0=1\r\n", true), ok, K, 10,
         {{0, 1000}}},
        {"no marker at all", Utf16Le(u"0\t1\t\r\n", true), unknown, U, 10, {}},
        {"empty file", {}, unknown, U, 10, {}},
        {"one byte", {0x55}, unknown, U, 10, {}},
        {"big-endian file has no marker", {0xFE, 0xFF, 0, 'U', 0, '_', 0, '1', 0, '=', 0, '2'}, unknown, U, 10, {}},

        {"table: every line is a point", Utf16Le(u"Секунды\tВ\t\r\n0\t5\t\r\n10\t5\t\r\n20\t5\t\r\n", true), ok, T, 10,
         {{0, 5000}, {10, 5000}, {20, 5000}}},
        {"table: a single TAB gives an empty value", Utf16Le(u"Секунды\r\n120\t12,345\r\n", true), ok, T, 10, {{120, 0}}},
        {"table: value between first and last TAB", Utf16Le(u"Секунды\r\n0\t12,5\t3\t\r\n", true), ok, T, 10,
         {{0, 12500}}},
        {"table: header from a marker in mid-line, spaces around the time",
         Utf16Le(u"Запись\r\nвремя, Секунды\tнапряжение\r\n 7 \t3,7\t\r\n", true), ok, T, 10, {{7, 3700}}},
        {"table: a line without TAB ends the data", Utf16Le(u"Секунды\r\n1\t2\t\r\nконец\r\n3\t4\t\r\n"), left, T, 10,
         {{1, 2000}}},
        {"table: header then end of file", Utf16Le(u"Секунды\tВ\r\n", true), ok, T, 10, {}},
        {"table: header without LF at the end", Utf16Le(u"Секунды", true), ok, T, 10, {}},
        {"table: header then an empty line", Utf16Le(u"Секунды\r\n\r\n1\t2\t\r\n", true), left, T, 10, {}},
        {"table marker at index 0", Utf16Le(u"Секунды\r\n1\t2\t\r\n"), ok, T, 10, {{1, 2000}}},

        {"first value exactly 20 stays in thousandths", Utf16Le(u"U_0=20\r\nU_1=21\r\n", true), ok, K, 10,
         {{0, 20000}, {1, 21000}}},
        {"first value 20,001 switches to hundredths", Utf16Le(u"U_0=20,001\r\nU_1=10,03\r\n", true), ok, K, 100,
         {{0, 2000}, {1, 1003}}},
        {"only the first line decides the unit", Utf16Le(u"U_0=19\r\nU_1=25\r\n", true), ok, K, 10,
         {{0, 19000}, {1, 25000}}},
        {"table unit from its first line", Utf16Le(u"Секунды\r\n0\t48,12\t\r\n5\t48,2\t\r\n", true), ok, T, 100,
         {{0, 4812}, {5, 4820}}},
        {"1,005 and 1,001 are exact", Utf16Le(u"U_0=1,005\r\nU_1=1,001\r\n", true), ok, K, 10, {{0, 1005}, {1, 1001}}},
        {"digits below the unit are cut, not rounded", Utf16Le(u"U_0=4,1236\r\nU_1=4,1229\r\n", true), ok, K, 10,
         {{0, 4123}, {1, 4122}}},
        {"hundredths are cut too", Utf16Le(u"Секунды\r\n0\t48,126\t\r\n5\t48,5\t\r\n", true), ok, T, 100,
         {{0, 4812}, {5, 4850}}},

        // Out of range clamps instead of wrapping (-1.5 V would wrap to 64036,
        // 70 V to 4464), and the load says so: what is shown is not what the
        // file holds.
        {"negative and too high clamp", Utf16Le(u"U_0=-1,5\r\nU_1=70\r\nU_2=65,535\r\n", true), clamped, K, 10,
         {{0, 0}, {1, 65535}}},
        {"too high in hundredths clamps", Utf16Le(u"U_0=700\r\nU_1=655,35\r\nU_2=0\r\n", true), clamped, K, 100,
         {{0, 65535}, {2, 0}}},
        {"infinity and NaN clamp", Utf16Le(u"U_0=inf\r\nU_1=nan\r\nU_2=-infinity\r\nU_3=1e999\r\n", true), clamped,
         K, 100, {{0, 65535}, {1, 0}, {3, 65535}}},
        {"a later 80,5 V where the first value chose thousandths", Utf16Le(u"U_0=4,2\r\nU_60=80,5\r\n", true), clamped,
         K, 10, {{0, 4200}, {60, 65535}}},
        {"table: a negative value clamps", Utf16Le(u"Секунды\r\n0\t4,2\t\r\n60\t-3\t\r\n", true), clamped, T, 10,
         {{0, 4200}, {60, 0}}},
        {"the top of each unit and a sliver below 0 are no clamp",
         Utf16Le(u"U_0=4\r\nU_1=65,535\r\nU_2=-0,0005\r\nU_3=0,0009\r\n", true), ok, K, 10,
         {{0, 4000}, {1, 65535}, {2, 0}}},
        {"a clamp gives way to the other warnings", Utf16Le(u"U_0=99\r\n\r\nU_60=2\r\n", true), left, K, 100,
         {{0, 9900}}},
        {"a clamp in lines never read is none", Utf16Le(u"U_0=4\r\n\r\nКонец\r\nU=99\r\n", true), ok, K, 10,
         {{0, 4000}}},

        // A writer stopped mid-line: a last line without LF whose value is
        // empty or cut is no point (it would read as 0 V, or as 2 for "2,").
        {"keyed: last line cut after its equals sign", Utf16Le(u"U_0=1\r\nU_7=", true), ok, K, 10, {{0, 1000}}},
        {"keyed: last line cut in its time", Utf16Le(u"U_0=1\r\nU_1", true), ok, K, 10, {{0, 1000}}},
        {"keyed: last line cut at its decimal comma", Utf16Le(u"U_0=1\r\nU_7=2,", true), ok, K, 10, {{0, 1000}}},
        {"keyed: last line cut in its exponent", Utf16Le(u"U_0=1\r\nU_7=2e", true), ok, K, 10, {{0, 1000}}},
        {"keyed: last line of spaces after the equals sign", Utf16Le(u"U_0=1\r\nU_7=  \r", true), ok, K, 10,
         {{0, 1000}}},
        {"keyed: the same empty value with its LF is a point", Utf16Le(u"U_0=1\r\nU_7=\r\n", true), ok, K, 10,
         {{0, 1000}, {7, 0}}},
        {"keyed: a cut first and only line leaves no point", Utf16Le(u"U_0=", true), ok, K, 10, {}},
        {"table: last row cut after its TAB", Utf16Le(u"Секунды\r\n0\t1\t\r\n60\t", true), ok, T, 10, {{0, 1000}}},
        {"table: last row cut in its value", Utf16Le(u"Секунды\r\n0\t1\t\r\n60\t2,5", true), ok, T, 10, {{0, 1000}}},
        {"table: last row whole but for its end", Utf16Le(u"Секунды\r\n0\t1\t\r\n60\t2,5\t", true), ok, T, 10,
         {{0, 1000}, {60, 2500}}},

        // A lone last byte is no code unit: "U_1=2" stays 2 V.
        {"odd length: the lone byte is ignored", oddTail, ok, K, 10, {{0, 1000}, {1, 2000}}},
        {"odd length after the last LF", oddAfterLf, ok, K, 10, {{0, 1000}}},

        // After the line that ends the data, the rest is looked at: lines the
        // layout would have read as points are reported, anything else is not.
        {"keyed: points after an empty line", Utf16Le(u"U_0=1\r\n\r\nU_60=2\r\n", true), left, K, 10, {{0, 1000}}},
        {"keyed: a second block after a comment", Utf16Le(u"U_0=1\r\nцикл 2\r\n\r\nU_0=3\r\n", true), left, K, 10,
         {{0, 1000}}},
        {"keyed: text without underscore after the data", Utf16Le(u"U_0=1\r\n\r\nКонец записи.\r\nВсего 1\r\n", true), ok,
         K, 10, {{0, 1000}}},
        {"keyed: only empty lines after the data", Utf16Le(u"U_0=1\r\n\r\n\r\n", true), ok, K, 10, {{0, 1000}}},
        {"table: rows after an empty line", Utf16Le(u"Секунды\r\n0\t1\t\r\n\r\n60\t2\t\r\n", true), left, T, 10,
         {{0, 1000}}},
        {"table: text without TAB after the data", Utf16Le(u"Секунды\r\n0\t1\t\r\nитог: 1 точка\r\n\r\n", true), ok, T,
         10, {{0, 1000}}},
        {"table: a stop on the last line", Utf16Le(u"Секунды\r\n0\t1\t\r\nконец", true), ok, T, 10, {{0, 1000}}},

        // Lines are bounded, every unit counted: a longer line ends the read
        // and the points before it stay.
        {"keyed: a line of exactly the bound is read", Utf16Le(u"U_0=1\r\nU_1=2," + longest.substr(6) + u"\r\nU_2=3\r\n", true),
         ok, K, 10, {{0, 1000}, {1, 2777}, {2, 3000}}},
        {"keyed: one unit more ends the read", Utf16Le(u"U_0=1\r\nU_1=2," + longest.substr(5) + u"\r\nU_2=3\r\n", true),
         tooLong, K, 10, {{0, 1000}}},
        {"keyed: NUL units count toward the bound", Utf16Le(u"U_0=1\r\nU_1=2" + nuls + u"\r\nU_2=3\r\n", true), tooLong,
         K, 10, {{0, 1000}}},
        {"keyed: an overlong first line leaves no point", Utf16Le(u"U_0=1" + longest + u"\r\n", true), tooLong, K, 10, {}},
        {"keyed: a last line of the bound without LF", Utf16Le(u"U_0=1\r\nU_1=2," + longest.substr(4), true), ok, K, 10,
         {{0, 1000}, {1, 2777}}},
        {"table: a row whose TAB lies past the bound",
         Utf16Le(u"Секунды\r\n0\t1\t\r\n60" + std::u16string(kMaxLineUnits, u' ') + u"\t2\t\r\n120\t3\t\r\n", true), tooLong,
         T, 10, {{0, 1000}}},
        {"table: an overlong header", Utf16Le(u"Секунды" + std::u16string(kMaxLineUnits, u'x') + u"\r\n0\t1\t\r\n", true),
         tooLong, T, 10, {}},
    };
}

TEST(ReaderFixtures, ReadsAsTheFormatSays)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const Loaded l = Read(c.bytes);
        EXPECT_EQ(l.result.status, c.status);
        EXPECT_EQ(l.result.layout, c.layout);
        EXPECT_EQ(l.result.valueResolution, c.unit);
        if (IsLoaded(c.status)) {
            EXPECT_EQ(Points(*l.slot), c.points);
            EXPECT_EQ(l.slot->valueResolution, c.unit);
            EXPECT_EQ(l.result.pointCount, static_cast<int32_t>(c.points.size()));
        }
    }
}

// Every fixture again through sources that hand out 1, 3 or 7 bytes per
// call: the buffered reader must give the same lines whatever the chunks.
TEST(ReaderFixtures, ShortReadsChangeNothing)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const Loaded whole = Read(c.bytes);
        for (uint64_t chunk : {1u, 3u, 7u}) {
            FakeSource source = Over(c.bytes);
            source.maxChunk = chunk;
            const Loaded l = Read(source);
            EXPECT_EQ(l.result.status, whole.result.status) << chunk;
            if (IsLoaded(whole.result.status)) {
                EXPECT_EQ(Points(*l.slot), Points(*whole.slot)) << chunk;
            }
        }
    }
}

TEST(ReaderFixtures, KeyedLastIndexAndLineCount)
{
    const Loaded l = Read(Utf16Le(u"U_0=12,345\r\nU_10=12,345\r\nU_20=12,3451\r\nU_30=12,344\r\n\r\n", true));
    EXPECT_EQ(l.slot->lastIndex, 1);
    EXPECT_EQ(l.result.dataLines, 4);
}

// Keyed lines of the shape every logger writes ("U_60=4,123" and its line
// end) are read on a short path; any line is read the same either way. The
// same line with spaces around its value (which only the general reading
// takes) must give the same points, unit and line count.
TEST(ReaderFixtures, LoggersKeyedLinesReadAsAnyOtherLine)
{
    const std::u16string times[] = {u"0", u"7", u"007", u"123456789", u"1234567890", u"2147483647",
                                    u"2147483648", u"99999999999", u"-5", u"+5", u""};
    const std::u16string values[] = {
        u"4,123", u"4.123", u"12,900", u"20,01", u"20", u"65,535", u"65,536", u"0,0005", u"1,005",
        u"999999999999999", u"9999999999999999", u"0,00000000000001", u"4,", u",5", u"4,1,2", u"0x1A", u"1e3",
        u"4,123e0", u"inf", u"nan", u"-4,1", u"", u"\t4,1"};
    for (const std::u16string& t : times)
        for (const std::u16string& v : values) {
            SCOPED_TRACE(std::string(t.begin(), t.end()) + "=" + std::string(v.begin(), v.end()));
            for (const std::u16string& end : {std::u16string(u"\r\n"), std::u16string(u"\n"), std::u16string()}) {
                // The second line keeps the file going past the first; without a line end it is the last.
                const Loaded plain = Read(Utf16Le(u"U_" + t + u"=" + v + u"\r\nU_" + t + u"=3,5" + end, true));
                const Loaded spaced = Read(Utf16Le(u"U_" + t + u"= " + v + u" \r\nU_" + t + u"= 3,5 " + end, true));
                EXPECT_EQ(plain.result.status, spaced.result.status);
                EXPECT_EQ(plain.result.valueResolution, spaced.result.valueResolution);
                EXPECT_EQ(plain.result.dataLines, spaced.result.dataLines);
                EXPECT_EQ(Points(*plain.slot), Points(*spaced.slot));
            }
        }
}

TEST(ReaderFixtures, EmptyLoadStillHasUnitAndNoPoint)
{
    const Loaded l = Read(Utf16Le(u"Секунды\r\n", true));
    EXPECT_EQ(l.result.status, LoadStatus::Loaded);
    EXPECT_EQ(l.slot->lastIndex, -1);
    EXPECT_EQ(l.slot->valueResolution, kThousandths);
}

// A short file read into a slot that held a longer one is recognised from its
// own bytes only: no head, line or point of the earlier file leaks into it.
TEST(ReaderFixtures, ShortFileAfterLongOneUsesItsOwnContent)
{
    std::u16string longText;
    for (int i = 0; i < 500; ++i)
        longText += u"U_" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"=4,1" +
                    std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"\r\n";
    const auto longFile = Utf16Le(longText, true);
    const auto noMarker = Utf16Le(u"0\t1\t\r\n", true);
    const auto table = Utf16Le(u"Секунды\r\n3\t2\t\r\n", true);

    auto slot = std::make_unique<GraphRecord>();
    MemorySource a(longFile), b(noMarker), c(table);
    ASSERT_EQ(ReadRecording(a, *slot).status, LoadStatus::Loaded);
    EXPECT_EQ(ReadRecording(b, *slot).status, LoadStatus::UnknownLayout);
    const LoadResult r = ReadRecording(c, *slot);
    EXPECT_EQ(r.layout, RecordingLayout::Table);
    EXPECT_EQ(Points(*slot), (std::vector<Point>{{3, 2000}}));
}

}  // namespace
}  // namespace lumvex::test
