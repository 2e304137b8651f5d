#include "graphs/recording_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphs/recording_text.h"

namespace lumvex {

namespace {

constexpr uint64_t kHeadBytes = 2000;        // the file head: its first 1000 code units
constexpr size_t kBufferUnits = 32 * 1024;   // 64 KiB per read
constexpr uint64_t kLookAheadUnits = 512 * 1024;  // how far past the end of the data points are looked for
constexpr std::u16string_view kKeyedMarker = u"U_";
constexpr std::u16string_view kTableMarker = u"Секунды";

// Reads exactly n bytes at offset, short reads continued. False on an error or
// when the source ends before n bytes (the file shrank while we read it).
bool ReadFully(ByteSource& source, uint64_t offset, void* buf, size_t n)
{
    auto* out = static_cast<uint8_t*>(buf);
    while (n > 0) {
        const int64_t got = source.ReadAt(offset, out, n);
        if (got <= 0 || static_cast<uint64_t>(got) > n)
            return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}

// The first LF or NUL unit in [p, end), or end. Eight units at a time where
// the processor can: a recording is mostly lines of a dozen units.
const char16_t* LineEnd(const char16_t* p, const char16_t* end)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i nul = _mm_setzero_si128();
    for (; end - p >= 8; p += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, lf), _mm_cmpeq_epi16(units, nul)));
        if (hits != 0)
            return p + std::countr_zero(static_cast<unsigned>(hits)) / 2;
    }
#endif
    while (p != end && *p != u'\n' && *p != u'\0')
        ++p;
    return p;
}

void ToHostOrder(char16_t* units, size_t count)
{
    if constexpr (std::endian::native == std::endian::big)
        for (size_t k = 0; k < count; ++k)
            units[k] = static_cast<char16_t>((units[k] >> 8) | (units[k] << 8));
    (void)units;
    (void)count;
}

// UTF-16LE code units of a recording, read through a buffer, cut into lines:
// a line runs up to and including LF, NUL units are dropped, and the end of
// the file ends the last line. A lone last byte forms no unit and is ignored.
// A line longer than kMaxLineUnits is not read at all: reading ends there.
class LineReader {
public:
    LineReader(ByteSource& source, uint64_t length, const ReadProgress& progress)
        : source_(source), length_(length & ~uint64_t{1}), progress_(progress)
    {
        buffer_.resize(kBufferUnits);
    }

    uint64_t Length() const { return length_; }
    uint64_t Position() const { return bufferOffset_ + 2 * pos_; }
    bool AtEnd() const { return Position() == length_; }
    bool Failed() const { return failed_; }
    bool Cancelled() const { return cancelled_; }
    bool Overlong() const { return overlong_; }

    void Seek(uint64_t offset)
    {
        bufferOffset_ = offset;
        count_ = pos_ = 0;
    }

    // The next line; valid until the next call. Empty at the end, on a read
    // error, on a cancel and at an overlong line (Failed, Cancelled and
    // Overlong tell these apart).
    std::u16string_view ReadLine()
    {
        line_.clear();
        if (overlong_)
            return line_;  // the rest of an overlong line is no line
        bool assembled = false;
        size_t units = 0;  // of this line so far, NULs included
        for (;;) {
            if (pos_ == count_) {
                if (AtEnd() || !Refill())
                    break;
            }
            const char16_t* begin = buffer_.data() + pos_;
            const char16_t* end = begin + std::min(count_ - pos_, kMaxLineUnits - units);
            const char16_t* q = LineEnd(begin, end);
            if (q != end && *q == u'\n') {
                ++q;
                pos_ = static_cast<size_t>(q - buffer_.data());
                if (!assembled)
                    return {begin, static_cast<size_t>(q - begin)};  // whole line in the buffer: no copy
                line_.append(begin, q);
                break;
            }
            line_.append(begin, q);
            assembled = true;
            if (q != end)
                ++q;  // a NUL unit is dropped
            units += static_cast<size_t>(q - begin);
            pos_ = static_cast<size_t>(q - buffer_.data());
            // The bound is reached without a line feed: unless the file ends
            // right here, the line is longer.
            if (units == kMaxLineUnits && !(pos_ == count_ && AtEnd())) {
                overlong_ = true;
                break;
            }
        }
        if (failed_ || cancelled_ || overlong_)
            line_.clear();
        return line_;
    }

