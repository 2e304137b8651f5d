// The self-check run of the Windows build, for machines where nobody can click:
// with LUMVEX_SMOKE set to a report path, the program drives its own window
// through the real system calls (menu commands, the open-file dialog, message
// boxes, the About box, mouse presses), checks the window, its menu texts and
// its pixels, writes one line per check and a last line "N passed, M failed",
// and closes itself. The recordings to load are the command-line arguments.
//
// With LUMVEX_SMOKE_SHOT=FLAG as well, at each sight worth a screenshot it
// creates FLAG-NAME.ready and waits (at most 30 s) for FLAG-NAME.done: "about"
// while the About box is open over the empty window, "plot" once the plot is
// on screen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32_host.h"

namespace lumvex::platform::win32 {

class SmokeRun {
public:
    // nullptr unless LUMVEX_SMOKE is set.
    static std::unique_ptr<SmokeRun> FromEnvironment(std::vector<std::wstring> files);
    ~SmokeRun();
    SmokeRun(const SmokeRun&) = delete;
    SmokeRun& operator=(const SmokeRun&) = delete;

    // Writes the report; the process's exit code: 0 when every check passed.
    int Finish();

    struct State;

private:
    SmokeRun(std::wstring reportPath, std::wstring shotFlag, std::vector<std::wstring> files);
    std::unique_ptr<State> state_;
};

}  // namespace lumvex::platform::win32
