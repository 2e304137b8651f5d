// Fixtures for the reader tests: recordings built as UTF-16LE bytes in the
// test, sources that misbehave on purpose, and a slot compared point by point.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphs/recording_reader.h"
#include "tests/common/recordings.h"

namespace lumvex::test {

using testing::Utf16Le;

using Point = std::pair<int32_t, uint16_t>;  // (seconds, stored value)

inline std::vector<Point> Points(const GraphRecord& r)
{
    std::vector<Point> p;
    for (int i = 0; i <= r.lastIndex; ++i)
        p.emplace_back(r.times[i], r.values[i]);
    return p;
}

struct Loaded {
    LoadResult result;
    std::unique_ptr<GraphRecord> slot = std::make_unique<GraphRecord>();
};

inline Loaded Read(ByteSource& source)
{
    Loaded l;
    l.result = ReadRecording(source, *l.slot);
    return l;
}

inline Loaded Read(const std::vector<uint8_t>& bytes)
{
    MemorySource source(bytes);
    return Read(source);
}

// Serves a function of the offset: synthetic files of any length, read
// failures at chosen places, short reads; and records what was asked of it.
class FakeSource : public ByteSource {
public:
    FakeSource(uint64_t length, std::function<uint8_t(uint64_t)> byteAt) : length_(length), byteAt_(std::move(byteAt)) {}

    uint64_t Length() const override { return length_; }
    int64_t ReadAt(uint64_t offset, void* buf, size_t n) override
    {
        ++calls;
        maxOffset = std::max(maxOffset, offset + n);
        if (offset >= failFrom)
            return -1;
        if (offset >= endsAt)
            return 0;
        uint64_t avail = std::min<uint64_t>(length_ - std::min(length_, offset), endsAt - offset);
        size_t count = static_cast<size_t>(std::min<uint64_t>({n, avail, maxChunk}));
        auto* out = static_cast<uint8_t*>(buf);
        for (size_t k = 0; k < count; ++k)
            out[k] = byteAt_(offset + k);
        return static_cast<int64_t>(count);
    }

    uint64_t failFrom = UINT64_MAX;  // reads at or after this offset fail
    uint64_t endsAt = UINT64_MAX;    // the bytes run out here although Length says more
    uint64_t maxChunk = UINT64_MAX;  // at most this many bytes per call
    int64_t calls = 0;
    uint64_t maxOffset = 0;

private:
    uint64_t length_;
    std::function<uint8_t(uint64_t)> byteAt_;
};

// A FakeSource over fixed bytes.
inline FakeSource Over(const std::vector<uint8_t>& bytes)
{
    return FakeSource(bytes.size(), [&bytes](uint64_t at) { return bytes[at]; });
}

inline bool SameRecord(const GraphRecord& a, const GraphRecord& b)
{
    return a.values == b.values && a.times == b.times && a.lastIndex == b.lastIndex && a.name == b.name &&
           a.valueResolution == b.valueResolution;
}

}  // namespace lumvex::test
