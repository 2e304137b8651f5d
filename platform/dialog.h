// The window layer the viewer is written against: an application object, a
// modal dialog whose messages and commands reach member functions through a
// static message table, and the services its handlers call. Platform-free: a
// backend (platform/qt, platform/headless, platform/win32) supplies the window
// behind it through backend.h and is chosen at link time.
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
// Messages. Only what the viewer handles; everything else is the backend's.
enum class Message : uint16_t {
    Paint,          // WM_PAINT
    QueryDragIcon,  // WM_QUERYDRAGICON
    LButtonDown,    // WM_LBUTTONDOWN
    LButtonUp,      // WM_LBUTTONUP
    Command,        // WM_COMMAND, one entry per command id
    SettingChange,  // WM_SETTINGCHANGE: system metrics or the work area changed
    // Inputs the window of old never took: the right button, key chords and
    // files handed over by the system.
    RButtonDown,  // WM_RBUTTONDOWN; the window has the mouse until the release
    RButtonUp,    // WM_RBUTTONUP, also released outside the window or the mouse taken away
    RButtonDrag,  // WM_MOUSEMOVE while the right button is held, inside the window or not
    KeyChord,     // Ctrl with a letter key, one entry per letter ('S', 'C')
    DropFiles,    // WM_DROPFILES: files dropped on the window, in the order given
    OpenFiles,    // the files of the command line, once the main window is shown
};

class CmdTarget;
class Dialog;

// Handler shapes. A table stores them as pointers to members of the base that
// declares the table type; the helpers below convert from the derived class,
// which is safe because the object the table belongs to is of that class.
using VoidHandler = void (CmdTarget::*)();
using MouseHandler = void (CmdTarget::*)(uint32_t flags, canvas::Point point);
using IconQueryHandler = IconHandle (CmdTarget::*)();
using FilesHandler = void (CmdTarget::*)(std::span<const std::filesystem::path> files);

struct MessageEntry {
    enum class Shape : uint8_t { Void, Mouse, IconQuery, Files };
    Message message;
    uint32_t id;  // command id for Message::Command, the letter for Message::KeyChord, 0 otherwise
    Shape shape;
    VoidHandler onVoid = nullptr;
    MouseHandler onMouse = nullptr;
    IconQueryHandler onIconQuery = nullptr;
    FilesHandler onFiles = nullptr;
};

// A class's table and the table of its base, which is searched next.
struct MessageMap {
    const MessageMap* base;
    std::span<const MessageEntry> entries;
};

template <class T>
constexpr MessageEntry CommandEntry(uint32_t id, void (T::*fn)())
{
    return {Message::Command, id, MessageEntry::Shape::Void, static_cast<VoidHandler>(fn), nullptr, nullptr};
}
template <class T>
constexpr MessageEntry PaintEntry(void (T::*fn)())
{
    return {Message::Paint, 0, MessageEntry::Shape::Void, static_cast<VoidHandler>(fn), nullptr, nullptr};
}
template <class T>
constexpr MessageEntry SettingChangeEntry(void (T::*fn)())
{
    return {Message::SettingChange, 0, MessageEntry::Shape::Void, static_cast<VoidHandler>(fn), nullptr, nullptr};
}
template <class T>
constexpr MessageEntry MouseEntry(Message message, void (T::*fn)(uint32_t, canvas::Point))
{
    return {message, 0, MessageEntry::Shape::Mouse, nullptr, static_cast<MouseHandler>(fn), nullptr};
}
template <class T>
constexpr MessageEntry QueryDragIconEntry(IconHandle (T::*fn)())
{
    return {Message::QueryDragIcon, 0, MessageEntry::Shape::IconQuery, nullptr, nullptr,
            static_cast<IconQueryHandler>(fn)};
}

// Ctrl with `letter` ('A'..'Z'), whatever the keyboard layout.
template <class T>
constexpr MessageEntry KeyChordEntry(char letter, void (T::*fn)())
{
    return {Message::KeyChord, static_cast<uint32_t>(letter), MessageEntry::Shape::Void, static_cast<VoidHandler>(fn),
            nullptr, nullptr};
}
template <class T>
constexpr MessageEntry FilesEntry(Message message, void (T::*fn)(std::span<const std::filesystem::path>))
{
    return {message, 0, MessageEntry::Shape::Files, nullptr, nullptr, nullptr, static_cast<FilesHandler>(fn)};
}

