#include "graphs/recording_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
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

    // Whether `c` occurs within the next `units` units. Bounded work,
    // without progress reports; a read error just ends the search.
    bool FoundAhead(char16_t c, uint64_t units = kLookAheadUnits)
    {
        uint64_t left = units;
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

// What a line did to the reading.
enum class LineEffect { Taken, EndsData, SlotFull };

// A keyed line: "U_<seconds>=<volts>", or anything with an underscore.
inline LineEffect TakeKeyed(ReadCursor& c, std::u16string_view line, GraphRecord& slot)
{
    int32_t seconds = 0;
    double volts = 0;
    if (!QuickKeyedLine(line, seconds, volts)) {
        const size_t u = Find(line, u'_');
        if (u == std::u16string_view::npos)
            return LineEffect::EndsData;
        const size_t e = Find(line, u'=');
        const bool hasEquals = e != std::u16string_view::npos;
        const std::u16string_view timeText =
            (hasEquals && e > u + 1) ? line.substr(u + 1, e - u - 1) : std::u16string_view{};
        const std::u16string_view valueText = TrimSpaces(hasEquals ? line.substr(e + 1) : line);
        if (CutShort(line, hasEquals ? valueText : std::u16string_view{}))
            return LineEffect::Taken;  // no point; nothing follows it
        seconds = ConvertTime(TrimSpaces(timeText));
        volts = ConvertValueWithComma(valueText);
    }
    if (c.next == kMaxPoints) {
        // The slot is full. A repeat of the last kept value adds nothing;
        // any other value would be point 30001.
        int32_t unit = c.resolution;
        bool unused = false;
        if (LineValue(volts, c.lines, unit, unused) != slot.values[kMaxPoints - 1])
            return LineEffect::SlotFull;
        ++c.lines;
        return LineEffect::Taken;
    }
    slot.times[c.next] = seconds;
    slot.values[c.next] = LineValue(volts, c.lines, c.resolution, c.clamped);
    // Of a run of equal stored values only the first line's point is kept.
    if (c.next == 0 || slot.values[c.next] != slot.values[c.next - 1])
        ++c.next;
    ++c.lines;
    return LineEffect::Taken;
}

// A table line: the header first (from the marker on), then one row a point,
// its time before the first TAB and its value between the first and the last.
inline LineEffect TakeTable(ReadCursor& c, std::u16string_view line, GraphRecord& slot)
{
    if (!c.headerRead) {
        c.headerRead = true;
        return LineEffect::Taken;
    }
    const size_t a = Find(line, u'\t');
    if (a == std::u16string_view::npos)
        return LineEffect::EndsData;
    if (c.next == kMaxPoints)
        return LineEffect::SlotFull;
    const size_t b = line.rfind(u'\t');
    // The value lies strictly between the first and the last TAB: none with a single TAB.
    const std::u16string_view valueText = b == a ? std::u16string_view{} : line.substr(a + 1, b - a - 1);
    if (CutShort(line, valueText))
        return LineEffect::Taken;  // no point; nothing follows it
    slot.times[c.next] = ConvertTime(TrimSpaces(line.substr(0, a)));
    slot.values[c.next] = ConvertLineValue(valueText, c.next, c.resolution, c.clamped);
    ++c.next;
    c.lines = c.next;
    return LineEffect::Taken;
}

// The reading as of the last line that ended in a line feed, and where the
// line after it begins. Only the file's last line can lack one: it may still
// be being written.
struct Committed {
    ReadCursor cursor;
    uint64_t offset = 0;
    bool tail = false;  // a last line without its line end was read after it
};

// Reads lines from the reader's position to its end, or to a line that ends
// the reading, into `slot`. With `committed`, also where the complete lines
// left it.
void Advance(LineReader& reader, RecordingLayout layout, ReadCursor& c, GraphRecord& slot, Committed* committed)
{
    while (c.stop == ReadCursor::Stop::None && !reader.AtEnd()) {
        const uint64_t at = reader.Position();
        const std::u16string_view line = reader.ReadLine();
        if (line.empty()) {
            if (reader.Overlong())
                c.stop = ReadCursor::Stop::LongLine;
            break;
        }
        if (committed != nullptr && line.back() != u'\n') {
            committed->cursor = c;
            committed->offset = at;
            committed->tail = true;
        }
        const LineEffect effect = layout == RecordingLayout::Keyed ? TakeKeyed(c, line, slot) : TakeTable(c, line, slot);
        if (effect == LineEffect::EndsData)
            c.stop = ReadCursor::Stop::EndOfData;
        else if (effect == LineEffect::SlotFull)
            c.stop = ReadCursor::Stop::SlotFull;
    }
    if (committed != nullptr && !committed->tail) {
        committed->cursor = c;
        committed->offset = reader.Position();
    }
}

// The layout the head names and where its reading begins.
struct Layout {
    RecordingLayout kind = RecordingLayout::Unknown;
    uint64_t marker = 0;  // byte offset
    friend bool operator==(const Layout&, const Layout&) = default;
};

// The head: the file's first 2000 bytes as text, up to the first NUL unit.
struct Head {
    char16_t units[kHeadBytes / 2];
    size_t bytes = 0;  // read
    std::u16string_view text;
    // More bytes cannot change what the head says: it is whole, or ends at a NUL.
    bool Final() const { return bytes == kHeadBytes || text.size() < bytes / 2; }
};

void MakeHead(Head& head, const uint8_t* bytes, size_t n)
{
    head.bytes = std::min<size_t>(n & ~size_t{1}, kHeadBytes);
    if (head.bytes > 0)
        std::memcpy(head.units, bytes, head.bytes);
    ToHostOrder(head.units, head.bytes / 2);
    const std::u16string_view all(head.units, head.bytes / 2);
    head.text = all.substr(0, all.find(u'\0'));
}

Layout DetectLayout(std::u16string_view head)
{
    // The keyed marker wins wherever it lies after the first unit. At the very
    // first unit it is a keyed file without a byte-order mark, unless the head
    // names the table's column: then it is a table whose header begins "U_".
    const size_t keyed = head.find(kKeyedMarker);
    const size_t table = head.find(kTableMarker);
    if (keyed != std::u16string_view::npos && (keyed > 0 || table == std::u16string_view::npos))
        return {RecordingLayout::Keyed, 2 * uint64_t{keyed}};
    if (table != std::u16string_view::npos)
        return {RecordingLayout::Table, 2 * uint64_t{table}};
    return {};
}

char16_t PointMark(RecordingLayout layout) { return layout == RecordingLayout::Keyed ? u'_' : u'\t'; }

// The follower's reads are in memory: nothing to report, nothing to cancel.
const ReadProgress kNoProgress;

// Bytes of a file from `from` on, as a look read them.
class ChunkSource : public ByteSource {
public:
    ChunkSource(uint64_t from, std::span<const uint8_t> bytes) : from_(from), bytes_(bytes) {}
    uint64_t Length() const override { return from_ + bytes_.size(); }
    int64_t ReadAt(uint64_t offset, void* buf, size_t n) override
    {
        if (offset < from_)
            return -1;
        return MemorySource(bytes_).ReadAt(offset - from_, buf, n);
    }

private:
    uint64_t from_;
    std::span<const uint8_t> bytes_;
};

// Bytes [from, to) of a source, or none when they cannot be read.
std::vector<uint8_t> BytesOf(ByteSource& source, uint64_t from, uint64_t to)
{
    std::vector<uint8_t> out(static_cast<size_t>(to - from));
    if (!out.empty() && !ReadFully(source, from, out.data(), out.size()))
        out.clear();
    return out;
}

}  // namespace

