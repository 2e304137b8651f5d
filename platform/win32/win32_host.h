// The Win32 backend: the viewer's window on Windows (32- and 64-bit, from
// Windows 7 on, and under Wine). A dialog is created from the program's own
// dialog template resource and its messages become the dialog's typed events.
// Paints go through a surface of the client area's size that is then copied
// to the window in one SetDIBitsToDevice, so the window shows exactly the
// pixels the paint handler drew.
//
// Implements:
//   [x] dialogs from their template resources, the menu from its resource;
//       boxes centred over their owner inside the work area
//   [x] paints with dirty rectangles (WM_PAINT, WM_ERASEBKGND), the icon
//       while minimised, WM_QUERYDRAGICON
//   [x] mouse: left, right and middle buttons with Shift and Ctrl
//       (WM_*BUTTON*, WM_MOUSEMOVE), the mouse kept (SetCapture) and lost
//       (WM_CAPTURECHANGED); the pointer's place over the client area
//   [x] wheel (WM_MOUSEWHEEL, sent to the focused window with screen
//       coordinates), with Shift and Ctrl
//   [x] keys by their place (the scan code in WM_KEYDOWN), taken from the
//       dialog manager's own loop through its message filter; Escape and
//       Enter as IDCANCEL and IDOK
//   [x] files dropped on the window (WM_DROPFILES)
//   [x] open and save dialogs (GetOpenFileNameW, GetSaveFileNameW), message
//       boxes, the clipboard picture (CF_DIB), the wait cursor, the progress
//       window (progress.cpp), WM_SETTINGCHANGE and WM_DISPLAYCHANGE
//   [x] timers (SetTimer, WM_TIMER)
//   [ ] no DPI awareness declared: Windows enlarges the window itself
#pragma once

#include "canvas/windows_api.h"

#include <shellapi.h>  // dropped files

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/utf.h"
#include "platform/backend.h"

namespace lumvex::platform::win32 {

using canvas::TopDownBitmap;

class Host final : public DialogHost {
public:
    Host(Dialog& dialog, Dialog* owner);
    ~Host() override;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    intptr_t RunModal() override;
    void EndModal(intptr_t result) override;
    void Invalidate(bool erase) override;
    void InvalidateRect(PixelRect rect) override;
    void MoveWindow(int x, int y, int width, int height, bool repaint) override;
    canvas::Size ClientSize() const override;
    bool IsIconic() const override;
    void SetIcon(IconHandle icon, bool big) override;
    intptr_t MessageBox(std::u16string_view text, std::u16string_view caption) override;
    bool ChooseFileToOpen(std::u16string_view rawFilter, FileChoice& choice) override;
    bool ChooseFileToSave(std::u16string_view rawFilter, std::u16string_view defaultExt, FileChoice& choice) override;
    bool CopyToClipboard(const canvas::Bitmap& picture, int width, int height) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void CaptureMouse(bool take) override;
    std::optional<canvas::Point> PointerInClient() const override;
    void SetTimer(uint32_t id, uint32_t milliseconds) override;
    void KillTimer(uint32_t id) override;
    // In progress.cpp.
    bool ShowProgress(const ProgressText& text, uint64_t done, uint64_t total) override;
    void EndProgress() override;

    HWND Window() const { return hwnd_; }
    Dialog& Owned() const { return dialog_; }
    // The pixels of the last paint (nullptr before the first one).
    const canvas::Bitmap* ClientBitmap() const { return client_.get(); }
    int WaitCursorDepth() const { return waitDepth_; }

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK DialogMessageFilter(int code, WPARAM wParam, LPARAM lParam);
    bool ChooseFile(bool save, std::u16string_view rawFilter, std::u16string_view defaultExt, FileChoice& choice);
    void DropFiles(HDROP drop);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void CentreOverOwner();

    Dialog& dialog_;
    Dialog* owner_;
    HWND hwnd_ = nullptr;
    std::unique_ptr<canvas::Bitmap> client_;
    bool erasePending_ = true;
    bool painting_ = false;
    bool movedWhilePainting_ = false;
    int waitDepth_ = 0;
    // A long load's progress window while it is shown.
    HWND progress_ = nullptr;
    bool progressCancelled_ = false;
};

// The window class of the progress window.
inline constexpr wchar_t kProgressClassName[] = L"LumvexProgress";

// The window of a dialog while it runs, or nullptr.
Host* HostOf(const Dialog* dialog);

// Hooks the self-check program (tests/windows/selfcheck) installs before it
// runs the viewer; empty in lumvex.exe.
struct Hooks {
    // Called (once) when the main window has been shown and painted.
    std::function<void(Host&)> mainWindowReady;
    // Called when an open-file dialog has finished its set-up, with its window.
    std::function<void(HWND)> fileDialogReady;
};
Hooks& GetHooks();

// The message the main window posts itself to start the self-check run.
inline constexpr UINT kSmokeStartMessage = WM_APP + 1;
// The message the main window posts itself once shown, to open the command
// line's files; posted before the self-check's.
inline constexpr UINT kShownMessage = WM_APP + 2;

}  // namespace lumvex::platform::win32
