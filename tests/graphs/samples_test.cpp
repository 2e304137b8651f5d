// The committed sample recordings: each loads as it is meant to, and they are
// exactly what the generator writes today.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "reader_test_util.h"
#include "recordings.h"

namespace lumvex::test {
namespace {

// A file that cannot be opened comes back as an empty vector, so a missing sample shows up as a
// size mismatch in the caller.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps Windows from translating line ends, which would break the byte-for-byte
    // comparison.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::filesystem::path kSamples = LUMVEX_SAMPLES_DIR;

TEST(Samples, CommittedFilesMatchTheGenerator)
{
    for (const auto& rec : samples::AllSamples()) {
        SCOPED_TRACE(rec.fileName);
        const auto onDisk = ReadFile(kSamples / rec.fileName);
        EXPECT_EQ(onDisk.size(), rec.bytes.size());
        // Compared as a bool so that a failure prints the hint and not both byte vectors; the size
        // check above already gives the lengths.
        EXPECT_TRUE(onDisk == rec.bytes) << "regenerate with: lumvex-samplegen samples";
        EXPECT_LT(onDisk.size(), 1024u * 1024u);
    }
}

TEST(Samples, EachLoadsWithItsLayoutAndUnit)
{
    const struct {
        const char* file;
        RecordingLayout layout;
        int32_t unit;
        uint16_t firstValue;
        int32_t minPoints;
        int32_t lastTimeAtLeast;
        // An upper bound only: it proves a fall for the first row (4199 to at most 3000), but
        // merely caps a rising one (3299 to at most 4200).
        uint16_t lastValueAtMost;
    } cases[] = {
        {"li-ion-discharge.raz", RecordingLayout::Keyed, kThousandths, 4199, 1000, 3500, 3000},
        {"li-ion-charge.zar", RecordingLayout::Table, kThousandths, 3299, 3601, 7200, 4200},
        {"nimh-cell.raz", RecordingLayout::Keyed, kThousandths, 1419, 300, 3000, 1000},
        {"lead-acid-12v.raz", RecordingLayout::Keyed, kThousandths, 12721, 1000, 34000, 10500},
        {"pack-48v.zar", RecordingLayout::Table, kHundredths, 4290, 1201, 6000, 5460},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        FileSource source(kSamples / c.file);
        ASSERT_TRUE(source.IsOpen());
        const Loaded l = Read(source);
        EXPECT_EQ(l.result.status, LoadStatus::Loaded);
        EXPECT_EQ(l.result.layout, c.layout);
        EXPECT_EQ(l.slot->valueResolution, c.unit);
        // lastIndex is inclusive, so 3601 points mean at least 3600. Fatal, because the checks
        // below index the arrays with it.
        ASSERT_GE(l.slot->lastIndex, c.minPoints - 1);
        EXPECT_EQ(l.slot->times[0], 0);
        EXPECT_EQ(l.slot->values[0], c.firstValue);
        EXPECT_GE(l.slot->times[l.slot->lastIndex], c.lastTimeAtLeast);
        EXPECT_LE(l.slot->values[l.slot->lastIndex], c.lastValueAtMost);
        // Strictly rising: a repeated time fails as well as a backward one.
        for (int i = 1; i <= l.slot->lastIndex; ++i)
            ASSERT_GT(l.slot->times[i], l.slot->times[i - 1]) << "point " << i;
    }
}

}  // namespace
}  // namespace lumvex::test
