// The application object: starts the main window modally and ends the program
// when it closes.
#pragma once

#include "platform/dialog.h"

namespace lumvex {

class CLumvexApp : public platform::App {
public:
    bool InitInstance() override;
    // `lumvex [--help | --version] [--no-follow] [--] [FILE...]`: the files
    // open once the window is shown.
    std::optional<int> ParseCommandLine(std::span<const std::filesystem::path> args) override;
    std::string_view NoDisplayText() const override;
    // Whether loaded recordings are followed as their files grow (not with --no-follow).
    bool FollowsRecordings() const { return m_follow; }

private:
    bool m_follow = true;
};

}  // namespace lumvex