    // Whether `c` occurs within the next kLookAheadUnits units. Bounded work,
    // without progress reports; a read error just ends the search.
    bool FoundAhead(char16_t c)
    {
        uint64_t left = kLookAheadUnits;
        while (left > 0) {
            if (pos_ == count_ && (AtEnd() || !Refill(false)))
                return false;
            const size_t n = static_cast<size_t>(std::min<uint64_t>(count_ - pos_, left));
            const char16_t* begin = buffer_.data() + pos_;
            if (std::find(begin, begin + n, c) != begin + n)
                return true;
            pos_ += n;
            left -= n;
        }
        return false;
    }

private:
    bool Refill(bool report = true)
    {
        const uint64_t at = Position();
        if (report && progress_ && !progress_(at, length_)) {
            cancelled_ = true;
            return Stop(at);
        }
        const size_t bytes = static_cast<size_t>(std::min<uint64_t>(kBufferUnits * 2, length_ - at));
        if (!ReadFully(source_, at, buffer_.data(), bytes)) {
            failed_ = true;
            return Stop(at);
        }
        bufferOffset_ = at;
        count_ = bytes / 2;
        pos_ = 0;
        ToHostOrder(buffer_.data(), count_);
        return true;
    }

    // Nothing more is read: every loop ends here.
    bool Stop(uint64_t at)
    {
        length_ = at;
        bufferOffset_ = at;
        count_ = pos_ = 0;
        return false;
    }

    ByteSource& source_;
    uint64_t length_;
    const ReadProgress& progress_;
    std::vector<char16_t> buffer_;
    uint64_t bufferOffset_ = 0;  // file offset of buffer_[0]
    size_t count_ = 0;           // units held
    size_t pos_ = 0;             // next unit
    std::u16string line_;
    bool failed_ = false;
    bool cancelled_ = false;
    bool overlong_ = false;
};

size_t Find(std::u16string_view text, char16_t c) { return text.find(c); }

// The stored value of data line n's volts, switching the load to hundredths
// when its first value is above 20 V.
// `clamped` is set when the volts lay beyond what the unit holds.
uint16_t LineValue(double volts, int64_t n, int32_t& resolution, bool& clamped)
{
    if (n == 0 && volts > 20.0)
        resolution = kHundredths;
    return StoredValue(volts, resolution, clamped);
}

// Converts the value text of data line n (see LineValue).
uint16_t ConvertLineValue(std::u16string_view valueText, int64_t n, int32_t& resolution, bool& clamped)
{
    return LineValue(ConvertValueWithComma(TrimSpaces(valueText)), n, resolution, clamped);
}

// The file's last line when it has no line feed: its writer may have stopped
// in the middle of it. Such a line is a point only when its value is there
// to its last digit; an empty or cut value would read as a 0 V point.
bool CutShort(std::u16string_view line, std::u16string_view valueText)
{
    return line.back() != u'\n' && !EndsInWholeNumber(valueText);
}