LoadResult ReadRecording(ByteSource& source, GraphRecord& slot, const ReadProgress& progressReport,
                         RecordingFollower* follower)
{
    LoadResult result;
    if (follower != nullptr)
        *follower = RecordingFollower{};  // ended until a load sets it up
    if (!source.IsOpen())
        return result;  // OpenFailed

    LineReader reader(source, source.Length(), progressReport);

    Head head;
    uint8_t headBytes[kHeadBytes];
    const size_t headLength = static_cast<size_t>(std::min(kHeadBytes, reader.Length()));
    if (!ReadFully(source, 0, headBytes, headLength)) {
        result.status = LoadStatus::ReadFailed;
        return result;
    }
    MakeHead(head, headBytes, headLength);
    const Layout layout = DetectLayout(head.text);
    if (layout.kind == RecordingLayout::Unknown) {
        result.status = LoadStatus::UnknownLayout;
        return result;
    }
    result.layout = layout.kind;

    ReadCursor cursor;
    Committed committed;
    reader.Seek(layout.marker);
    Advance(reader, layout.kind, cursor, slot, follower != nullptr ? &committed : nullptr);
    if (reader.Failed() || reader.Cancelled()) {
        result.status = reader.Failed() ? LoadStatus::ReadFailed : LoadStatus::Cancelled;
        return result;
    }

    slot.lastIndex = cursor.next - 1;
    slot.valueResolution = cursor.resolution;
    result.status = LoadStatus::Loaded;
    if (cursor.stop == ReadCursor::Stop::SlotFull)
        result.status = LoadStatus::Truncated;
    else if (cursor.stop == ReadCursor::Stop::LongLine)
        result.status = LoadStatus::LineTooLong;
    // The data ended as the layout says; points after that line are not read,
    // but the user hears of them.
    else if (cursor.stop == ReadCursor::Stop::EndOfData && reader.FoundAhead(PointMark(layout.kind)))
        result.status = LoadStatus::DataLeftUnread;
    else if (cursor.clamped)
        result.status = LoadStatus::ValuesClamped;
    result.valueResolution = cursor.resolution;
    result.pointCount = slot.lastIndex + 1;
    result.dataLines = cursor.lines;

    if (follower != nullptr) {
        RecordingFollower& f = *follower;
        // A cut file says so once, at its load, and is not read further; one
        // whose voltages were kept at their bounds is whole and goes on.
        f.ended_ = result.status != LoadStatus::Loaded && result.status != LoadStatus::ValuesClamped;
        f.stamp_ = source.Stamp();
        f.layout_ = layout.kind;
        f.marker_ = layout.marker;
        f.head_.assign(headBytes, headBytes + headLength);
        f.headFinal_ = head.Final();
        f.cursor_ = committed.cursor;
        f.clampSaid_ = cursor.clamped;  // by the load, its last line and all
        f.offset_ = committed.offset;
        f.readEnd_ = source.Length();
        f.before_ = BytesOf(source, f.offset_ - std::min<uint64_t>(f.offset_, RecordingFollower::kOverlapBytes),
                            f.offset_);
        if (committed.tail)
            f.tail_ = BytesOf(source, f.offset_, source.Length());
        // What the load showed: its last line too, whole or not.
        f.tailShown_ = true;
        if (f.cursor_.stop == ReadCursor::Stop::EndOfData) {
            // The load looked for points after the end of the data as far as
            // the file went.
            f.dataEnd_ = f.offset_;
            const uint64_t looked = std::min(reader.Length(), f.offset_ + 2 * kLookAheadUnits);
            f.before_ = BytesOf(source, looked - std::min<uint64_t>(looked, RecordingFollower::kOverlapBytes), looked);
            f.offset_ = looked;
            if (looked == f.dataEnd_ + 2 * kLookAheadUnits)
                f.ended_ = true;  // all of it there, without points
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Following

TailRequest RecordingFollower::NextRequest() const
{
    TailRequest r;
    r.known = stamp_;
    r.head = kHeadBytes;
    if (restart_) {
        r.from = 0;
        r.limit = kChunkBytes;
        r.force = forceNext_;
    } else {
        r.from = offset_ - before_.size();
        r.limit = before_.size() + kChunkBytes;
        // A look cut short by its limit left more to read.
        r.force = readEnd_ < stamp_.size;
    }
    return r;
}

void RecordingFollower::Show(const ReadCursor& cursor, GraphRecord& slot) const
{
    slot.lastIndex = cursor.next - 1;
    slot.valueResolution = cursor.resolution;
}

FollowStep RecordingFollower::Apply(const TailRead& read, GraphRecord& slot)
{
    FollowStep step;
    if (ended_) {
        step.ended = true;
        return step;
    }
    switch (read.kind) {
    case TailRead::Kind::Failed:
        return step;  // perhaps a moment's trouble: the next look tries again
    case TailRead::Kind::Vanished:
        ended_ = step.ended = true;
        return step;
    case TailRead::Kind::Unchanged:
        // A file that stayed as it was for a look has its last line written,
        // line end or not.
        if (!restart_ && !tail_.empty() && !tailShown_)
            ShowTail(slot, step);
        return step;
    case TailRead::Kind::Read:
        break;
    }
    if (restart_) {
        FromStart(read, slot, step);
        return step;
    }

    // Still the same file, only grown? Written anew from the start otherwise.
    const bool sameHead = read.head.size() >= head_.size() && std::equal(head_.begin(), head_.end(), read.head.begin());
    const bool sameBefore = read.from == offset_ - before_.size() && read.bytes.size() >= before_.size() &&
                            std::equal(before_.begin(), before_.end(), read.bytes.begin());
    bool anew = !read.stamp.SameFile(stamp_) || read.stamp.size < stamp_.size || !sameHead || !sameBefore;
    if (!anew && !headFinal_) {
        // The head was short: what it says may have changed with the bytes that came.
        Head head;
        MakeHead(head, read.head.data(), read.head.size());
        if (DetectLayout(head.text) == Layout{layout_, marker_}) {
            head_.assign(read.head.begin(), read.head.begin() + static_cast<ptrdiff_t>(head.bytes));
            headFinal_ = head.Final();
        } else {
            anew = true;
        }
    }
    if (anew) {
        restart_ = forceNext_ = true;
        step.again = true;
        return step;
    }
    Continue(read, slot, step);
    return step;
}

void RecordingFollower::FromStart(const TailRead& read, GraphRecord& slot, FollowStep& step)
{
    stamp_ = read.stamp;
    readEnd_ = read.from + read.bytes.size();
    forceNext_ = false;  // from now on, a look reads only when the file changed
    Head head;
    MakeHead(head, read.bytes.data(), std::min<size_t>(read.bytes.size(), static_cast<size_t>(read.stamp.size)));
    const Layout layout = read.from == 0 ? DetectLayout(head.text) : Layout{};
    if (layout.kind == RecordingLayout::Unknown) {
        // Not a recording yet (emptied, its head still being written): the
        // curve stays until it is one; never, once the head is whole.
        if (head.Final())
            ended_ = step.ended = true;
        return;
    }
    restart_ = false;
    layout_ = layout.kind;
    marker_ = layout.marker;
    head_.assign(read.bytes.begin(), read.bytes.begin() + static_cast<ptrdiff_t>(head.bytes));
    headFinal_ = head.Final();
    cursor_ = {};
    clampSaid_ = false;
    offset_ = marker_;
    tail_.clear();
    tailShown_ = false;
    step.changed = true;
    Continue(read, slot, step);
}

void RecordingFollower::Continue(const TailRead& read, GraphRecord& slot, FollowStep& step)
{
    stamp_ = read.stamp;
    const uint64_t chunkEnd = read.from + read.bytes.size();
    readEnd_ = chunkEnd;
    const bool toTheEnd = chunkEnd >= read.stamp.size;
    ChunkSource source(read.from, read.bytes);

    if (cursor_.stop == ReadCursor::Stop::None) {
        const bool tailWasShown = tailShown_ && !tail_.empty();
        LineReader reader(source, chunkEnd, kNoProgress);
        reader.Seek(offset_);
        ReadCursor cursor = cursor_;
        Committed committed;
        Advance(reader, layout_, cursor, slot, &committed);
        SayClamped(committed.cursor, step);
        step.changed = step.changed || committed.offset != offset_ || tailWasShown;
        cursor_ = committed.cursor;
        offset_ = committed.offset;
        dataEnd_ = offset_;
        before_.assign(read.bytes.begin() + static_cast<ptrdiff_t>(offset_ - std::min<uint64_t>(offset_, kOverlapBytes) - read.from),
                       read.bytes.begin() + static_cast<ptrdiff_t>(offset_ - read.from));
        // A last line without its line end waits; a line the limit cut is read whole next time.
        if (committed.tail && toTheEnd)
            tail_.assign(read.bytes.begin() + static_cast<ptrdiff_t>(offset_ - read.from), read.bytes.end());
        else
            tail_.clear();
        tailShown_ = false;
        Show(cursor_, slot);
    }
    Settle(read, step);
}

// Voltages beyond the unit's range in what is on show now, the first such:
// said once, as a load says it, and the following goes on.
void RecordingFollower::SayClamped(const ReadCursor& shown, FollowStep& step)
{
    if (!shown.clamped || clampSaid_)
        return;
    clampSaid_ = true;
    step.warning = LoadStatus::ValuesClamped;
}

void RecordingFollower::ShowTail(GraphRecord& slot, FollowStep& step)
{
    ChunkSource source(offset_, tail_);
    LineReader reader(source, offset_ + tail_.size(), kNoProgress);
    reader.Seek(offset_);
    ReadCursor cursor = cursor_;
    Advance(reader, layout_, cursor, slot, nullptr);
    Show(cursor, slot);
    SayClamped(cursor, step);
    tailShown_ = true;
    step.changed = true;
    if (cursor.stop == ReadCursor::Stop::SlotFull) {
        step.warning = LoadStatus::Truncated;
        ended_ = step.ended = true;
    }
}

// The reading stopped for good, or it may yet find points after the end of the data.
void RecordingFollower::Settle(const TailRead& read, FollowStep& step)
{
    switch (cursor_.stop) {
    case ReadCursor::Stop::None:
        return;
    case ReadCursor::Stop::SlotFull:
        step.warning = LoadStatus::Truncated;
        break;
    case ReadCursor::Stop::LongLine:
        step.warning = LoadStatus::LineTooLong;
        break;
    case ReadCursor::Stop::EndOfData: {
        // The stretch a load looks at begins after the line that ended the
        // data; each look searches on from where the last one got to.
        const uint64_t chunkEnd = (read.from + read.bytes.size()) & ~uint64_t{1};
        const uint64_t end = std::min(chunkEnd, dataEnd_ + 2 * kLookAheadUnits);
        if (end > offset_) {
            ChunkSource source(read.from, read.bytes);
            LineReader reader(source, chunkEnd, kNoProgress);
            reader.Seek(offset_);
            if (reader.FoundAhead(PointMark(layout_), (end - offset_) / 2)) {
                step.warning = LoadStatus::DataLeftUnread;
                break;
            }
            before_.assign(read.bytes.begin() + static_cast<ptrdiff_t>(end - std::min<uint64_t>(end, kOverlapBytes) - read.from),
                           read.bytes.begin() + static_cast<ptrdiff_t>(end - read.from));
            offset_ = end;
        }
        if (offset_ < dataEnd_ + 2 * kLookAheadUnits)
            return;  // the stretch is not all there yet
        break;
    }
    }
    ended_ = step.ended = true;
}

}  // namespace lumvex
