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
    uint64_t Length() const override { return length_; }
    int64_t ReadAt(uint64_t offset, void* buf, size_t n) override;

private:
#ifdef _WIN32
    void* handle_;  // HANDLE
#else
    int fd_ = -1;
#endif
    uint64_t length_ = 0;
};

// Reads one recording into `slot`: values, times, lastIndex and valueResolution
// (not name). On UnknownLayout and OpenFailed the slot is untouched; on
// ReadFailed and Cancelled its content is partial and means nothing.
LoadResult ReadRecording(ByteSource& source, GraphRecord& slot, const ReadProgress& progress = {});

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
