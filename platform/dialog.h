// The window layer the viewer is written against: an application object, a
// modal dialog whose window delivers typed events (mouse, wheel, key,
// command, files, paint) to its virtual handlers, and the services those
// handlers call. Platform-free: a backend (platform/qt, platform/headless,
// platform/win32) supplies the window behind it through backend.h and is
// chosen at link time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/progress_pacer.h"
#include "canvas/painter.h"
#include "platform/resources.h"

namespace lumvex::platform {

inline constexpr intptr_t kIdOk = 1;
inline constexpr intptr_t kIdCancel = 2;
inline constexpr intptr_t kModalFailed = -1;

// Dialog background, the colour an erase fills the client area with. Fixed (the
// classic 3D face grey) so that every backend paints the same pixels.
inline constexpr canvas::Color kDialogBackground = canvas::Rgb(0xF0, 0xF0, 0xF0);

// ---------------------------------------------------------------------------
// System metrics the window reads. Their meaning follows Windows; a backend on
// another system maps them (see its GetSystemMetrics).
enum class Metric {
    DialogFrameWidth,   // SM_CXDLGFRAME
    DialogFrameHeight,  // SM_CYDLGFRAME
    CaptionHeight,      // SM_CYCAPTION
    MenuHeight,         // SM_CYMENU
    ScreenWidth,        // SM_CXSCREEN
    FullScreenHeight,   // SM_CYFULLSCREEN: client height of a full-screen window
    IconWidth,          // SM_CXICON
    IconHeight,         // SM_CYICON
};

// The frame a window manager draws around a window: its thickness in pixels on
// each side, the title bar included in the top.
struct FrameExtents {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(FrameExtents, FrameExtents) = default;
};

// The same frame in the three metrics Windows describes a dialog frame by, such
// that 2 x frameWidth covers left and right (one pixel more when they differ
// by an odd count) and 2 x frameHeight + captionHeight is exactly top and bottom.
struct FrameMetrics {
    int frameWidth = 0;     // SM_CXDLGFRAME
    int frameHeight = 0;    // SM_CYDLGFRAME
    int captionHeight = 0;  // SM_CYCAPTION
    friend bool operator==(FrameMetrics, FrameMetrics) = default;
};

constexpr FrameMetrics FrameMetricsFromExtents(FrameExtents e)
{
    FrameMetrics m;
    m.frameWidth = (e.left + e.right + 1) / 2;
    m.frameHeight = e.top < e.bottom ? e.top : e.bottom;
    m.captionHeight = e.top + e.bottom - 2 * m.frameHeight;
    return m;
}

// Where a box of width x height opens over its owner's window rectangle:
// centred over it, then moved as little as needed to lie inside the work area
// (the screen without task bars and panels), as the system's own centring
// does. A box larger than the work area keeps its top-left corner, caption and
// system menu, on the screen.
constexpr PixelRect CentreOver(int width, int height, PixelRect owner, PixelRect workArea)
{
    int x = owner.x + (owner.cx - width) / 2;
    int y = owner.y + (owner.cy - height) / 2;
    if (x + width > workArea.x + workArea.cx)
        x = workArea.x + workArea.cx - width;
    if (y + height > workArea.y + workArea.cy)
        y = workArea.y + workArea.cy - height;
    if (x < workArea.x)
        x = workArea.x;
    if (y < workArea.y)
        y = workArea.y;
    return {x, y, width, height};
}

// An application icon: straight (not premultiplied) 0xAARRGGBB pixels, top row
// first. `native` may carry the backend's own handle (an HICON on Win32).
struct Icon {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
    std::shared_ptr<void> native;
};
using IconHandle = std::shared_ptr<const Icon>;

// Draws the icon with its top-left at logical (x, y), blending by its alpha.
void DrawIcon(canvas::Painter& dc, int x, int y, const Icon& icon);

// ---------------------------------------------------------------------------
// Input, as every backend delivers it: typed events, each to one virtual
// handler of the dialog (Dialog below).

// Key and button state of an event, with the values of Windows' MK_* flags,
// the "key flags" the mouse handlers take.
namespace mk {
inline constexpr uint32_t kLButton = 0x0001;
inline constexpr uint32_t kRButton = 0x0002;
inline constexpr uint32_t kShift = 0x0004;
inline constexpr uint32_t kControl = 0x0008;
inline constexpr uint32_t kMButton = 0x0010;
}  // namespace mk

enum class MouseButton : uint8_t { None, Left, Right, Middle };

// The MK_* bit of a button.
constexpr uint32_t ButtonFlag(MouseButton button)
{
    return button == MouseButton::Left    ? mk::kLButton
           : button == MouseButton::Right ? mk::kRButton
           : button == MouseButton::Middle ? mk::kMButton
                                           : 0u;
}

struct MouseEvent {
    enum class Kind : uint8_t { Press, Move, Release };
    Kind kind = Kind::Move;
    MouseButton button = MouseButton::None;  // the one pressed or released; None for a move
    canvas::Point point;                     // client pixels
    uint32_t flags = 0;                      // mk:: bits: the buttons held, Shift and Ctrl
};

// One notch of a common wheel.
inline constexpr int kWheelDelta = 120;

struct WheelEvent {
    canvas::Point point;  // the pointer, client pixels
    int delta = 0;        // kWheelDelta a notch, positive turned away from the user
    uint32_t flags = 0;   // mk:: bits
};

// Keys the window takes, each by its place on the keyboard: A is the key
// that bears A on an English keyboard, whatever letter the layout in use puts
// there (Ф on a Russian one), so the program's keys work under any layout.
enum class Key : uint8_t { A, B, C, S, Delete, Home, Left, Right, Up, Down, Plus, Minus };

struct KeyEvent {
    Key key = Key::A;
    uint32_t flags = 0;  // mk::kShift, mk::kControl
};

// The letter key with this PC scan code (set 1: A is 0x1E), which names a
// key by its place. Linux's key codes (evdev, X's key code less 8) are the
// same numbers for these keys.
std::optional<Key> LetterKeyAt(uint32_t scanCode);

// Where files handed to the window come from.
enum class FilesFrom : uint8_t {
    Dropped,      // dropped on the window, in the order given
    CommandLine,  // the command line's, once the main window is shown
};

class Dialog;
class DialogHost;

// ---------------------------------------------------------------------------
// The application object. One per process; the entry point calls
// InitInstance, then ExitInstance when it returns false.
class App {
public:
    App();
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }
    // The command line without the program's name, as the system gave it
    // (bytes on Linux, UTF-16 on Windows). RunApp calls it before the toolkit
    // starts, so it works without a display; a status ends the program with
    // it at once (a usage request, an unknown option).
    virtual std::optional<int> ParseCommandLine(std::span<const std::filesystem::path>) { return std::nullopt; }
    // The same over an entry point's argc and argv (char or wchar_t), for
    // the backends' RunApp.
    template <class Char>
    std::optional<int> ParseArguments(int argc, Char** argv)
    {
        std::vector<std::filesystem::path> args;
        for (int i = 1; i < argc && argv != nullptr; ++i)
            args.emplace_back(argv[i]);
        return ParseCommandLine(args);
    }
    // What standard error says when the toolkit finds no display to open a
    // window on (Linux); empty: the toolkit's own words.
    virtual std::string_view NoDisplayText() const { return {}; }
    // A command no window took; true when the application did.
    virtual bool OnCommand(uint32_t id);

