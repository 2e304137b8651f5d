// The Win32 backend: the viewer's window on Windows (32- and 64-bit, from
// Windows 7 on, and under Wine). A dialog is created from the program's own
// dialog template resource and its messages become the dialog's typed events.
// Paints go through a surface of the client area's size that is then copied
// to the window in one SetDIBitsToDevice, so the window shows exactly the
// pixels the paint handler drew.
//
// High DPI: the program declares per-monitor awareness (v2) in its manifest
// (res/), which Windows reads from Windows 10 1703 on; older systems ignore
// it and enlarge the window themselves, as for any program. Aware, the window
// is laid out in logical pixels exactly as at 100 % (the metrics the dialog
// reads are the system's divided by the scale) and the surface is shown
// enlarged without smoothing, each device pixel a copy of the logical pixel
// it shows (platform/display_scale.h); presses, the pointer and repainted
// rectangles are mapped between the two. Menus, boxes and the system's
// dialogs are the system's, at its size. The functions that tell the DPI
// are looked up at run time, so the program still starts on Windows 7.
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
//   [x] per-monitor DPI awareness (v2): the layout in logical pixels, the
//       surface enlarged without smoothing, WM_DPICHANGED (another monitor's
//       scale) lays the window out again
#pragma once

#include "canvas/windows_api.h"

#include <shellapi.h>  // dropped files

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/utf.h"
#include "platform/backend.h"
#include "platform/display_scale.h"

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
    // The pixels of the last paint (nullptr before the first one), in logical
    // pixels: the window shows them enlarged by Scale().
    const canvas::Bitmap* ClientBitmap() const { return client_.get(); }
    // The scale the window is shown at: its monitor's DPI once it exists.
    DisplayScale Scale() const { return scale_; }
    int WaitCursorDepth() const { return waitDepth_; }

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK DialogMessageFilter(int code, WPARAM wParam, LPARAM lParam);
    bool ChooseFile(bool save, std::u16string_view rawFilter, std::u16string_view defaultExt, FileChoice& choice);
    void DropFiles(HDROP drop);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void CentreOverOwner();
    canvas::Point ClientPoint(LPARAM lParam) const;
    void DpiChanged(int dpi, const RECT& suggested);

    Dialog& dialog_;
    Dialog* owner_;
    HWND hwnd_ = nullptr;
    std::unique_ptr<canvas::Bitmap> client_;
    DisplayScale scale_;
    // What a scaled paint sends to the screen: the device pixels it updates.
    std::vector<canvas::Color> devicePixels_;
    bool erasePending_ = true;
    bool painting_ = false;
    bool movedWhilePainting_ = false;
    int waitDepth_ = 0;
    // A long load's progress window while it is shown.
    HWND progress_ = nullptr;
    HFONT progressFont_ = nullptr;  // made for a DPI other than the system's, else none
    bool progressCancelled_ = false;
};

// The DPI of the system (the primary monitor's when the program started), and
// of a window's monitor: 96 where the system cannot tell (before Windows 10
// 1607, where it scales unaware programs itself).
int SystemDpi();
int WindowDpi(HWND hwnd);
// A system metric in the device pixels of the DPI given.
int MetricAt(int index, int dpi);
// The size of a window whose client area is `client`, at the DPI given.
RECT WindowRectFor(RECT client, DWORD style, DWORD exStyle, bool menu, int dpi);

// The window class of the progress window, and its client area at 100 %.
inline constexpr wchar_t kProgressClassName[] = L"LumvexProgress";
inline constexpr int kProgressClientWidth = 360, kProgressClientHeight = 104;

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
