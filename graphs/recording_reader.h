// Reader of recording files (".raz" discharge, ".zar" charge): UTF-16LE text in
// the keyed layout ("U_<seconds>=<volts>" lines) or the table layout (TAB
// columns under a header holding "Секунды"). Pure logic over bytes, so the
// window, the export tool, the tests and the fuzzer share one code path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphs/graph_record.h"

namespace lumvex {

enum class LoadStatus {
    Loaded,          // the whole file was read
    Truncated,       // loaded, but only the first kMaxPoints points fit the slot
    LineTooLong,     // loaded up to a line longer than kMaxLineUnits, where reading ended
    DataLeftUnread,  // loaded up to the line that ends the data, but lines with points follow it
    ValuesClamped,   // loaded whole, but voltages beyond the unit's range are kept at its bounds
    OpenFailed,      // the file could not be opened (missing, denied, held by another process, not a file)
    ReadFailed,      // reading stopped on an error or the file shrank under us; nothing added
    UnknownLayout,   // neither marker in the file head; nothing added
    Cancelled,       // the user cancelled the load; nothing added
    StoreFull,       // five graphs are on show already; nothing read
};

// These add a graph; all but Loaded say with a warning that the file held more
// than is shown, or other than is shown.
constexpr bool IsLoaded(LoadStatus s)
{
    return s == LoadStatus::Loaded || s == LoadStatus::Truncated || s == LoadStatus::LineTooLong ||
           s == LoadStatus::DataLeftUnread || s == LoadStatus::ValuesClamped;
}

// The longest line read, in UTF-16 code units, its line feed and any NUL units
// included. A recording's lines are a few dozen units long; a longer line is
// no recording's, and ends the read (LineTooLong). The bound also keeps a
// file of NULs (a sparse file) from being walked to its end.
inline constexpr size_t kMaxLineUnits = size_t{1} << 16;

// Progress of a load: bytes read so far and the file's length, reported every
// few dozen kilobytes. Returning false cancels the load (Cancelled).
using ReadProgress = std::function<bool(uint64_t bytesRead, uint64_t length)>;

enum class RecordingLayout { Unknown, Keyed, Table };

struct LoadResult {
    LoadStatus status = LoadStatus::OpenFailed;
    int32_t valueResolution = kThousandths;  // unit of this load's values: 10 or 100
    RecordingLayout layout = RecordingLayout::Unknown;
    int32_t pointCount = 0;  // points stored, lastIndex + 1
    int64_t dataLines = 0;   // data lines converted (keyed repeats included)

    bool Added() const { return IsLoaded(status); }
};

// Which file a recording was read from and how it stood: its identity (device
// and inode; on Windows the volume's serial number and the file's index), its
// length and the time of its last write, in the system's own ticks. A file
// that keeps its identity and length and whose last write is the same has not
// changed. 0 for an identity means unknown: a file's name alone does not say
// which file it is on Windows.
struct FileStamp {
    uint64_t volume = 0;
    uint64_t file = 0;
    uint64_t size = 0;
    int64_t modified = 0;

