// The headless backend: windows without a screen, for the tests and the
// benchmarks (the export tool draws on a bitmap and needs no window). Metrics
// are fixed, file-dialog answers are scripted, and message boxes, modal
// dialogs, window moves and wait cursors are recorded. Each window paints into
// a bitmap the caller can read. Time is scripted too: a test says how
// long each step of a load seems to take, and what the user does meanwhile.
//
// Implements, as a test drives it through Window's "what a user does":
//   [x] menu commands, Enter, Escape and the close box
//   [x] paints with dirty rectangles, erases, window moves and sizes
//   [x] mouse: left, right and middle buttons with Shift and Ctrl, moves,
//       the window keeping the mouse, losing it; the pointer's place
//   [x] wheel, with Shift and Ctrl
//   [x] keys by their place, with Shift and Ctrl
//   [x] files dropped or named on the command line
//   [x] open and save dialogs (answers queued), message boxes, modal dialogs
//   [x] clipboard picture, wait cursor, progress window (on a scripted clock)
//   [x] timers on the same clock, which moves when the test says time passes
//       (Window::Advance), and by each report of a long load
//   [ ] no real time, no screen, no window manager
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace lumvex::platform::headless {

struct MessageBoxRecord {
    std::u16string text;
    std::u16string caption;
    bool underWaitCursor = false;  // shown while a wait cursor was on
    friend bool operator==(const MessageBoxRecord&, const MessageBoxRecord&) = default;
};

struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(WindowRect, WindowRect) = default;
};

// A modal dialog other than the main window (the About box), as it was shown.
struct ModalRecord {
    int templateId = 0;
    std::u16string caption;
    WindowRect frame;                   // centred over its owner, inside the work area
    std::vector<PixelRect> controls;    // template order, client pixels
    bool ownerDisabled = false;
};

// A progress window, as it was shown.
struct ProgressRecord {
    std::u16string caption, text, cancel;
    bool underWaitCursor = false;  // a wait cursor was on when it appeared
    int updates = 0;               // reports that reached it, the one that showed it included
    uint64_t done = 0, total = 0;  // the last of them
    int ownerPaints = 0;           // paints of its owner while it was shown
    int refusedInput = 0;          // commands, presses and releases its owner refused meanwhile
    bool cancelled = false;
};

class Window;

// Process-wide settings and records. Reset() before each test.
struct Environment {
    // Dialog base units of the 8-point shell font (Tahoma at 96 dpi on Windows).
    static constexpr BaseUnits kBaseUnits{6, 13};

    std::map<Metric, int> metrics;
    // Answers of the open-file dialog in order; nullopt (or none left) cancels.
    std::deque<std::optional<FileChoice>> fileAnswers;
    std::vector<std::vector<FilterEntry>> fileDialogFilters;  // the list of each dialog shown
    // The same for the save-file dialog, with the extension each one adds.
    std::deque<std::optional<FileChoice>> saveAnswers;
    std::vector<std::vector<FilterEntry>> saveDialogFilters;
    std::vector<std::u16string> saveDialogExtensions;
    // The clipboard: the last picture put there; with clipboardBusy another
    // program holds it and nothing can be put there.
    std::optional<canvas::Bitmap> clipboard;
    bool clipboardBusy = false;
    // What the program wrote to its terminal.
    std::string consoleOut, consoleErr;
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<ModalRecord> modalDialogs;
    intptr_t modalResult = kIdOk;  // how a nested modal dialog is closed
    int waitCursorDepth = 0;
    int waitCursorBegins = 0;
    IconHandle icon;  // what LoadAppIcon returns
    // Run by a top-level modal run once its window is open; the run ends with
    // kIdCancel if the script does not end it.
    std::function<void(Window&)> script;
    // Long operations: the clock moves on by progressStep at each progress
    // report, so a test decides how long a load seems to take (0: every load
    // is over at once and shows no progress window).
    std::chrono::milliseconds progressStep{0};
    // The user cancels the progress window at its K-th update (0: never).
    int cancelProgressAt = 0;
    // Run at each update of a shown progress window: what the user does meanwhile.
    std::function<void(Window&)> duringProgress;
    // Run while a message box, a file dialog or a nested modal dialog of a
    // window is up, with that window: what happens meanwhile (time passing).
    std::function<void(Window&)> whileModal;
    // Ticks of every window's timers, delivered or dropped.
    int timerTicks = 0;
    std::vector<ProgressRecord> progressWindows;

    void Reset();
    static Environment& Get();
};

// A dialog's window. Each event is handled at once, then the pending paints
// run, as a message loop does when its queue is empty.
class Window final : public DialogHost {
public:
    Window(Dialog& dialog, Dialog* owner);
    ~Window() override;

    // A menu command; whether the window took it.
    bool Command(uint32_t id);