// Finds the entry for a message (and command id or letter) on the class, then its bases.
const MessageEntry* FindEntry(const MessageMap* map, Message message, uint32_t id);

// Something with a message table.
class CmdTarget {
public:
    virtual ~CmdTarget() = default;
    virtual const MessageMap* GetMessageMap() const;
    static const MessageMap* StaticMessageMap();
    // Runs the handler of a command; false when no table names it.
    bool OnCmdMsg(uint32_t id);
};

// ---------------------------------------------------------------------------
// The application object. One per process; the entry point calls
// InitInstance, then ExitInstance when it returns false.
class App : public CmdTarget {
public:
    App();
    ~App() override;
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
    const MessageMap* GetMessageMap() const override;
    static const MessageMap* StaticMessageMap();

    // The command ID_HELP: there is no help file, so it shows nothing.
    void OnHelp() {}

    Dialog* m_pMainWnd = nullptr;
    // The files the command line named, which the main window opens
    // (Message::OpenFiles) once it is shown.
    std::vector<std::filesystem::path> m_filesToOpen;

    static App* Current();
};


// ---------------------------------------------------------------------------
class DialogHost;

// The chosen file of an open-file dialog.
struct FileChoice {
    std::filesystem::path path;  // full path, to open the file by
    std::u16string fileName;     // name and extension, no folder
};

// A modal dialog built from a template. DoModal creates the window, calls
// OnInitDialog, shows it and dispatches its messages until OnOK / OnCancel
// (or EndDialog) end the run.
class Dialog : public CmdTarget {
public:
    explicit Dialog(const DialogTemplate& tmpl, Dialog* parent = nullptr);
    ~Dialog() override;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    intptr_t DoModal();
    void EndDialog(intptr_t result);

    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(kIdOk); }
    virtual void OnCancel() { EndDialog(kIdCancel); }

    const MessageMap* GetMessageMap() const override;
    // A derived class's table names this as its base.
    static const MessageMap* StaticMessageMap();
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
    // Erases the client area's pixels when asked, then runs the paint handler
    // (if any) with a fresh painter over them as PaintDC() and `dirty` as
    // PaintRect(); an erase makes the whole client dirty.
    void HandlePaint(canvas::Bitmap& client, bool erase);
    void HandlePaint(canvas::Bitmap& client, bool erase, PixelRect dirty);
    bool HandleMouse(Message message, uint32_t flags, canvas::Point point);
    // Ctrl with a letter key ('A'..'Z'); false when the dialog has no entry.
    bool HandleKeyChord(uint32_t letter);
    // Files dropped (Message::DropFiles) or named on the command line
    // (Message::OpenFiles).
    bool HandleFiles(Message message, std::span<const std::filesystem::path> files);
    // The window has been shown and painted for the first time: the main
    // window now opens the command line's files.
    void HandleShown();
    // The metrics GetSystemMetrics reports have changed (on Linux: the window
    // manager's frame became known); false when the dialog does not listen.
    bool HandleSettingChange();
    // A command from the menu or the keyboard (IDOK, IDCANCEL): the dialog's
    // tables first, then the application's.
    bool HandleCommand(uint32_t id);
    IconHandle HandleQueryDragIcon();

private:
    const DialogTemplate& template_;
    Dialog* parent_;
    std::unique_ptr<DialogHost> host_;
    canvas::Painter* paintDC_ = nullptr;
    PixelRect paintRect_{};
};

// The open-file dialog, or with `open` false the save-file dialog. The filter
// list is raw: each description and pattern ends in a NUL, the list in a
// further NUL; the first entry is selected.
class FileDialog {
public:
    explicit FileDialog(Dialog* owner, bool open = true) : owner_(owner), open_(open) {}
    std::u16string filter;      // raw list, as above
    std::u16string defaultExt;  // saving: added to a name typed without one ("png", no dot)
    intptr_t DoModal();         // kIdOk when a file was chosen, else kIdCancel
    std::u16string GetFileName() const { return choice_.fileName; }
    std::filesystem::path GetPathName() const { return choice_.path; }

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
// the object (see DialogHost::ReportProgress). Report is the operation's
// progress callback: false once the user cancelled.
class ProgressWindow {
public:
    ProgressWindow(Dialog& owner, const ProgressText& text);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    bool Report(uint64_t done, uint64_t total);

private:
    DialogHost* host_;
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
