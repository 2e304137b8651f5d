// Time and value texts, read as wcstol and wcstod read them in the "C" locale,
// and checked to stay so when the process runs under a comma-decimal locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>

#include "graphs/recording_text.h"
#include "reader_test_util.h"
#include "tests/common/comma_locale.h"

namespace lumvex::test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(TimeText, ReadsAsWcstolBase10)
{
    const struct {
        std::u16string_view text;
        int32_t seconds;
    } cases[] = {
        {u"120", 120},         {u"12,5", 12},          {u"12.5", 12},          {u" \t 42", 42},
        {u"+3", 3},            {u"-7x", -7},           {u"", 0},               {u"abc", 0},
        {u"- 5", 0},           {u"+", 0},              {u"0x10", 0},           {u"007", 7},
        {u"2147483647", kMax}, {u"2147483648", kMax},  {u"99999999999999999999", kMax},
        {u"-2147483648", kMin}, {u"-2147483649", kMin}, {u"\u00A05", 0},  // no-break space is no C white space
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertTime(c.text), c.seconds) << std::string(c.text.begin(), c.text.end());
}

TEST(ValueText, ReadsAsWcstodInTheCLocale)
{
    const struct {
        std::u16string_view text;
        double volts;
    } cases[] = {
        {u"12.345", 12.345},    {u"  +1.5", 1.5},       {u"\t-2.5e1", -25.0},  {u"1e", 1.0},
        {u"1e+", 1.0},          {u"2E-1x", 0.2},        {u".5", 0.5},          {u"5.", 5.0},
        {u".", 0.0},            {u"e5", 0.0},           {u"-", 0.0},           {u"", 0.0},
        {u"1,5", 1.0},          {u"1.2.3", 1.2},        {u"12.5\t3", 12.5},    {u"4.2\r\n", 4.2},
        {u"0x1.8p1", 3.0},      {u"0X1P-2", 0.25},      {u"0x", 0.0},          {u"0x.p1", 0.0},
        {u"0x10", 16.0},        {u"0x1p", 1.0},         {u"-0x2", -2.0},       {u"1e400", kInf},
        {u"-1e400", -kInf},     {u"1e-400", 0.0},       {u"0.0000e999999", 0.0},
        {u"inf", kInf},         {u"INFINITY", kInf},    {u"-Inf", -kInf},      {u"infin", kInf},
        {u"\u00A01", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertValue(c.text), c.volts) << std::string(c.text.begin(), c.text.end());
    EXPECT_TRUE(std::isnan(ConvertValue(u"nan")));
    EXPECT_TRUE(std::isnan(ConvertValue(u" -NaN(12ab)")));
    EXPECT_EQ(ConvertValueWithComma(u"4,123"), 4.123);
    EXPECT_EQ(ConvertValueWithComma(u"1,2,3"), 1.2);
}

// Random texts over the characters that matter to a number, compared with the
// C library itself (this process is in the "C" locale unless a test moves it).
TEST(ValueText, AgreesWithTheCLibrary)
{
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    const char16_t alphabet[] = u"0123456789012345.eE+-xXpPaAfFinINtyY() \t,";
    const size_t letters = sizeof alphabet / sizeof alphabet[0] - 1;
    uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<size_t>(state >> 33);
    };
    for (int n = 0; n < 200000; ++n) {
        std::u16string text;
        std::wstring wide;
        const size_t len = next() % 12;
        for (size_t k = 0; k < len; ++k) {
            const char16_t c = alphabet[next() % letters];
            text += c;
            wide += static_cast<wchar_t>(c);
        }
        const double ours = ConvertValue(text);
        const double theirs = std::wcstod(wide.c_str(), nullptr);
        if (std::isnan(theirs)) {
            EXPECT_TRUE(std::isnan(ours)) << std::string(text.begin(), text.end());
        } else {
            ASSERT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0)
                << std::string(text.begin(), text.end()) << ": " << ours << " vs " << theirs;
        }
        long t = std::wcstol(wide.c_str(), nullptr, 10);
        t = std::max<long>(std::min<long>(t, kMax), kMin);
        ASSERT_EQ(ConvertTime(text), t) << std::string(text.begin(), text.end());
    }
}

TEST(StoredValue, ScalesTruncatesAndClamps)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double volts;
        int32_t unit;
        uint16_t stored;
    } cases[] = {
        {1.005, 10, 1005},  {1.001, 10, 1001},  {10.03, 100, 1003}, {20.0, 10, 20000},   {12.3451, 10, 12345},
        {0.0, 10, 0},       {-0.000001, 10, 0}, {-0.5, 10, 0},      {-1e300, 100, 0},    {65.535, 10, 65535},
        {65.536, 10, 65535}, {70.0, 10, 65535}, {655.35, 100, 65535}, {700.0, 100, 65535}, {kInf, 10, 65535},
        {-kInf, 100, 0},    {nan, 10, 0},
        // Fractions of half a unit and more are cut, never rounded up: a logger's
        // "4,1236" is 4123 mV, and 48.126 V is 4812 hundredths.
        {4.1236, 10, 4123}, {4.1235, 10, 4123}, {4.1299, 10, 4129}, {48.126, 100, 4812}, {48.1299, 100, 4812},
        {0.0005, 10, 0},    {65.5349, 10, 65534},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredValue(c.volts, c.unit), c.stored) << c.volts << " in " << c.unit;
}

// A desktop toolkit switches the process to the user's locale. Under a
// Russian one the C library's wcstod stops at the decimal point; the reader
// must not.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!comma_.why().empty())
            GTEST_SKIP() << comma_.why();
        if (std::wcstod(L"1.5", nullptr) != 1.0)
            GTEST_SKIP() << "ru_RU.UTF-8 does not stop wcstod at a point here";
    }

private:
    lumvex::testing::CommaLocaleScope comma_;
};

TEST_F(CommaLocale, ConversionsIgnoreTheProcessLocale)
{
    EXPECT_EQ(ConvertValue(u"4.123"), 4.123);
    EXPECT_EQ(ConvertValue(u"4,123"), 4.0);  // wcstod of the "C" locale stops at a comma
    EXPECT_EQ(ConvertValue(u"0x1.8p1"), 3.0);
    EXPECT_EQ(ConvertValueWithComma(u"4,123"), 4.123);
    EXPECT_EQ(ConvertTime(u"1 234"), 1);

    const Loaded keyed = Read(Utf16Le(u"U_0=4,123\r\nU_1=4.122\r\n", true));
    EXPECT_EQ(Points(*keyed.slot), (std::vector<Point>{{0, 4123}, {1, 4122}}));
    const Loaded table = Read(Utf16Le(u"Секунды\r\n0\t48.5\t\r\n", true));
    EXPECT_EQ(table.result.valueResolution, kHundredths);
    EXPECT_EQ(Points(*table.slot), (std::vector<Point>{{0, 4850}}));
}

}  // namespace
}  // namespace lumvex::test