    // --- what a user does. Client coordinates throughout. The mouse's
    // buttons are the simulated device's: down from a press to its release,
    // wherever the pointer goes meanwhile.
    void Mouse(MouseEvent event);
    void Press(int x, int y, uint32_t flags = mk::kLButton);  // left button
    void Release(int x, int y, uint32_t flags = 0);
    void PressRight(int x, int y, uint32_t flags = mk::kRButton);
    void ReleaseRight(int x, int y);
    void PressMiddle(int x, int y, uint32_t flags = mk::kMButton);
    void ReleaseMiddle(int x, int y);
    void ReleaseLeft(int x, int y) { Release(x, y); }
    // The pointer moves with whatever buttons are down (and the keys in
    // `flags`); with none, it only passes over the window.
    void MoveTo(int x, int y, uint32_t flags = 0);
    void DragRight(int x, int y) { MoveTo(x, y); }
    // The pointer leaves the window without a button down.
    void PointerLeaves();
    // The system takes the mouse away (another window, a box).
    void LoseMouse();
    // The wheel turned by `notches` (kWheelDelta each; positive away from
    // the user) with the pointer at (x, y).
    void Wheel(int x, int y, double notches, uint32_t flags = 0);
    void Key(platform::Key key, uint32_t flags = 0);
    // Ctrl with a letter key, 'A'..'Z'; only the program's letters arrive.
    void KeyChord(char letter);
    // Files dropped on the window, in the order given.
    void DropFiles(const std::vector<std::filesystem::path>& files);
    void PressEscape() { Command(static_cast<uint32_t>(kIdCancel)); }
    void PressEnter() { Command(static_cast<uint32_t>(kIdOk)); }
    void CloseBox() { Command(static_cast<uint32_t>(kIdCancel)); }
    void SetIconic(bool iconic);
    // Time passes: each timer due meanwhile ticks, in the order they fall due.
    void Advance(std::chrono::milliseconds time);
    // The system tells the window its metrics changed (after the test has
    // changed Environment::metrics): WM_SETTINGCHANGE, or on Linux the window
    // manager's frame becoming known.
    void SettingChange();

    // --- what the tests read
    const canvas::Bitmap& Client() const { return *client_; }
    WindowRect Frame() const { return frame_; }
    const std::vector<WindowRect>& Moves() const { return moves_; }
    int PaintCount() const { return paints_; }
    // The part of the client area each paint had to bring up to date.
    const std::vector<PixelRect>& PaintRects() const { return paintRects_; }
    bool Ended() const { return ended_; }
    intptr_t Result() const { return result_; }
    bool PaintPending() const { return invalid_; }
    // Whether the window has the mouse (the dialog's SetCapture).
    bool HasMouse() const { return mouseTaken_; }
    // The timers set and their intervals.
    std::map<uint32_t, std::chrono::milliseconds> Timers() const;
    IconHandle BigIcon() const { return bigIcon_; }
    IconHandle SmallIcon() const { return smallIcon_; }
    Dialog& GetDialog() { return dialog_; }

    // Opens the window: OnInitDialog, then the first paints.
    void Open();
    void PumpPaints();

    // --- DialogHost
    intptr_t RunModal() override;
    void EndModal(intptr_t result) override;
    void Invalidate(bool erase) override;
    void InvalidateRect(PixelRect rect) override;
    void MoveWindow(int x, int y, int width, int height, bool repaint) override;
    canvas::Size ClientSize() const override;
    bool IsIconic() const override { return iconic_; }
    void SetIcon(IconHandle icon, bool big) override;
    intptr_t MessageBox(std::u16string_view text, std::u16string_view caption) override;
    bool ChooseFileToOpen(std::u16string_view rawFilter, FileChoice& choice) override;
    bool ChooseFileToSave(std::u16string_view rawFilter, std::u16string_view defaultExt, FileChoice& choice) override;
    bool CopyToClipboard(const canvas::Bitmap& picture, int width, int height) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void CaptureMouse(bool take) override { mouseTaken_ = take; }
    std::optional<canvas::Point> PointerInClient() const override { return pointer_; }
    void SetTimer(uint32_t id, uint32_t milliseconds) override;
    void KillTimer(uint32_t id) override;
    // The scripted clock: it moves on by Environment::progressStep each time
    // a long operation asks it the time, which it does once a report.
    ProgressPacer::Clock::time_point Now() override;
    bool ShowProgress(const ProgressText& text, uint64_t done, uint64_t total) override;
    void EndProgress() override;

private:
    void ResizeClient(int width, int height);
    // While a progress window is shown, the user's input to this one is refused.
    bool RefusesInput();
    // Ticks every timer due by `until`, the clock moving to each.
    void TickUntil(ProgressPacer::Clock::time_point until);
    // What the test has happen while a box or dialog of this window is up.
    void WhileModal();

    Dialog& dialog_;
    Dialog* owner_;
    std::unique_ptr<canvas::Bitmap> client_;
    WindowRect frame_;
    std::vector<WindowRect> moves_;
    bool invalid_ = false;
    bool erase_ = false;
    PixelRect dirty_{};  // what the next paint must cover
    std::vector<PixelRect> paintRects_;
    uint32_t buttonsDown_ = 0;  // the simulated mouse's
    bool mouseTaken_ = false;
    std::optional<canvas::Point> pointer_;
    bool iconic_ = false;
    bool ended_ = false;
    bool painting_ = false;
    std::optional<canvas::Size> pendingClient_;
    intptr_t result_ = kModalFailed;
    int paints_ = 0;
    IconHandle bigIcon_, smallIcon_;
    ProgressPacer::Clock::time_point clock_{};
    bool progressShown_ = false;
    struct Timer {
        std::chrono::milliseconds interval;
        ProgressPacer::Clock::time_point due;
    };
    std::map<uint32_t, Timer> timers_;
};

// The screen without task bars, from the metrics: SM_CYFULLSCREEN leaves out
// one caption of the work area's height.
PixelRect WorkArea();

// Opens a dialog's window without a modal run, for a test to drive; the window
// goes with the session.
class Session {
public:
    explicit Session(Dialog& dialog);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Window& window() { return *window_; }

private:
    Dialog& dialog_;
    Window* window_;
};

}  // namespace lumvex::platform::headless
