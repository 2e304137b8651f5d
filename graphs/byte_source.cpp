#include <algorithm>
#include <cstring>
#include <vector>

#include "graphs/recording_reader.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumvex {

int64_t MemorySource::ReadAt(uint64_t offset, void* buf, size_t n)
{
    if (offset >= bytes_.size())
        return 0;
    const size_t count = std::min<uint64_t>(n, bytes_.size() - offset);
    std::memcpy(buf, bytes_.data() + offset, count);
    return static_cast<int64_t>(count);
}

namespace {

// The two stretches a look reads, from an open file of read.stamp.size bytes:
// the head, and the bytes from `from` on. A file that is shorter than its stamp
// says by then gives what there is.
template <class ReadAt>
bool ReadRanges(TailRead& read, const TailRequest& request, ReadAt&& readAt)
{
    auto readInto = [&readAt](uint64_t offset, uint64_t end, std::vector<uint8_t>& out) {
        out.resize(static_cast<size_t>(end > offset ? end - offset : 0));
        size_t got = 0;
        while (got < out.size()) {
            const int64_t n = readAt(offset + got, out.data() + got, out.size() - got);
            if (n < 0)
                return false;
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
        out.resize(got);
        return true;
    };
    const uint64_t size = read.stamp.size;
    read.from = std::min(request.from, size);
    if (!readInto(read.from, std::min(size, read.from + request.limit), read.bytes))
        return false;
    // A stretch from the start holds the head already.
    if (read.from == 0 && read.bytes.size() >= std::min<uint64_t>(request.head, size)) {
        read.head.assign(read.bytes.begin(),
                         read.bytes.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(request.head, read.bytes.size())));
        return true;
    }
    return readInto(0, std::min<uint64_t>(request.head, size), read.head);
}

}  // namespace

#ifdef _WIN32

namespace {

// Opens a recording for reading. The file is shared with every other
// program, its writer above all: a logger that keeps its recording open for
// writing can go on writing (and renaming or deleting it) while the viewer
// reads it. A program that holds the file without sharing it keeps it closed
// to us.
HANDLE OpenShared(const std::filesystem::path& path)
{
    // The device namespace (\\.\PhysicalDrive0, \\.\pipe\x) holds no recordings;
    // a raw disk would even pass the file type check below.
    const std::wstring& name = path.native();
    if (name.rfind(L"\\\\.\\", 0) == 0 || name.rfind(L"//./", 0) == 0)
        return INVALID_HANDLE_VALUE;
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int64_t Ticks(FILETIME t) { return static_cast<int64_t>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime); }

// Only a file on disk: a read from the console (CON), a pipe or a serial
// port waits for input that may never come.
bool StampOf(HANDLE handle, FileStamp& stamp)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    stamp.volume = info.dwVolumeSerialNumber;
    stamp.file = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    stamp.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    stamp.modified = Ticks(info.ftLastWriteTime);
    return true;
}

int64_t ReadHandle(HANDLE handle, uint64_t offset, void* buf, size_t n)
{
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(handle, buf, want, &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<int64_t>(got);
}

}  // namespace

FileSource::FileSource(const std::filesystem::path& path)
{
    handle_ = OpenShared(path);
    if (handle_ == INVALID_HANDLE_VALUE)
        return;
    if (!StampOf(handle_, stamp_)) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
}

FileSource::~FileSource()
{
    if (handle_ != INVALID_HANDLE_VALUE)
        CloseHandle(handle_);
}

bool FileSource::IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

int64_t FileSource::ReadAt(uint64_t offset, void* buf, size_t n)
{
    if (!IsOpen())
        return -1;
    return ReadHandle(handle_, offset, buf, n);
}

TailRead ReadTail(const std::filesystem::path& path, const TailRequest& request)
{
    TailRead read;
    // The cheap look first, which opens nothing.
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) {
        const DWORD error = GetLastError();
        read.kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_BAD_NETPATH ||
                            error == ERROR_BAD_NET_NAME || error == ERROR_INVALID_NAME
                        ? TailRead::Kind::Vanished
                        : TailRead::Kind::Failed;
        return read;
    }
    if ((attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        read.kind = TailRead::Kind::Vanished;
        return read;
    }
    read.stamp.size = (uint64_t{attributes.nFileSizeHigh} << 32) | attributes.nFileSizeLow;
    read.stamp.modified = Ticks(attributes.ftLastWriteTime);
    if (!request.force && read.stamp.Unchanged(request.known)) {
        read.kind = TailRead::Kind::Unchanged;
        return read;
    }
    HANDLE handle = OpenShared(path);
    if (handle == INVALID_HANDLE_VALUE) {
        read.kind = TailRead::Kind::Failed;  // held without sharing, for a moment or for good
        return read;
    }
    if (!StampOf(handle, read.stamp)) {
        CloseHandle(handle);
        read.kind = TailRead::Kind::Vanished;  // no longer a file on disk
        return read;
    }
    read.kind = ReadRanges(read, request, [handle](uint64_t offset, void* buf, size_t n) {
                    return ReadHandle(handle, offset, buf, n);
                })
                    ? TailRead::Kind::Read
                    : TailRead::Kind::Failed;
    CloseHandle(handle);
    return read;
}

#else

namespace {

FileStamp StampOf(const struct stat& st)
{
    FileStamp stamp;
    stamp.volume = static_cast<uint64_t>(st.st_dev);
    stamp.file = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<uint64_t>(st.st_size);
    stamp.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

int64_t ReadFd(int fd, uint64_t offset, void* buf, size_t n)
{
    for (;;) {
        const ssize_t got = ::pread(fd, buf, n, static_cast<off_t>(offset));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            return -1;
    }
}

}  // namespace

FileSource::FileSource(const std::filesystem::path& path)
{
    // Only a regular file opens, as on Windows, where a folder cannot be opened
    // for reading. The kind is asked before the open: opening a FIFO without a
    // writer waits for one, and opening a device may act on it.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // Should the name have become something else since, the open still
    // returns at once (non-blocking, no controlling terminal) and the check
    // on what was opened refuses it.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0)
        return;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    stamp_ = StampOf(st);
}

FileSource::~FileSource()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileSource::IsOpen() const { return fd_ >= 0; }

int64_t FileSource::ReadAt(uint64_t offset, void* buf, size_t n)
{
    if (fd_ < 0)
        return -1;
    return ReadFd(fd_, offset, buf, n);
}

TailRead ReadTail(const std::filesystem::path& path, const TailRequest& request)
{
    TailRead read;
    // A stat: all a look costs while the file stays as it was.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        read.kind = errno == ENOENT || errno == ENOTDIR ? TailRead::Kind::Vanished : TailRead::Kind::Failed;
        return read;
    }
    if (!S_ISREG(st.st_mode)) {
        read.kind = TailRead::Kind::Vanished;  // a recording no more: never opened
        return read;
    }
    read.stamp = StampOf(st);
    if (!request.force && read.stamp.Unchanged(request.known)) {
        read.kind = TailRead::Kind::Unchanged;
        return read;
    }
    // Opened as a load opens it; what was opened is what the stamp says.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        read.kind = errno == ENOENT ? TailRead::Kind::Vanished : TailRead::Kind::Failed;
        return read;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        read.kind = TailRead::Kind::Vanished;
        return read;
    }
    read.stamp = StampOf(st);
    read.kind = ReadRanges(read, request, [fd](uint64_t offset, void* buf, size_t n) { return ReadFd(fd, offset, buf, n); })
                    ? TailRead::Kind::Read
                    : TailRead::Kind::Failed;
    ::close(fd);
    return read;
}

#endif

}  // namespace lumvex
