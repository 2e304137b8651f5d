// Where a file written in place of a name lands: the export tool's picture
// (-o) and the viewer's saved picture. It is written beside its target and
// renamed over it, which would replace a device, a FIFO or a folder as
// readily as a file: only a regular file or a new name is a target. A
// symbolic link is followed to its target, which need not exist yet.
#pragma once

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

}  // namespace lumvex
