// The Qt 6 Widgets backend: the viewer's real window on Linux. This header is
// for the program's tests only: the file choice can be replaced, and the
// window's widgets carry names to find them by.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/dialog.h"

class QWidget;

namespace lumvex::platform::qt {

// Object names of the main window's widgets, and of each menu command's action
// ("command-" followed by its id).
inline constexpr const char* kMainWindowName = "lumvex-main";
inline constexpr const char* kClientName = "lumvex-client";
inline constexpr const char* kMenuBarName = "lumvex-menubar";

// Answers the open-file dialog. The default shows QFileDialog.
using FileChooser =
    std::function<std::optional<FileChoice>(QWidget* owner, const std::vector<FilterEntry>& filters)>;
void SetFileChooser(FileChooser chooser);  // an empty function restores the default

// What RunApp does before it makes the QApplication: the desktop's scale
// applies, and the toolkit's own dialogs keep no settings on disk.
void PrepareEnvironment();

}  // namespace lumvex::platform::qt
