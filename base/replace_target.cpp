#include "base/replace_target.h"

#include <chrono>
#include <cerrno>
#include <cstdint>
#include <string_view>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace lumvex {

namespace {

// Eight letters that differ from call to call and from process to process.
std::filesystem::path::string_type FreshName(uint64_t& state)
{
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // splitmix64: a new name for every try, also within one clock tick.
    state += 0x9E3779B97F4A7C15u;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    std::filesystem::path::string_type name;
    for (const char c : std::string_view(".lumvex-"))
        name += static_cast<std::filesystem::path::value_type>(c);
    for (int i = 0; i < 8; ++i, z /= 36)
        name += static_cast<std::filesystem::path::value_type>(kLetters[z % 36]);
    return name;
}

uint64_t Seed()
{
#ifdef _WIN32
    const uint64_t id = GetCurrentProcessId();
#else
    const uint64_t id = static_cast<uint64_t>(::getpid());
#endif
    static uint64_t calls = 0;
    const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return now ^ (id << 40) ^ (++calls << 20) ^ reinterpret_cast<uintptr_t>(&calls);
}

}  // namespace

FileBeside::FileBeside(const std::filesystem::path& target) : target_(target)
{
    if (target.empty())
        return;
    const std::filesystem::path folder = target.parent_path();
    uint64_t state = Seed();
    for (int attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
        const std::filesystem::path candidate = folder / FreshName(state);
#ifdef _WIN32
        HANDLE h = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(h);
            DeleteFileW(candidate.c_str());
            return;
        }
        file_ = _fdopen(fd, "wb");
        if (file_ == nullptr) {
            _close(fd);
            DeleteFileW(candidate.c_str());
            return;
        }
#else
        // O_EXCL with O_CREAT: a name already taken (a file, a folder, a
        // link, dangling or not) fails, and the next name is tried.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        file_ = ::fdopen(fd, "wb");
        if (file_ == nullptr) {
            ::close(fd);
            ::unlink(candidate.c_str());
            return;
        }
#endif
        path_ = candidate;
    }
}

FileBeside::~FileBeside() { Discard(); }

void FileBeside::Discard()
{
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
    if (!path_.empty()) {
        std::error_code ec;
        std::filesystem::remove(path_, ec);  // ours: made by this object
        path_.clear();
    }
}

bool FileBeside::Commit()
{
    if (file_ == nullptr)
        return false;
    bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok) {
#ifdef _WIN32
        ok = MoveFileExW(path_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
        ok = std::rename(path_.c_str(), target_.c_str()) == 0;
#endif
    }
    if (ok)
        path_.clear();
    else
        Discard();
    return ok;
}

}  // namespace lumvex
