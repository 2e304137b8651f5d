#include <algorithm>
#include <cstring>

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

#ifdef _WIN32

FileSource::FileSource(const std::filesystem::path& path)
{
    // The device namespace (\\.\PhysicalDrive0, \\.\pipe\x) holds no recordings;
    // a raw disk would even pass the file type check below.
    const std::wstring& name = path.native();
    if (name.rfind(L"\\\\.\\", 0) == 0 || name.rfind(L"//./", 0) == 0) {
        handle_ = INVALID_HANDLE_VALUE;
        return;
    }
    // Share mode 0: the file is ours alone while it is read, and a file that
    // another process holds open does not open.
    handle_ = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE)
        return;
    // Only a file on disk: a read from the console (CON), a pipe or a serial
    // port waits for input that may never come.
    LARGE_INTEGER size;
    if (GetFileType(handle_) != FILE_TYPE_DISK || !GetFileSizeEx(handle_, &size)) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return;
    }
    length_ = static_cast<uint64_t>(size.QuadPart);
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
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(handle_, buf, want, &got, &at))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<int64_t>(got);
}

#else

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
    length_ = static_cast<uint64_t>(st.st_size);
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
    for (;;) {
        const ssize_t got = ::pread(fd_, buf, n, static_cast<off_t>(offset));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            return -1;
    }
}

#endif

}  // namespace lumvex
