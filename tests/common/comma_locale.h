// Switches the test process to a Russian locale, whose decimal separator is a
// comma, as a desktop toolkit does at start-up. Debian ships the definition
// but no compiled locale, and a running process does not see a locale archive
// that changed under it, so the locale is compiled into a folder of our own
// and found through LOCPATH.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace lumvex::testing {

class CommaLocaleScope {
public:
    // Empty why() means the process now formats 1.5 as "1,5".
    CommaLocaleScope()
    {
        saved_ = std::setlocale(LC_ALL, nullptr);
        const char* const name = "ru_RU.UTF-8";
        if (!std::setlocale(LC_ALL, name)) {
            const std::filesystem::path dir =
                std::filesystem::temp_directory_path() / ("lumvex-locales-" + std::to_string(::getpid()));
            std::filesystem::create_directories(dir);
            const std::string cmd = "localedef -i ru_RU -f UTF-8 '" + (dir / name).string() + "' >/dev/null 2>&1";
            const int rc = std::system(cmd.c_str());
            ::setenv("LOCPATH", dir.c_str(), 1);
            locpath_ = true;
            if (rc != 0 || !std::setlocale(LC_ALL, name)) {
                why_ = "cannot make the ru_RU.UTF-8 locale (localedef failed): the comma-decimal case is untested";
                return;
            }
        }
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        if (std::string(probe) != "1,5")
            why_ = "ru_RU.UTF-8 does not use a decimal comma here";
    }
    ~CommaLocaleScope()
    {
        std::setlocale(LC_ALL, saved_.c_str());
        if (locpath_)
            ::unsetenv("LOCPATH");
    }
    CommaLocaleScope(const CommaLocaleScope&) = delete;
    CommaLocaleScope& operator=(const CommaLocaleScope&) = delete;

    const std::string& why() const { return why_; }

private:
    std::string saved_;
    std::string why_;
    bool locpath_ = false;
};

}  // namespace lumvex::testing