    // The command ID_HELP: there is no help file, so it shows nothing.
    void OnHelp() {}

    Dialog* m_pMainWnd = nullptr;
    // The files the command line named, which the main window opens
    // (FilesFrom::CommandLine) once it is shown.
    std::vector<std::filesystem::path> m_filesToOpen;

    static App* Current();
};


// ---------------------------------------------------------------------------

// The chosen file of a file dialog.
struct FileChoice {
    std::filesystem::path path;  // full path, to open the file by
    std::u16string fileName;     // name and extension, no folder
    size_t filterIndex = 0;      // the type chosen: its entry in the filter list, 0 for the first
};

// A modal dialog built from a template. DoModal creates the window, calls
// OnInitDialog, shows it and dispatches its events until OnOK / OnCancel
// (or EndDialog) end the run.
//
// The window's events reach the virtual handlers below, one for each kind:
// a dialog overrides those it takes. The backends call the Handle* entry
// points, which do what every backend would otherwise do for itself: which
// mouse buttons are held and whether the window has the mouse, and which
// events a window without the mouse never hears of.
class Dialog {
public:
    explicit Dialog(const DialogTemplate& tmpl, Dialog* parent = nullptr);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    intptr_t DoModal();
    void EndDialog(intptr_t result);

    // --- the events
    virtual bool OnInitDialog() { return true; }
    // A dialog that paints its client area itself says so; the others are
    // painted by the system (their controls and background).
    virtual bool PaintsItself() const { return false; }
    // PaintDC() and PaintRect() are valid while it runs.
    virtual void OnPaint() {}
    // A press in the client area; moves while a button pressed there is held,
    // inside it or (once the dialog took the mouse, SetCapture) anywhere; a
    // release inside it, or anywhere of a button the dialog took the mouse for.
    virtual void OnMouse(const MouseEvent&) {}
    // The wheel turned with the pointer over the client area.
    virtual void OnWheel(const WheelEvent&) {}
    // A key pressed while the window is active; false leaves it to the system.
    virtual bool OnKey(const KeyEvent&) { return false; }
    // A command from the menu, a button or the keyboard (Enter and Escape are
    // IDOK and IDCANCEL); false when the dialog has none of that id.
    virtual bool OnCommand(uint32_t id);
    virtual void OnOK() { EndDialog(kIdOk); }
    virtual void OnCancel() { EndDialog(kIdCancel); }
    virtual void OnFiles(FilesFrom, std::span<const std::filesystem::path>) {}
    // The metrics GetSystemMetrics reports have changed (on Linux: the window
    // manager's frame became known).
    virtual void OnSettingChange() {}
    // A tick of a timer the dialog set (SetTimer). None comes while one of
    // its message boxes, file dialogs, modal dialogs or progress windows is
    // up: those ticks are dropped (the system would deliver them into the
    // middle of the command that opened the box), and a timer's next tick
    // comes after it.
    virtual void OnTimer(uint32_t) {}
    // What the minimised window shows while it is dragged.
    virtual IconHandle OnQueryDragIcon() { return nullptr; }

