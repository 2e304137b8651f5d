#include "app/lumvex_app.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/lumvex_dlg.h"
#include "base/utf.h"
#include "base/version.h"
#include "res/console.h"

namespace lumvex {

bool CLumvexApp::InitInstance()
{
    // The toolkit (and on Windows the common controls) is set up by the
    // backend's RunApp before this runs.
    // The window object holds the five graph slots inline (about 900 KB), so
    // it lives on the heap, never on the stack.
    auto dlg = std::make_unique<CLumvexDlg>(m_follow);
    m_pMainWnd = dlg.get();
    dlg->DoModal();
    m_pMainWnd = nullptr;
    // No message loop of our own: the program ends with the window.
    return false;
}

namespace {

// Whether an argument is the ASCII text `option`. Arguments are compared in
// the system's own form (bytes on Linux, UTF-16 on Windows), never converted:
// a file name is kept exactly as given.
bool Is(const std::filesystem::path& arg, std::string_view option)
{
    const auto& native = arg.native();
    return std::equal(native.begin(), native.end(), option.begin(), option.end(),
                      [](auto a, char b) { return a == static_cast<decltype(a)>(static_cast<unsigned char>(b)); });
}

// What a terminal can show of an argument: its bytes as UTF-8, its control
// characters escaped.
std::string Utf8Text(const std::filesystem::path& arg) { return TerminalName(arg); }

}  // namespace

std::optional<int> CLumvexApp::ParseCommandLine(std::span<const std::filesystem::path> args)
{
    m_filesToOpen.clear();
    m_follow = true;
    bool options = true;
    for (const std::filesystem::path& arg : args) {
        const auto& native = arg.native();
        if (options && Is(arg, "--")) {
            options = false;
        } else if (options && (Is(arg, "-h") || Is(arg, "--help"))) {
            platform::WriteConsole(res::kUsage, false);
            return 0;
        } else if (options && Is(arg, "--version")) {
            platform::WriteConsole(VersionText("lumvex"), false);
            return 0;
        } else if (options && Is(arg, "--no-follow")) {
            m_follow = false;
        } else if (options && native.size() > 1 && native[0] == '-') {
            platform::WriteConsole(res::UnknownOption(Utf8Text(arg)), true);
            return 2;
        } else {
            m_filesToOpen.push_back(arg);
        }
    }
    return std::nullopt;
}

std::string_view CLumvexApp::NoDisplayText() const { return res::kNoDisplay; }

}  // namespace lumvex
