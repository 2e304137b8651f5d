#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "plot/format.h"

namespace lumvex {
namespace {

// The readout's time form, shared by the viewer and the export tool's summaries.
TEST(FormatHoursMinutesSeconds, EveryQuotientTruncatedTowardZero)
{
    const struct {
        int64_t seconds;
        std::u16string text;
    } cases[] = {
        {0, u"0ч 0м 0с"},
        {59, u"0ч 0м 59с"},
        {3600, u"1ч 0м 0с"},
        {5166, u"1ч 26м 6с"},
        {-180, u"0ч -3м 0с"},
        {-3661, u"-1ч -1м -1с"},
        // Past 32 bits: the difference of two recorded times, or seconds a pixel times a wide plot.
        {int64_t{4294967295}, u"1193046ч 28м 15с"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatHoursMinutesSeconds(c.seconds), c.text) << c.seconds;
}

TEST(VoltsAscii, DigitsFollowTheUnit)
{
    const struct {
        int64_t stored;
        int32_t resolution;
        const char* text;
    } cases[] = {
        {4000, kThousandths, "4.000"},
        {1005, kThousandths, "1.005"},
        {65535, kThousandths, "65.535"},
        {1370, kHundredths, "13.70"},
        {65535, kHundredths, "655.35"},
        {0, kHundredths, "0.00"},
        {-17, kThousandths, "-0.017"},  // the readout above the plot's top or below its floor
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoltsAscii(c.stored, c.resolution), c.text) << c.stored << " at " << c.resolution;
}

}  // namespace
}  // namespace lumvex