    const DialogTemplate& Template() const { return template_; }
    Dialog* Parent() const { return parent_; }

    // --- services for handlers; all need the window (between creation and end)
    // Requests a paint of the whole client area; with erase it is first filled
    // with kDialogBackground.
    void Invalidate(bool erase = true);
    // Requests a paint of part of the client area, without erasing. The
    // paints that follow may cover more; PaintRect() says what they must.
    void InvalidateRect(PixelRect rect);
    // Outer window rectangle in screen pixels; see the backend for what
    // "outer" means where the window manager draws the frame.
    void MoveWindow(int x, int y, int width, int height, bool repaint = true);
    canvas::Size GetClientSize() const;
    bool IsIconic() const;
    void SetIcon(IconHandle icon, bool big);
    // Modal message box owned by this window: OK only, no icon. Returns kIdOk.
    intptr_t MessageBox(std::u16string_view text, std::u16string_view caption);
    // Puts the top-left width x height pixels of `picture` on the clipboard as
    // an image; false when the clipboard could not be had.
    bool CopyToClipboard(const canvas::Bitmap& picture, int width, int height);
    void BeginWaitCursor();
    void EndWaitCursor();
    // Called while a press is handled: the window keeps the mouse until that
    // button is released, so its moves and its release arrive wherever they
    // happen, and losing the mouse to the system releases it there.
    void SetCapture();
    // Where the pointer is over the client area now, in client pixels;
    // nothing when it is elsewhere.
    std::optional<canvas::Point> PointerPosition() const;
    // OnTimer(id) every `milliseconds` until KillTimer(id) or the window's end.
    void SetTimer(uint32_t id, uint32_t milliseconds);
    void KillTimer(uint32_t id);
    // Whether one of this window's boxes, file dialogs, modal dialogs or
    // progress windows is up.
    bool ModalUp() const { return modal_ > 0; }
    bool HasWindow() const { return host_ != nullptr; }
    DialogHost* Host() const { return host_.get(); }
    // For drivers that open the window without a modal run (the headless test
    // driver); DoModal does both itself.
    void AttachHost(std::unique_ptr<DialogHost> host);
    std::unique_ptr<DialogHost> DetachHost();

    // Valid only while the paint handler runs: a painter over the client area's
    // pixels, made for this paint (white opaque background, no font, origin at
    // the top-left), as a paint context is on Windows.
    canvas::Painter& PaintDC();
    // Valid only while the paint handler runs: the part of the client area the
    // paint must bring up to date. Pixels outside it are still what the last
    // paints left there (the backends keep the client's pixels between paints).
    PixelRect PaintRect() const { return paintRect_; }