// The keyed line every logger writes, "U_<seconds>=<volts>" with a decimal
// comma or point and the line's end right after: read in one pass. It gives
// what the general reading gives for such a line: at most nine digits of
// seconds never saturate, and at most 15 digits of volts are an exact integer
// over an exact power of ten, as in QuickDecimal. Any other line, false.
bool QuickKeyedLine(std::u16string_view line, int32_t& seconds, double& volts)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Only a line that ends in LF: the LF ends every run of digits, so no
    // loop below needs to watch the line's end.
    if (line.size() < 6 || line.back() != u'\n' || line[0] != u'U' || line[1] != u'_')
        return false;
    auto digit = [](char16_t c) { return static_cast<unsigned>(c) - u'0'; };
    const char16_t* p = line.data() + 2;
    const char16_t* start = p;
    uint32_t t = 0;
    for (unsigned d; (d = digit(*p)) < 10; ++p)
        t = t * 10 + d;
    if (p == start || p - start > 9 || *p != u'=')
        return false;
    start = ++p;
    uint64_t mantissa = 0;  // wraps only past 19 digits, which are refused below
    for (unsigned d; (d = digit(*p)) < 10; ++p)
        mantissa = mantissa * 10 + d;
    if (p == start)
        return false;
    ptrdiff_t fraction = 0;
    if (*p == u',' || *p == u'.') {
        const char16_t* first = ++p;
        for (unsigned d; (d = digit(*p)) < 10; ++p)
            mantissa = mantissa * 10 + d;
        fraction = p - first;
        if (fraction == 0)
            return false;
    }
    if (p - start - (fraction > 0 ? 1 : 0) > 15)
        return false;
    if (*p == u'\r')
        ++p;
    if (p != line.data() + line.size() - 1)
        return false;
    seconds = static_cast<int32_t>(t);
    volts = fraction == 0 ? static_cast<double>(mantissa) : static_cast<double>(mantissa) / kPowers[fraction];
    return true;
}

struct Progress {
    int32_t lastIndex = -1;
    int64_t dataLines = 0;
    bool truncated = false;
    bool stoppedByRule = false;  // at a line without the layout's separator, before the file's end
    bool clamped = false;        // a kept voltage lay beyond the unit's range
};

Progress ReadKeyed(LineReader& reader, uint64_t markerOffset, GraphRecord& slot, int32_t& resolution)
{
    reader.Seek(markerOffset);
    int32_t last = 0;  // index the next line is stored at
    int64_t n = 0;
    bool truncated = false;
    bool stoppedByRule = false;
    bool clamped = false;
    while (!reader.AtEnd()) {
        const std::u16string_view line = reader.ReadLine();
        if (line.empty())
            break;
        int32_t seconds = 0;
        double volts = 0;
        if (!QuickKeyedLine(line, seconds, volts)) {
            const size_t u = Find(line, u'_');
            if (u == std::u16string_view::npos) {
                stoppedByRule = true;
                break;
            }
            const size_t e = Find(line, u'=');
            const bool hasEquals = e != std::u16string_view::npos;
            const std::u16string_view timeText =
                (hasEquals && e > u + 1) ? line.substr(u + 1, e - u - 1) : std::u16string_view{};
            const std::u16string_view valueText = TrimSpaces(hasEquals ? line.substr(e + 1) : line);
            if (CutShort(line, hasEquals ? valueText : std::u16string_view{}))
                break;
            seconds = ConvertTime(TrimSpaces(timeText));
            volts = ConvertValueWithComma(valueText);
        }

        if (last == kMaxPoints) {
            // The slot is full. A repeat of the last kept value adds nothing;
            // any other value would be point 30001.
            int32_t unit = resolution;
            bool unused = false;
            if (LineValue(volts, n, unit, unused) != slot.values[kMaxPoints - 1]) {
                truncated = true;
                break;
            }
            ++n;
            continue;
        }
        slot.times[last] = seconds;
        slot.values[last] = LineValue(volts, n, resolution, clamped);
        // Of a run of equal stored values only the first line's point is kept.
        if (last == 0 || slot.values[last] != slot.values[last - 1])
            ++last;
        ++n;
    }
    return {last - 1, n, truncated, stoppedByRule, clamped};
}

