// Where a file written in place of a name lands, and how it gets there: the
// export tool's picture (-o) and points (--csv), and the viewer's saved
// picture. Each is written beside its target and renamed over it, so the old
// file stays whole until the new one is (a full disk leaves it as it was).
// A rename would replace a device, a FIFO or a folder as readily as a file:
// only a regular file or a new name is a target. A symbolic link is followed
// to its target, which need not exist yet.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace lumvex {

// The target `given` stands for, or false with the reason (English, for the
// export tool's messages) in `why`.
inline bool ReplaceTarget(const std::filesystem::path& given, std::filesystem::path& target, std::string& why)
{
    namespace fs = std::filesystem;
    fs::path p = given;
    for (int links = 0;; ++links) {
        std::error_code ec;
        const fs::file_type type = fs::symlink_status(p, ec).type();
        if (type == fs::file_type::not_found || type == fs::file_type::regular) {
            target = p;
            return true;
        }
        if (type != fs::file_type::symlink) {
            why = ec ? ec.message() : "it is not a regular file";
            return false;
        }
        if (links == 40) {  // as the system gives up on a loop
            why = "its symbolic links form a loop";
            return false;
        }
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) {
            why = ec.message();
            return false;
        }
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
}

// A new file beside a target, under a short name of its own made afresh
// (".lumvex-" and eight random letters): it is created exclusively, so
// nothing that was there before is opened, followed or removed, and it fits
// the system's limit on a name beside a target name that is at the limit
// itself. Commit makes it the target; a file not committed is removed.
//
//   FileBeside out(target);
//   bool ok = out.File() && Write(out.File()) && out.Commit();
class FileBeside {
public:
    explicit FileBeside(const std::filesystem::path& target);
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    // Where to write; null when no file could be made beside the target.
    std::FILE* File() const { return file_; }
    // The new file's own name, while it exists.
    const std::filesystem::path& Path() const { return path_; }
    // Closes the file and renames it over the target. False when anything
    // failed (a write, the close, the rename): the new file is removed then
    // and the target is as it was.
    bool Commit();

private:
    void Discard();

    std::filesystem::path target_;
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
};

}  // namespace lumvex