    bool IdentityKnown() const { return volume != 0 || file != 0; }
    // Whether two looks saw the same file (as far as both know).
    bool SameFile(const FileStamp& o) const
    {
        return !IdentityKnown() || !o.IdentityKnown() || (volume == o.volume && file == o.file);
    }
    // Whether two looks saw the same file as it was.
    bool Unchanged(const FileStamp& o) const { return SameFile(o) && size == o.size && modified == o.modified; }
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Bytes of one recording. The whole file need not be in memory; offsets are
// 64-bit because a file may exceed 2 GiB.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Length() const = 0;
    // Reads up to n bytes at offset; returns the bytes read (0 at the end), or -1 on a read error.
    virtual int64_t ReadAt(uint64_t offset, void* buf, size_t n) = 0;
    // False when the source stands for a file that could not be opened.
    virtual bool IsOpen() const { return true; }
    // The file as it stood when it was opened; a source in memory knows only its length.
    virtual FileStamp Stamp() const { return {0, 0, Length(), 0}; }
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint64_t Length() const override { return bytes_.size(); }
    int64_t ReadAt(uint64_t offset, void* buf, size_t n) override;

private:
    std::span<const uint8_t> bytes_;
};

// A file opened read-only by its full path. On Windows it is opened without
// sharing, so a file another process holds open fails to open, as the window
// always did. Only a regular file on disk opens: a folder, a FIFO, a device or
// a pipe does not, and asking never blocks.
class FileSource : public ByteSource {
public:
    explicit FileSource(const std::filesystem::path& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool IsOpen() const override;
    uint64_t Length() const override { return stamp_.size; }
    int64_t ReadAt(uint64_t offset, void* buf, size_t n) override;
    FileStamp Stamp() const override { return stamp_; }

private:
#ifdef _WIN32
    void* handle_;  // HANDLE
#else
    int fd_ = -1;
#endif
    FileStamp stamp_;  // its length as it was opened: what is read of it
};

class RecordingFollower;

// Reads one recording into `slot`: values, times, lastIndex and valueResolution
// (not name). On UnknownLayout and OpenFailed the slot is untouched; on
// ReadFailed and Cancelled its content is partial and means nothing. With
// `follower`, a load that adds a graph also sets it up to read on from there
// as the file grows (see RecordingFollower).
LoadResult ReadRecording(ByteSource& source, GraphRecord& slot, const ReadProgress& progress = {},
                         RecordingFollower* follower = nullptr);

// ---------------------------------------------------------------------------
// Following a recording while it is written: a logger appends a line every few
// seconds, and what a look at the file finds is read on from where the last
// read stopped, so the cost grows with what was appended, never with the
// file's length. The points are always those a fresh load of the file's
// complete lines gives, the keyed repeat rule and every stop included:
//   - a last line without its line end (or with half a UTF-16 unit) is still
//     being written: it is read only once the file has stayed as it is for
//     one look (as a load reads it), and read again should it grow after all;
//   - a file that shrank, was replaced (another identity) or written anew
//     from its start (its head or the bytes before the read position differ)
//     is read again from its start; the curve stays until the new content has
//     a layout;
//   - the slot full, an overlong line, or points after the end of the data
//     give the load's warning, once, and end the following; the data ended
//     without points after it ends it too once the megabyte a load looks at
//     is there;
//   - a file that is gone, or no longer a regular file, keeps its curve and
//     is not looked at again.
//
// USAGE (the looks at the file may run on another thread; Apply not)
//   RecordingFollower follower;
//   store.Add(file, name, progress, &follower);          // the load sets it up
//   TailRead read = ReadTail(path, follower.NextRequest());
//   FollowStep step = store.Follow(n, follower, read);   // changes graph n
//   if (step.again) ... read again at once;  if (step.ended) ... stop looking

// What a look at a growing file is asked for.
struct TailRequest {
    FileStamp known;        // the file as last seen: found so, nothing is read
    bool force = false;     // read all the same
    uint64_t from = 0;      // the first byte wanted
    uint64_t limit = 0;     // at most this many bytes from there
    size_t head = 0;        // and the file's first bytes, up to this many
};

// What a look found.
struct TailRead {
    enum class Kind : uint8_t {
        Unchanged,  // as `known`: a stat, nothing read
        Read,       // bytes and head read as asked
        Vanished,   // no file of that name any more, or not a regular file
        Failed,     // an error (access, I/O): try again later
    };
    Kind kind = Kind::Failed;
    FileStamp stamp;
    uint64_t from = 0;
    std::vector<uint8_t> bytes;  // from `from` on, as many as asked and there were
    std::vector<uint8_t> head;   // from 0
};

// One look at a file by its name: its stamp, then, if it changed or `force`,
// the bytes asked for. Only a regular file is read, opened without blocking
// and, on Windows, sharing it with its writer. May block as long as the file
// system does (a share that went away): call it off the window's thread.
TailRead ReadTail(const std::filesystem::path& path, const TailRequest& request);

// What applying a look changed.
struct FollowStep {
    bool changed = false;  // the graph's points or unit: draw it again
    bool again = false;    // the file was written anew: look again at once, from its start
    // Truncated, LineTooLong or DataLeftUnread: the load's warning, given once
    // when the file reaches it; ValuesClamped the first time lines read later
    // hold voltages beyond the unit's range (the following goes on); Loaded
    // otherwise.
    LoadStatus warning = LoadStatus::Loaded;
    bool ended = false;  // nothing more can come: look no more
};

// The place of the reader in a recording after some of its lines.
struct ReadCursor {
    enum class Stop : uint8_t { None, EndOfData, SlotFull, LongLine };
    int32_t next = 0;    // the index the next point is stored at (a keyed repeat overwrites it)
    int64_t lines = 0;   // data lines converted, keyed repeats included
    int32_t resolution = kThousandths;
    bool headerRead = false;  // table layout: the header line is behind
    bool clamped = false;     // a kept voltage lay beyond the unit's range
    Stop stop = Stop::None;
};

class RecordingFollower {
public:
    // How much of a file one look reads at most: a slot's worth of typical
    // lines, and the stretch after the end of the data a load looks at.
    static constexpr uint64_t kChunkBytes = uint64_t{1} << 20;
    // The bytes before the read position compared at each look.
    static constexpr size_t kOverlapBytes = 64;

