// The Qt 6 Widgets backend: the viewer's real window on Linux. This header is
// for the program's tests and benchmarks only: the file choice can be
// replaced, the first finished paint observed, and the window's widgets carry
// names to find them by.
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
// The progress window of a long load (a QDialog) and its cancel button.
inline constexpr const char* kProgressName = "lumvex-progress";
inline constexpr const char* kProgressCancelName = "lumvex-progress-cancel";

// Answers the open-file dialog. The default shows QFileDialog.
using FileChooser =
    std::function<std::optional<FileChoice>(QWidget* owner, const std::vector<FilterEntry>& filters)>;
void SetFileChooser(FileChooser chooser);  // an empty function restores the default
// Answers the save-file dialog the same way. The default shows QFileDialog.
void SetSaveFileChooser(FileChooser chooser);

// Called once, with the main window, after the first paint that leaves it at
// rest (the size it asked for applied, nothing more to paint): the moment a
// user first sees the finished window. The start-up probe (bench/app) closes
// the window then, through a queued call: not from inside the paint.
using SettledPaintHook = std::function<void(QWidget* window)>;
void SetFirstSettledPaintHook(SettledPaintHook hook);

// What RunApp does before it makes the QApplication: the desktop's scale
// applies, and the toolkit's own dialogs keep no settings on disk.
void PrepareEnvironment();

}  // namespace lumvex::platform::qt
