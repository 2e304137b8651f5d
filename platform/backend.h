// What a backend implements. Exactly one backend library is linked into a
// program; each defines CreateDialogHost, GetSystemMetrics, LoadAppIcon,
// WriteConsole and RunApp, and its DialogHost turns the toolkit's input and
// timers into the dialog's typed events (Dialog::Handle*). The rest (the
// mouse held and taken, the pace of a progress window, FileDialog, ticks held
// back while a box is up) is platform/dialog.cpp, once for all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/progress_pacer.h"
#include "platform/dialog.h"

namespace lumvex::platform {

// The window of one Dialog while it exists. Calls into the dialog go through
// Dialog::Handle*; the host owns the client surface the paint draws on.
class DialogHost {
public:
    virtual ~DialogHost() = default;

    // Creates the window from dialog.Template() (menu, controls, caption),
    // calls dialog.HandleInitDialog(), shows it and dispatches until EndModal.
    // Returns the result given to EndModal, or kModalFailed.
    virtual intptr_t RunModal() = 0;
    virtual void EndModal(intptr_t result) = 0;

    virtual void Invalidate(bool erase) = 0;
    // Part of the client area, without erasing; the next paint's dirty
    // rectangle covers it.
    virtual void InvalidateRect(PixelRect rect) = 0;
    virtual void MoveWindow(int x, int y, int width, int height, bool repaint) = 0;
    virtual canvas::Size ClientSize() const = 0;
    virtual bool IsIconic() const = 0;
    virtual void SetIcon(IconHandle icon, bool big) = 0;
    virtual intptr_t MessageBox(std::u16string_view text, std::u16string_view caption) = 0;
    // Open-file dialog over the raw filter list; false when cancelled or failed.
    virtual bool ChooseFileToOpen(std::u16string_view rawFilter, FileChoice& choice) = 0;
    // Save-file dialog: asks before replacing a file, and adds `defaultExt`
    // to a name typed without an extension.
    virtual bool ChooseFileToSave(std::u16string_view rawFilter, std::u16string_view defaultExt,
                                  FileChoice& choice) = 0;
    virtual bool CopyToClipboard(const canvas::Bitmap& picture, int width, int height) = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;

    // Keeps the mouse for this window (the dialog's SetCapture) or gives it
    // back. Moves and releases then arrive wherever they happen; a backend
    // whose toolkit does that for every held button needs do nothing.
    virtual void CaptureMouse(bool take) = 0;
    // The pointer over the client area now, client pixels; nothing elsewhere.
    virtual std::optional<canvas::Point> PointerInClient() const = 0;

    // A timer of this window: Dialog::HandleTimer(id) every `milliseconds`,
    // on the window's thread, until KillTimer; setting an id again restarts
    // it. The system's timers (a window's WM_TIMER, the toolkit's) cost
    // nothing between ticks.
    virtual void SetTimer(uint32_t id, uint32_t milliseconds) = 0;
    virtual void KillTimer(uint32_t id) = 0;

    // The progress window of a long operation run on this window's thread,
    // paced by ProgressWindow (dialog.h). Now is its clock. ShowProgress shows
    // the window (modal to this one) the first time, then updates it, lets
    // pending paints and the progress window's own input through, and returns
    // false once the user cancelled: Escape, the cancel button or its close
    // box. EndProgress closes it, if it was shown.
    virtual ProgressPacer::Clock::time_point Now() { return ProgressPacer::Clock::now(); }
    virtual bool ShowProgress(const ProgressText& text, uint64_t done, uint64_t total) = 0;
    virtual void EndProgress() = 0;
};

// A host for `dialog`, owned by `owner`'s window (nullptr: the application's
// main window, if one is running, else none).
std::unique_ptr<DialogHost> CreateDialogHost(Dialog& dialog, Dialog* owner);

}  // namespace lumvex::platform