    // The next look at the file. Nothing to follow (no load set it up, or it
    // ended): ended is true.
    TailRequest NextRequest() const;
    // Applies what a look found to `slot`, the graph this follower's load read.
    FollowStep Apply(const TailRead& read, GraphRecord& slot);
    bool Ended() const { return ended_; }
    const FileStamp& Stamp() const { return stamp_; }

private:
    friend LoadResult ReadRecording(ByteSource&, GraphRecord&, const ReadProgress&, RecordingFollower*);
    void Continue(const TailRead& read, GraphRecord& slot, FollowStep& step);
    void FromStart(const TailRead& read, GraphRecord& slot, FollowStep& step);
    void ShowTail(GraphRecord& slot, FollowStep& step);
    void SayClamped(const ReadCursor& shown, FollowStep& step);
    void Show(const ReadCursor& cursor, GraphRecord& slot) const;
    void Settle(const TailRead& read, FollowStep& step);

    FileStamp stamp_;
    RecordingLayout layout_ = RecordingLayout::Unknown;
    uint64_t marker_ = 0;          // where the layout's reading begins
    std::vector<uint8_t> head_;    // the file's first bytes as read, up to the head's 2000
    bool headFinal_ = false;       // more bytes can no longer change the layout
    ReadCursor cursor_;            // as of the last complete line
    uint64_t offset_ = 0;          // where the line after it begins; after the end of the data, how far it was searched
    uint64_t dataEnd_ = 0;         // where the line after the last complete one begins
    std::vector<uint8_t> before_;  // the bytes just before offset_
    std::vector<uint8_t> tail_;    // a last line without its line end
    bool tailShown_ = false;
    bool clampSaid_ = false;  // voltages beyond the unit's range were said of this content
    uint64_t readEnd_ = 0;         // how far the file has been read
    bool restart_ = false;         // read from the start at the next look
    bool forceNext_ = false;
    bool ended_ = true;
};

// Text conversions of a data line, as the C library's wcstol (base 10) and
// wcstod read them in the classic "C" locale, whatever the process locale is.
int32_t ConvertTime(std::u16string_view text);
double ConvertValue(std::u16string_view text);
// Volts to a stored value in `resolution` units (10: thousandths, 100:
// hundredths), clamped to 0..65535; `clamped` is set when the voltage lay
// beyond that range (below 0 or at or above 65536 units, NaN) and left alone
// otherwise.
uint16_t StoredValue(double volts, int32_t resolution);
uint16_t StoredValue(double volts, int32_t resolution, bool& clamped);

}  // namespace lumvex