Progress ReadTable(LineReader& reader, uint64_t markerOffset, GraphRecord& slot, int32_t& resolution)
{
    reader.Seek(markerOffset);
    reader.ReadLine();  // the header line, from the marker on
    if (reader.Overlong())
        return {};
    int32_t n = 0;
    bool truncated = false;
    bool stoppedByRule = false;
    bool clamped = false;
    while (!reader.AtEnd()) {
        const std::u16string_view line = reader.ReadLine();
        if (line.empty())
            break;
        const size_t a = Find(line, u'\t');
        if (a == std::u16string_view::npos) {
            stoppedByRule = true;
            break;
        }
        if (n == kMaxPoints) {
            truncated = true;
            break;
        }
        const size_t b = line.rfind(u'\t');
        // The value lies strictly between the first and the last TAB: none with a single TAB.
        const std::u16string_view valueText = b == a ? std::u16string_view{} : line.substr(a + 1, b - a - 1);
        if (CutShort(line, valueText))
            break;
        slot.times[n] = ConvertTime(TrimSpaces(line.substr(0, a)));
        slot.values[n] = ConvertLineValue(valueText, n, resolution, clamped);
        ++n;
    }
    return {n - 1, n, truncated, stoppedByRule, clamped};
}

}  // namespace

LoadResult ReadRecording(ByteSource& source, GraphRecord& slot, const ReadProgress& progressReport)
{
    LoadResult result;
    if (!source.IsOpen())
        return result;  // OpenFailed

    LineReader reader(source, source.Length(), progressReport);

    // The head: the first 2000 bytes as text up to the first NUL unit.
    char16_t head[kHeadBytes / 2];
    const size_t headBytes = static_cast<size_t>(std::min(kHeadBytes, reader.Length()));
    if (!ReadFully(source, 0, head, headBytes)) {
        result.status = LoadStatus::ReadFailed;
        return result;
    }
    ToHostOrder(head, headBytes / 2);
    std::u16string_view headText(head, headBytes / 2);
    headText = headText.substr(0, headText.find(u'\0'));

    // The keyed marker wins wherever it lies after the first unit. At the very
    // first unit it is a keyed file without a byte-order mark, unless the head
    // names the table's column: then it is a table whose header begins "U_".
    const size_t keyed = headText.find(kKeyedMarker);
    const size_t table = headText.find(kTableMarker);
    const bool isKeyed = keyed != std::u16string_view::npos && (keyed > 0 || table == std::u16string_view::npos);
    int32_t resolution = kThousandths;
    Progress progress;
    if (isKeyed) {
        result.layout = RecordingLayout::Keyed;
        progress = ReadKeyed(reader, 2 * uint64_t{keyed}, slot, resolution);
    } else if (table != std::u16string_view::npos) {
        result.layout = RecordingLayout::Table;
        progress = ReadTable(reader, 2 * uint64_t{table}, slot, resolution);
    } else {
        result.status = LoadStatus::UnknownLayout;
        return result;
    }
    if (reader.Failed() || reader.Cancelled()) {
        result.status = reader.Failed() ? LoadStatus::ReadFailed : LoadStatus::Cancelled;
        return result;
    }

    slot.lastIndex = progress.lastIndex;
    slot.valueResolution = resolution;
    result.status = LoadStatus::Loaded;
    if (progress.truncated)
        result.status = LoadStatus::Truncated;
    else if (reader.Overlong())
        result.status = LoadStatus::LineTooLong;
    // The data ended as the layout says; points after that line are not read,
    // but the user hears of them.
    else if (progress.stoppedByRule && reader.FoundAhead(isKeyed ? u'_' : u'\t'))
        result.status = LoadStatus::DataLeftUnread;
    else if (progress.clamped)
        result.status = LoadStatus::ValuesClamped;
    result.valueResolution = resolution;
    result.pointCount = progress.lastIndex + 1;
    result.dataLines = progress.dataLines;
    return result;
}

}  // namespace lumvex