    // --- entry points for backends
    void HandleInitDialog();
    // Erases the client area's pixels when asked, then runs OnPaint with a
    // fresh painter over them as PaintDC() and `dirty` as PaintRect(); an
    // erase makes the whole client dirty.
    void HandlePaint(canvas::Bitmap& client, bool erase);
    void HandlePaint(canvas::Bitmap& client, bool erase, PixelRect dirty);
    // Every press, move and release the system reports (moves with no
    // button held too); false when it is none of the dialog's.
    bool HandleMouse(const MouseEvent& event);
    // The system took the mouse away while the dialog had it: the buttons it
    // had it for are released where the pointer is.
    void HandleCaptureLost(canvas::Point pointer);
    bool HandleWheel(const WheelEvent& event);
    bool HandleKey(const KeyEvent& event);
    bool HandleFiles(FilesFrom from, std::span<const std::filesystem::path> files);
    // The window has been shown and painted for the first time: the main
    // window now opens the command line's files.
    void HandleShown();
    void HandleSettingChange() { OnSettingChange(); }
    // A timer's tick; dropped while a box is up (see OnTimer).
    bool HandleTimer(uint32_t id);
    // A command: the dialog first, then the application.
    bool HandleCommand(uint32_t id);
    IconHandle HandleQueryDragIcon() { return OnQueryDragIcon(); }
    // Whether the dialog has the mouse now.
    bool HasCapture() const { return captured_ != 0; }

private:
    friend class FileDialog;
    friend class ProgressWindow;
    // Counts the boxes and dialogs of this window that are up, for its life.
    class Modal {
    public:
        explicit Modal(Dialog* owner) : owner_(owner)
        {
            if (owner_ != nullptr)
                ++owner_->modal_;
        }
        ~Modal()
        {
            if (owner_ != nullptr)
                --owner_->modal_;
        }
        Modal(const Modal&) = delete;
        Modal& operator=(const Modal&) = delete;

    private:
        Dialog* owner_;
    };

    const DialogTemplate& template_;
    Dialog* parent_;
    int modal_ = 0;
    std::unique_ptr<DialogHost> host_;
    canvas::Painter* paintDC_ = nullptr;
    PixelRect paintRect_{};
    // The mouse: buttons pressed in the client area and not yet released,
    // those the dialog has the mouse for, and the one whose press is being
    // handled.
    uint32_t held_ = 0;
    uint32_t captured_ = 0;
    uint32_t pressing_ = 0;
};

// The open-file dialog, or with `open` false the save-file dialog. The filter
// list is raw: each description and pattern ends in a NUL, the list in a
// further NUL; the first entry is selected.
class FileDialog {
public:
    explicit FileDialog(Dialog* owner, bool open = true) : owner_(owner), open_(open) {}
    std::u16string filter;      // raw list, as above
    std::u16string defaultExt;  // saving: added to a name typed without one ("png", no dot); a
                                // type chosen whose pattern is one extension adds that one
    intptr_t DoModal();         // kIdOk when a file was chosen, else kIdCancel
    std::u16string GetFileName() const { return choice_.fileName; }
    std::filesystem::path GetPathName() const { return choice_.path; }
    // The entry of the filter list chosen when the dialog closed.
    size_t GetFilterIndex() const { return choice_.filterIndex; }

private:
    Dialog* owner_;
    bool open_;
    FileChoice choice_;
};

struct FilterEntry {
    std::u16string description;
    std::u16string pattern;
};
// Splits a raw filter list into its entries.
std::vector<FilterEntry> ParseFilterList(std::u16string_view raw);

// Wait cursor for the life of the object.
class WaitCursor {
public:
    explicit WaitCursor(Dialog& dialog) : dialog_(dialog) { dialog_.BeginWaitCursor(); }
    ~WaitCursor() { dialog_.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    Dialog& dialog_;
};

// What a progress window shows: its caption, a line of text and the text of
// its cancel button. The views need only last until BeginProgress returns.
struct ProgressText {
    std::u16string_view caption;
    std::u16string_view text;
    std::u16string_view cancel;
};

// The progress window of a long operation on `owner`'s thread, for the life of
// the object, paced by base/progress_pacer.h: nothing for a short operation,
// then shown and updated at the pacer's steps (DialogHost::ShowProgress).
// Report is the operation's progress callback: false once the user cancelled.
class ProgressWindow {
public:
    ProgressWindow(Dialog& owner, const ProgressText& text);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    bool Report(uint64_t done, uint64_t total);

private:
    Dialog::Modal modal_;
    DialogHost* host_;
    std::u16string caption_, text_, cancel_;
    std::optional<ProgressPacer> pacer_;
    bool shown_ = false;
    bool cancelled_ = false;
};

// --- provided by the backend linked in
// Sets up the toolkit, runs app.InitInstance(), then app.ExitInstance(), whose
// result is the exit code.
int RunApp(App& app, int argc, char** argv);
#ifdef _WIN32
// The same with the wide command line of the wide entry point (wmain): any
// file name works whatever the ANSI code page.
int RunApp(App& app, int argc, wchar_t** argv);
#endif
int GetSystemMetrics(Metric metric);
IconHandle LoadAppIcon(int iconId);  // nullptr when there is none
// UTF-8 text for the user on the terminal the program was started from:
// standard output, or standard error with `error`.
void WriteConsole(std::string_view utf8, bool error);

}  // namespace lumvex::platform
