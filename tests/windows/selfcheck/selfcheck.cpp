// The self-check of the Windows build, for machines where nobody can click: the
// viewer built from the same objects and resources as lumvex.exe, plus hooks
// (win32_host.h) through which this run drives its own window with the real
// system calls (menu commands, the open-file dialog, message boxes, the About
// box, mouse presses), checks the window, its menu texts and its pixels, writes
// one line per check and a last line "N passed, M failed", and closes itself.
//   lumvex-selfcheck REPORT [--shot FLAG] [--dpi DPI] RECORDING... [-- FILE...]
// The recordings are loaded in turn. The files after "--" are the viewer's
// own command line, which it opens once its window is shown. With --dpi the
// window must be shown at that DPI (the system's, as its settings give it:
// LogPixels under Wine). With --shot it creates FLAG.ready once the
// plot is on screen and waits (at most 30 s) for FLAG.done, so that a
// screenshot can be taken of it. Run under Wine by tests/windows/smoke.sh.
#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win32/win32_host.h"  // the Windows headers first

#include <dlgs.h>
#include <shlobj.h>  // DROPFILES

#include "app/lumvex_app.h"
#include "app/lumvex_dlg.h"
#include "canvas/bitmap.h"
#include "canvas/vector.h"
#include "graphs/recording_reader.h"
#include "plot/geometry.h"
#include "plot/style.h"
#include "res/dialogs.h"
#include "res/menu.h"
#include "res/messages.h"

namespace lumvex::platform::win32 {

class SmokeRun {
public:
    SmokeRun(std::wstring reportPath, std::wstring shotFlag, std::vector<std::wstring> files);
    ~SmokeRun();
    SmokeRun(const SmokeRun&) = delete;
    SmokeRun& operator=(const SmokeRun&) = delete;

    // Writes the report; the process's exit code: 0 when every check passed.
    int Finish();
    // The files the viewer itself is started with.
    void SetOpened(std::vector<std::wstring> opened);
    // The DPI its window must be shown at (0: any).
    void SetExpectedDpi(int dpi);

    struct State;

private:
    std::unique_ptr<State> state_;
};

namespace {

std::string Utf8(std::wstring_view text) { return lumvex::Utf8(FromWide(text)); }

std::wstring WindowText(HWND hwnd)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring MenuText(HMENU menu, int pos)
{
    wchar_t buf[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(pos), buf, 256, MF_BYPOSITION);
    return buf;
}

// Pixels of a bitmap as a plain copy, to compare paints.
std::vector<canvas::Color> Snapshot(const canvas::Bitmap* s)
{
    if (s == nullptr)
        return {};
    return std::vector<canvas::Color>(s->Bits(), s->Bits() + static_cast<size_t>(s->Width()) * s->Height());
}

size_t CountColour(const canvas::Bitmap* s, canvas::Color colour)
{
    if (s == nullptr)
        return 0;
    const auto* bits = s->Bits();
    return static_cast<size_t>(std::count(bits, bits + static_cast<size_t>(s->Width()) * s->Height(), colour));
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

struct SmokeRun::State {
    std::wstring reportPath;
    std::wstring shotFlag;
    std::vector<std::wstring> files;
    std::vector<std::string> lines;
    int passed = 0;
    int failed = 0;
    bool ran = false;

    // What the next open-file dialog is answered with (nullopt: cancel), and
    // what the dialogs showed.
    std::optional<std::wstring> fileAnswer;
    int fileType = 0;  // the entry of the type list chosen before answering
    int fileDialogs = 0;
    std::vector<std::wstring> filterShown;

    // The modal window a command opened (message box, About box) is looked at
    // by `inspect` from inside its own modal loop, then closed.
    std::function<void(HWND)> inspect;
    bool modalSeen = false;
    HWND mainWindow = nullptr;

    void Check(bool ok, const std::string& name, const std::string& detail = {})
    {
        (ok ? passed : failed)++;
        lines.push_back((ok ? "ok   " : "FAIL ") + name + (ok || detail.empty() ? "" : ": " + detail));
        // Each line also goes out at once to REPORT.partial, so a run that
        // hangs or is killed still shows how far it came.
        if (progress == nullptr)
            progress = _wfopen((reportPath + L".partial").c_str(), L"wb");
        if (progress != nullptr) {
            std::fputs((lines.back() + "\n").c_str(), progress);
            std::fflush(progress);
        }
    }
    // Before a step that could wait on the system (a dialog, the clipboard,
    // a slow load): named in REPORT.partial while it runs.
    void Step(const char* what)
    {
        if (progress != nullptr) {
            std::fprintf(progress, "...  %s\n", what);
            std::fflush(progress);
        }
    }
    std::FILE* progress = nullptr;

    void Run(Host& main);
    void OnFileDialog(HWND dialog);
    void AnswerFileDialog(HWND dialog);
    void CheckWindow(Host& main);
    void CheckFont();
    void CheckScreenMatches(Host& main, const std::string& when);
    bool AddGraph(Host& main, std::optional<std::wstring> answer);
    void Settle(Host& main);
    void RunModalCommand(Host& main, UINT id, std::function<void(HWND)> inspector);
    void WaitForScreenshot(const std::wstring& name);
    void CheckAboutBoxOverTheEmptyWindow(Host& main);
    void CheckSpecialFiles();
    void CheckSlowLoadCancelled(Host& main);
    void CheckFollow(Host& main);
    void CheckCommandLineAndDrop(Host& main);
    void CheckCurveCursor(Host& main);
    void CheckExplore(Host& main);
    void CheckCopyAndSave(Host& main);
    void CheckEncoderOnAllCores(Host& main);
    void PressChord(Host& main, wchar_t letter);

    // The DPI the window must be shown at (--dpi; 0: any), and the one it is
    // shown at now. Messages and the screen count device pixels; the window's
    // layout and its painted surface logical ones, dpi / 96 device pixels
    // each: logical pixel L is shown from device pixel ceil(L * dpi / 96) on,
    // and device pixel X shows logical pixel floor(X * 96 / dpi).
    int expectedDpi = 0;
    int dpi = 96;
    int Device(int logical) const { return static_cast<int>(std::ceil(logical * dpi / 96.0)); }
    int Logical(int device) const { return static_cast<int>(std::floor(device * 96.0 / dpi)); }
    // A mouse message's point for logical client pixel (x, y).
    LPARAM At(int x, int y) const
    {
        return MAKELPARAM(static_cast<WORD>(Device(x)), static_cast<WORD>(Device(y)));
    }
    void CheckDpiAwareness(Host& main);
    void CheckGeometry(Host& main, const std::string& when);
    void CheckDpiChange(Host& main);
    void SavePicture(Host& main, const std::wstring& name);

    // The files after "--", which the viewer was started with.
    std::vector<std::wstring> opened;

    // What the progress window of a slow load showed.
    std::wstring progressCaption, progressText;
    bool progressSeen = false, mainDisabled = false;
    RECT progressClient{};
};

namespace {
SmokeRun::State* g_state = nullptr;

BOOL CALLBACK FindOwnedModal(HWND hwnd, LPARAM found)
{
    if (IsWindowVisible(hwnd) && GetWindow(hwnd, GW_OWNER) == g_state->mainWindow) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK RepeatFileAnswer(HWND dialog, UINT, UINT_PTR, DWORD)
{
    if (g_state != nullptr)
        g_state->AnswerFileDialog(dialog);
}

void CALLBACK ModalTimer(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND modal = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindOwnedModal, reinterpret_cast<LPARAM>(&modal));
    if (modal == nullptr || !g_state->inspect)
        return;
    KillTimer(nullptr, timer);
    g_state->modalSeen = true;
    auto inspect = std::move(g_state->inspect);
    g_state->inspect = nullptr;
    inspect(modal);
    PostMessageW(modal, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}
}  // namespace

BOOL CALLBACK FindProgressWindow(HWND hwnd, LPARAM found)
{
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    if (IsWindowVisible(hwnd) && std::wstring_view(cls) == kProgressClassName) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Looks for the progress window while a load runs; when it is there, notes what
// it shows and presses Escape in it.
void CALLBACK ProgressTimer(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND progress = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindProgressWindow, reinterpret_cast<LPARAM>(&progress));
    if (progress == nullptr)
        return;
    KillTimer(nullptr, timer);
    SmokeRun::State& s = *g_state;
    s.progressSeen = true;
    s.progressCaption = WindowText(progress);
    GetClientRect(progress, &s.progressClient);
    for (HWND c = GetWindow(progress, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        GetClassNameW(c, cls, 32);
        if (_wcsicmp(cls, L"Static") == 0)
            s.progressText = WindowText(c);
    }
    s.mainDisabled = !IsWindowEnabled(s.mainWindow);
    PostMessageW(progress, WM_KEYDOWN, VK_ESCAPE, 0);
}

void SmokeRun::State::OnFileDialog(HWND dialog)
{
    ++fileDialogs;
    filterShown.clear();
    if (HWND types = GetDlgItem(dialog, cmb1)) {
        const LRESULT n = SendMessageW(types, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            std::wstring item(static_cast<size_t>(SendMessageW(types, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
            const LRESULT len = SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
            item.resize(len > 0 ? static_cast<size_t>(len) : 0);
            filterShown.push_back(item);
        }
    }
    AnswerFileDialog(dialog);
    // The dialog may still be filling its list and name box when it says it
    // is ready (the first dialog in a new Wine prefix, on a loaded machine,
    // can take the typed name away again): the answer is given again every
    // half second until the dialog is gone, as a user would press again.
    SetTimer(dialog, 1, 500, &RepeatFileAnswer);
}

void SmokeRun::State::AnswerFileDialog(HWND dialog)
{
    if (!fileAnswer) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    }
    // Choose the type as a user picks it from the list, then type the full
    // path into the name box and press Open (or Save).
    if (HWND types = GetDlgItem(dialog, cmb1); types && SendMessageW(types, CB_GETCURSEL, 0, 0) != fileType) {
        // A pick from the list tells of the change and of the pick ended:
        // the dialog takes the new type on the second.
        SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(fileType), 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
    }
    SetDlgItemTextW(dialog, cmb13, fileAnswer->c_str());
    SetDlgItemTextW(dialog, edt1, fileAnswer->c_str());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// Lets the window paint until nothing is left to paint (a paint that resizes
// the window asks for one more).
void SmokeRun::State::Settle(Host& main)
{
    for (int i = 0; i < 4; ++i) {
        UpdateWindow(main.Window());
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == kSmokeStartMessage)
                continue;
            // What the dialog manager's loop does with each message: its
            // message filter first, then the dialog's own keys.
            if (CallMsgFilterW(&msg, MSGF_DIALOGBOX))
                continue;
            if (!IsDialogMessageW(main.Window(), &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
}

bool SmokeRun::State::AddGraph(Host& main, std::optional<std::wstring> answer)
{
    fileAnswer = std::move(answer);
    const int before = fileDialogs;
    SendMessageW(main.Window(), WM_COMMAND, MAKEWPARAM(ID_ADD_GRAPH, 0), 0);
    Settle(main);
    return fileDialogs == before + 1;
}

void SmokeRun::State::RunModalCommand(Host& main, UINT id, std::function<void(HWND)> inspector)
{
    inspect = std::move(inspector);
    modalSeen = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, &ModalTimer);
    SendMessageW(main.Window(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    if (!modalSeen) {
        KillTimer(nullptr, timer);
        inspect = nullptr;
    }
    Settle(main);
}

void SmokeRun::State::CheckWindow(Host& main)
{
    HWND w = main.Window();
    Check(WindowText(w) == Wide(res::kMainDialog.caption), "caption", Utf8(WindowText(w)));

    const auto style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
    const DWORD wanted = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    Check((style & wanted) == wanted && (style & (WS_THICKFRAME | WS_MAXIMIZEBOX)) == 0, "window style",
          std::to_string(style));
    Check((GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0, "window appears on the task bar");

    // The menu bar as built from menu resource 129 against the program's table.
    HMENU bar = GetMenu(w);
    std::string problem;
    std::function<void(HMENU, std::span<const platform::MenuItem>, const std::string&)> compare =
        [&](HMENU menu, std::span<const platform::MenuItem> items, const std::string& where) {
            if (GetMenuItemCount(menu) != static_cast<int>(items.size())) {
                problem += where + " has " + std::to_string(GetMenuItemCount(menu)) + " items; ";
                return;
            }
            for (size_t i = 0; i < items.size(); ++i) {
                const int pos = static_cast<int>(i);
                const std::wstring text = MenuText(menu, pos);
                if (text != Wide(items[i].text))
                    problem += where + " item " + std::to_string(i + 1) + " reads '" + Utf8(text) + "'; ";
                const UINT state = GetMenuState(menu, static_cast<UINT>(pos), MF_BYPOSITION);
                if ((state & (MF_CHECKED | MF_GRAYED | MF_DISABLED)) != 0)
                    problem += where + " item " + std::to_string(i + 1) + " is checked or greyed; ";
                HMENU sub = GetSubMenu(menu, pos);
                if (items[i].IsPopup()) {
                    if (sub == nullptr)
                        problem += where + " item " + std::to_string(i + 1) + " opens no submenu; ";
                    else
                        compare(sub, items[i].Submenu(), where + "." + std::to_string(i + 1));
                } else if (sub != nullptr || GetMenuItemID(menu, pos) != items[i].commandId) {
                    problem += where + " item " + std::to_string(i + 1) + " has the wrong command; ";
                }
            }
        };
    if (bar == nullptr)
        problem = "no menu";
    else
        compare(bar, res::kMainMenu.Items(), "bar");
    Check(problem.empty(), "menu texts, ids and popups", problem);

    CheckGeometry(main, "(empty)");
    Check(main.ClientSize().cy == kEmptyCanvasHeight, "empty client area is 50 high",
          std::to_string(main.ClientSize().cy));

    // The empty state: dialog grey with the message near y 18, nothing else.
    const canvas::Bitmap* s = main.ClientBitmap();
    size_t textPixels = 0, stray = 0;
    if (s != nullptr) {
        for (int y = 0; y < s->Height(); ++y) {
            for (int x = 0; x < s->Width(); ++x) {
                const canvas::Color p = s->PixelAt(x, y);
                if (p == kDialogBackground)
                    continue;
                (y >= 18 && y < 18 + 16 ? textPixels : stray)++;
            }
        }
    }
    Check(s != nullptr && textPixels > 200 && stray == 0, "empty state shows its text on the dialog background",
          std::to_string(textPixels) + " text pixels, " + std::to_string(stray) + " stray");
}

void SmokeRun::State::CheckFont()
{
    auto font = WindowFont();
    Check(font != nullptr, "Arial is available");
    if (!font)
        return;
    Check(font->CellHeight() == 16, "Arial cell height 16", std::to_string(font->CellHeight()));
    const canvas::Size extent = font->Extent(res::kEmptyText);
    Check(extent.cx > 150 && extent.cx < 220 && extent.cy == 16, "extent of the empty-state text",
          std::to_string(extent.cx) + "x" + std::to_string(extent.cy));
    Check(font->Extent(u"").cx == 0, "empty text has no width");

    // Drawn onto a white bitmap: black glyphs inside the text's box only, every
    // pixel still opaque.
    canvas::Bitmap surface(300, 40);
    font->Draw(surface, 20, 10, u"3.00 В");
    const canvas::Size e = font->Extent(u"3.00 В");
    size_t dark = 0, outside = 0, transparent = 0;
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            const canvas::Color p = surface.PixelAt(x, y);
            if ((p >> 24) != 0xFF)
                ++transparent;
            if (p == canvas::kWhite)
                continue;
            if (x < 20 - 2 || x > 20 + e.cx + 2 || y < 10 || y >= 10 + e.cy)
                ++outside;
            if ((p & 0xFF) < 0x60)
                ++dark;
        }
    }
    Check(dark > 20 && outside == 0 && transparent == 0, "text drawn black inside its box, pixels opaque",
          std::to_string(dark) + " dark, " + std::to_string(outside) + " outside, " + std::to_string(transparent) +
              " transparent");
    // Clipped at the bitmap's edges without harm.
    canvas::Bitmap small(10, 10);
    font->Draw(small, -5, -5, u"Секунды");
    font->Draw(small, 8, 8, u"Секунды");
    Check(small.PixelAt(0, 0) >> 24 == 0xFF, "text clipped at the edges");
}

void SmokeRun::State::CheckScreenMatches(Host& main, const std::string& when)
{
    const canvas::Bitmap* s = main.ClientBitmap();
    if (s == nullptr) {
        Check(false, "window shows the painted pixels " + when, "nothing painted");
        return;
    }
    // The client area as the screen has it, in device pixels: each must be
    // the painted pixel it shows, so at 200 % every painted pixel is an exact
    // block of 2 x 2 and nothing is smoothed. A window wider than the screen
    // (told of a DPI its screen is too small for) is looked at where it is on
    // the screen: the rest has no pixels to read.
    RECT client{};
    GetClientRect(main.Window(), &client);
    POINT origin{0, 0};
    ClientToScreen(main.Window(), &origin);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(main.Window(), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT on{std::max(0L, monitor.rcMonitor.left - origin.x), std::max(0L, monitor.rcMonitor.top - origin.y),
                  std::min(client.right, monitor.rcMonitor.right - origin.x),
                  std::min(client.bottom, monitor.rcMonitor.bottom - origin.y)};
    const int w = client.right, h = client.bottom;
    HDC window = GetDC(main.Window());
    HDC mem = CreateCompatibleDC(window);
    BITMAPINFO info = TopDownBitmap(w, h);
    void* bits = nullptr;
    HBITMAP dib = w > 0 && h > 0 ? CreateDIBSection(window, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    size_t differ = 0;
    if (dib != nullptr && bits != nullptr) {
        HGDIOBJ old = SelectObject(mem, dib);
        BitBlt(mem, 0, 0, w, h, window, 0, 0, SRCCOPY);
        GdiFlush();
        const auto* screen = static_cast<const uint32_t*>(bits);
        std::vector<int> column(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x)
            column[static_cast<size_t>(x)] = Logical(x);
        for (int y = on.top; y < on.bottom; ++y) {
            const int ly = Logical(y);
            for (int x = on.left; x < on.right; ++x) {
                const canvas::Color painted = s->PixelAt(column[static_cast<size_t>(x)], ly);
                if ((screen[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] & 0xFFFFFFu) !=
                    (painted & 0xFFFFFFu))
                    ++differ;
            }
        }
        SelectObject(mem, old);
        DeleteObject(dib);
    } else {
        differ = static_cast<size_t>(std::max(w, 1)) * static_cast<size_t>(std::max(h, 1));
    }
    DeleteDC(mem);
    ReleaseDC(main.Window(), window);
    Check(differ == 0, "window shows the painted pixels " + when,
          std::to_string(differ) + " pixels differ at " + std::to_string(dpi) + " dpi");
}

// The window as the layout puts it, in device pixels: the layout in logical
// pixels from the metrics of the window's DPI divided by its scale, the client
// area that layout's device size, the frame the system's own for that DPI, the
// whole window at the top centre of the screen.
void SmokeRun::State::CheckGeometry(Host& main, const std::string& when)
{
    HWND w = main.Window();
    const int screen = ::GetSystemMetrics(SM_CXSCREEN);
    const int logicalScreen = Logical(screen);
    const int canvasWidth =
        std::max(600, 600 * ((logicalScreen - kCanvasMarginWidth) / 600)) + kCanvasMarginWidth;
    const canvas::Size logical = main.ClientSize();
    RECT client{}, rc{};
    GetClientRect(w, &client);
    GetWindowRect(w, &rc);
    Check(logical.cx == canvasWidth && client.right == Device(canvasWidth) && client.bottom == Device(logical.cy),
          "client area is the canvas width, in device pixels its size at the DPI " + when,
          std::to_string(logical.cx) + "x" + std::to_string(logical.cy) + " logical, " +
              std::to_string(client.right) + "x" + std::to_string(client.bottom) + " device at " +
              std::to_string(dpi) + " dpi");
    const int outerWidth = client.right + 2 * GetSystemMetricsForDpi(SM_CXDLGFRAME, static_cast<UINT>(dpi));
    const int outerHeight = client.bottom + GetSystemMetricsForDpi(SM_CYCAPTION, static_cast<UINT>(dpi)) +
                            GetSystemMetricsForDpi(SM_CYMENU, static_cast<UINT>(dpi)) +
                            2 * GetSystemMetricsForDpi(SM_CYDLGFRAME, static_cast<UINT>(dpi));
    // The layout centres the logical window to half a logical pixel, as at
    // 100 %; in device pixels that is within dpi / 96 of the middle (counted
    // twice here: left and right edge).
    const int width = rc.right - rc.left;
    const bool centred = dpi == 96 ? rc.left == (screen - width) / 2
                                   : std::abs(2 * rc.left + width - screen) <= 2 * dpi / 96 + 1;
    // Told of a DPI the system does not have (CheckDpiChange), the window
    // keeps the frame the system draws at its real one.
    const bool played = GetDpiForWindow(w) != static_cast<UINT>(dpi);
    Check(centred && rc.top == 0 &&
              (played || (rc.right - rc.left == outerWidth && rc.bottom - rc.top == outerHeight)),
          "window sits at the top centre, sized from the metrics " + when,
          std::to_string(rc.left) + "," + std::to_string(rc.top) + " " + std::to_string(rc.right - rc.left) + "x" +
              std::to_string(rc.bottom - rc.top) + ", " + std::to_string(outerWidth) + "x" +
              std::to_string(outerHeight) + " from the metrics");
}

// With --shot, the window's own pixels beside the screenshot, as FLAG-NAME.png:
// the logical picture, which a run at another DPI on a screen of the same
// logical size must paint alike.
void SmokeRun::State::SavePicture(Host& main, const std::wstring& name)
{
    if (!shotFlag.empty() && main.ClientBitmap() != nullptr) {
        const canvas::Bitmap& s = *main.ClientBitmap();
        canvas::WritePng(s, std::filesystem::path(shotFlag + L"-" + name + L".png"), s.Width(), s.Height());
    }
}

// The program declares per-monitor awareness (v2) in its manifest, and the
// window is shown at the DPI the system has (LogPixels under Wine).
void SmokeRun::State::CheckDpiAwareness(Host& main)
{
    wchar_t setting[64] = {};
    SIZE_T length = 0;
    const bool read = QueryActCtxSettingsW(0, nullptr, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                                           L"dpiAwareness", setting, 64, &length);
    Check(read && std::wstring_view(setting) == L"PerMonitorV2", "the manifest declares per-monitor DPI awareness v2",
          read ? Utf8(setting) : "no dpiAwareness setting");
    Check(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()) == DPI_AWARENESS_PER_MONITOR_AWARE,
          "the program runs per-monitor DPI aware");
    const int shown = static_cast<int>(GetDpiForWindow(main.Window()));
    Check((expectedDpi == 0 || shown == expectedDpi) && main.Scale().dpi == shown,
          "the window is shown at the system's DPI",
          std::to_string(shown) + " dpi, the window's layout at " + std::to_string(main.Scale().dpi) + ", wanted " +
              std::to_string(expectedDpi));
    dpi = shown;
}

// Moved to a monitor of another scale, the window is told the new DPI
// (WM_DPICHANGED, with a place the system suggests): it lays itself out
// again for it, the plot for the new logical screen, and shows it enlarged to
// that scale. Told its own DPI again, it is back as it was, pixel for pixel.
void SmokeRun::State::CheckDpiChange(Host& main)
{
    HWND w = main.Window();
    const int own = dpi, other = dpi == 96 ? 192 : 96;
    RECT before{};
    GetWindowRect(w, &before);
    const auto pixels = Snapshot(main.ClientBitmap());
    const auto tell = [&](int to) {
        RECT now{};
        GetWindowRect(w, &now);
        RECT suggested{now.left, now.top, now.left + MulDiv(now.right - now.left, to, dpi),
                       now.top + MulDiv(now.bottom - now.top, to, dpi)};
        SendMessageW(w, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
        dpi = to;
        Settle(main);
    };
    tell(other);
    Check(main.Scale().dpi == other, "told of another DPI, the window takes it", std::to_string(main.Scale().dpi));
    CheckGeometry(main, "(at " + std::to_string(other) + " dpi)");
    CheckScreenMatches(main, "(at " + std::to_string(other) + " dpi)");
    tell(own);
    RECT back{};
    GetWindowRect(w, &back);
    Check(main.Scale().dpi == own && EqualRect(&back, &before) && Snapshot(main.ClientBitmap()) == pixels,
          "back at its own DPI, the window is as it was",
          std::to_string(back.left) + "," + std::to_string(back.top) + " " + std::to_string(back.right - back.left) +
              "x" + std::to_string(back.bottom - back.top));
    CheckScreenMatches(main, "(back at its own DPI)");
}

void SmokeRun::State::WaitForScreenshot(const std::wstring& name)
{
    if (shotFlag.empty())
        return;
    const std::wstring flag = shotFlag + L"-" + name;
    if (HANDLE f = CreateFileW((flag + L".ready").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        f != INVALID_HANDLE_VALUE)
        CloseHandle(f);
    for (int i = 0; i < 300 && !FileExists(flag + L".done"); ++i)
        Sleep(100);
}

// Only files on disk open, at once: the console, the null device or a pipe
// would block the first read or never end.
void SmokeRun::State::CheckSpecialFiles()
{
    HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\lumvex-smoke", PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    std::string opened;
    for (const wchar_t* path : {L"\\\\.\\pipe\\lumvex-smoke", L"CON", L"CONIN$", L"NUL", L"\\\\.\\PhysicalDrive0"}) {
        if (FileSource(path).IsOpen())
            opened += Utf8(path) + " ";
    }
    if (pipe != INVALID_HANDLE_VALUE)
        CloseHandle(pipe);
    const bool fileOpens = !files.empty() && FileSource(files[0]).IsOpen();
    Check(opened.empty() && fileOpens, "only files on disk open", opened.empty() ? "a recording did not open" : opened);
}

// A load that takes long shows its progress window, modal to the main window;
// Escape there cancels the load, which leaves the window as it was.
// A logger keeps its recording open for writing, sharing it for reading
// only, and appends a line now and then, each here in two writes cut inside a
// UTF-16 unit: the viewer opens the file all the same, and its curve grows to
// what a fresh load of the whole file gives. Deleted, the file keeps its curve.
void SmokeRun::State::CheckFollow(Host& main)
{
    if (files.empty())
        return;
    const std::wstring folder = files[0].substr(0, files[0].find_last_of(L'\\') + 1);
    const std::wstring path = folder + L"пишется.raz";
    HANDLE logger = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (logger == INVALID_HANDLE_VALUE) {
        Check(false, "a recording to follow written");
        return;
    }
    auto write = [logger](const std::string& ascii, bool bom = false) {
        std::string bytes = bom ? std::string("\xFF\xFE", 2) : std::string();
        for (const char c : ascii)
            bytes += {c, '\0'};
        // Cut inside the middle unit: its low byte now, its high byte after.
        const size_t cut = bytes.size() / 2 | 1;
        DWORD written = 0;
        WriteFile(logger, bytes.data(), static_cast<DWORD>(cut), &written, nullptr);
        Sleep(20);
        WriteFile(logger, bytes.data() + cut, static_cast<DWORD>(bytes.size() - cut), &written, nullptr);
    };
    auto line = [](int i) {
        const int mv = 4100 - 7 * i;
        return "U_" + std::to_string(60 * i) + "=" + std::to_string(mv / 1000) + "," +
               std::to_string(1000 + mv % 1000).substr(1) + "\r\n";
    };
    std::string start;
    for (int i = 0; i < 10; ++i)
        start += line(i);
    write(start, true);

    const auto& view = static_cast<const CLumvexDlg&>(main.Owned()).View();
    const bool added = AddGraph(main, path);
    const int loaded = view.Graphs().empty() ? 0 : view.Graphs()[0].PointCount();
    Check(added && loaded == 10, "a recording its logger holds open for writing loads",
          std::to_string(loaded) + " points");
    if (loaded == 0) {
        CloseHandle(logger);
        DeleteFileW(path.c_str());
        return;
    }

    auto fresh = std::make_unique<GraphRecord>();
    auto freshPoints = [&] {
        FileSource source{std::filesystem::path(path)};
        return ReadRecording(source, *fresh).Added() ? fresh->PointCount() : -1;
    };
    auto matches = [&] {
        if (view.Graphs().empty() || freshPoints() != view.Graphs()[0].PointCount())
            return false;
        const GraphRecord& g = view.Graphs()[0];
        return std::equal(g.times.begin(), g.times.begin() + g.PointCount(), fresh->times.begin()) &&
               std::equal(g.values.begin(), g.values.begin() + g.PointCount(), fresh->values.begin());
    };
    // The window's own timer and message loop run while the lines come.
    auto pumpUntil = [&](const std::function<bool()>& done, DWORD ms) {
        const ULONGLONG end = GetTickCount64() + ms;
        while (!done() && GetTickCount64() < end) {
            Settle(main);
            Sleep(20);
        }
        return done();
    };
    std::vector<int> seen;
    for (int i = 10; i < 40; ++i) {
        write(line(i));
        pumpUntil([] { return false; }, 150);
        if (seen.empty() || seen.back() != view.Graphs()[0].PointCount())
            seen.push_back(view.Graphs()[0].PointCount());
    }
    Check(pumpUntil(matches, 10000) && view.Graphs()[0].PointCount() == 40,
          "the curve grows with the lines its logger writes, point for point a fresh load's",
          std::to_string(view.Graphs()[0].PointCount()) + " points on show, " + std::to_string(freshPoints()) +
              " in the file");
    Check(seen.size() >= 3, "the curve grew while the logger wrote", std::to_string(seen.size()) + " sizes seen");
    CheckScreenMatches(main, "(followed)");
    WaitForScreenshot(L"follow");

    CloseHandle(logger);
    const std::vector<canvas::Color> before = Snapshot(main.ClientBitmap());
    const bool deleted = DeleteFileW(path.c_str()) != 0;
    pumpUntil([] { return false; }, 2500);
    Check(deleted && view.Graphs().size() == 1 && view.Graphs()[0].PointCount() == 40 &&
              Snapshot(main.ClientBitmap()) == before,
          "a deleted recording keeps its curve");
    SendMessageW(main.Window(), WM_COMMAND, MAKEWPARAM(ID_DELETE_ALL, 0), 0);
    Settle(main);
}

void SmokeRun::State::CheckSlowLoadCancelled(Host& main)
{
    if (files.empty())
        return;
    // A keyed line every 120 KiB of a 1 GiB file: sparse, so it costs little
    // disk, yet every line is within the line bound and is read.
    const std::wstring folder = files[0].substr(0, files[0].find_last_of(L'\\') + 1);
    const std::wstring slow = folder + L"slow.raz";
    HANDLE f = CreateFileW(slow.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        Check(false, "slow recording written");
        return;
    }
    const char bom[] = {'\xFF', '\xFE'};
    const char line[] = {'U', 0, '_', 0, '0', 0, '=', 0, '1', 0, '\r', 0, '\n', 0};  // UTF-16LE
    DWORD written = 0;
    WriteFile(f, bom, sizeof bom, &written, nullptr);
    const int64_t size = int64_t{1} << 30, step = 120 * 1024;
    for (int64_t at = sizeof bom; at + int64_t{sizeof line} <= size; at += step) {
        LARGE_INTEGER pos;
        pos.QuadPart = at;
        SetFilePointerEx(f, pos, nullptr, FILE_BEGIN);
        WriteFile(f, line, sizeof line, &written, nullptr);
    }
    LARGE_INTEGER end;
    end.QuadPart = size;
    SetFilePointerEx(f, end, nullptr, FILE_BEGIN);
    SetEndOfFile(f);
    CloseHandle(f);

    const auto before = Snapshot(main.ClientBitmap());
    progressSeen = mainDisabled = false;
    fileAnswer = slow;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, &ProgressTimer);
    SendMessageW(main.Window(), WM_COMMAND, MAKEWPARAM(ID_ADD_GRAPH, 0), 0);
    if (!progressSeen)
        KillTimer(nullptr, timer);
    Settle(main);
    DeleteFileW(slow.c_str());
    Check(progressSeen && mainDisabled && progressCaption == Wide(res::kLoadingCaption) &&
              progressText == Wide(res::LoadingText(u"slow.raz")),
          "a slow load shows its progress over the disabled window",
          Utf8(progressCaption) + " / " + Utf8(progressText));
    Check(IsWindowEnabled(main.Window()) && Snapshot(main.ClientBitmap()) == before && main.WaitCursorDepth() == 0,
          "Escape cancels the slow load and changes nothing");
    const RECT& c = progressClient;
    Check(c.right == MulDiv(kProgressClientWidth, dpi, 96) && c.bottom == MulDiv(kProgressClientHeight, dpi, 96),
          "the progress window is sized for the window's DPI",
          std::to_string(c.right) + "x" + std::to_string(c.bottom) + " at " + std::to_string(dpi) + " dpi");
}

// Centred over the short empty window at the top of the screen, the About box
// would hang above it, caption and close box out of reach: it must lie inside
// the work area of its monitor.
void SmokeRun::State::CheckAboutBoxOverTheEmptyWindow(Host& main)
{
    RECT box{}, owner{}, work{};
    RunModalCommand(main, ID_APP_ABOUT, [&](HWND about) {
        GetWindowRect(about, &box);
        GetWindowRect(main.Window(), &owner);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(main.Window(), MONITOR_DEFAULTTONEAREST), &monitor);
        work = monitor.rcWork;
        RedrawWindow(about, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        WaitForScreenshot(L"about");
    });
    const bool inside = box.right > box.left && box.left >= work.left && box.top >= work.top &&
                        box.right <= work.right && box.bottom <= work.bottom;
    const bool centredAcross = std::abs((box.left + box.right) - (owner.left + owner.right)) <= 2;
    Check(inside && centredAcross, "About box over the empty window lies inside the work area, centred across it",
          "box " + std::to_string(box.left) + "," + std::to_string(box.top) + "-" + std::to_string(box.right) + "," +
              std::to_string(box.bottom) + ", work area " + std::to_string(work.left) + "," +
              std::to_string(work.top) + "-" + std::to_string(work.right) + "," + std::to_string(work.bottom));
}

// Files dropped on the window, as the shell hands them over: a DROPFILES
// block of wide names, each ended by a NUL and the list by a further one.
HGLOBAL DropBlock(const std::vector<std::wstring>& files)
{
    std::wstring names;
    for (const std::wstring& f : files)
        names += f + L'\0';
    names += L'\0';
    const size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::copy(names.begin(), names.end(), reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES)));
    GlobalUnlock(block);
    return block;
}

// The window was started with files on its command line: they are on show
// when the run begins; a file dropped then joins them as the next graph.
void SmokeRun::State::CheckCommandLineAndDrop(Host& main)
{
    const canvas::Bitmap* s = main.ClientBitmap();
    std::string shown;
    for (size_t slot = 0; slot < 3; ++slot)
        shown += std::to_string(CountColour(s, kSlotColors[slot])) + " ";
    Check(opened.size() == 2 && CountColour(s, kSlotColors[0]) > 50 && CountColour(s, kSlotColors[1]) > 50 &&
              CountColour(s, kSlotColors[2]) == 0,
          "the command line's two files are on show", shown + "pixels of slots 1 to 3");
    if (files.empty())
        return;
    PostMessageW(main.Window(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropBlock({files.back()})), 0);
    Settle(main);
    Check(CountColour(main.ClientBitmap(), kSlotColors[2]) > 50, "a dropped file is added as the third graph",
          std::to_string(CountColour(main.ClientBitmap(), kSlotColors[2])) + " pixels of its colour");
    SendMessageW(main.Window(), WM_COMMAND, MAKEWPARAM(ID_DELETE_ALL, 0), 0);
    Settle(main);
}

// Holding the right button shows the curve cursor beside the pointer; the
// window has the mouse meanwhile; a release, also outside the window, or the
// mouse taken away, removes it.
void SmokeRun::State::CheckCurveCursor(Host& main)
{
    HWND w = main.Window();
    const auto plotPixels = Snapshot(main.ClientBitmap());
    const int width = main.ClientBitmap() ? main.ClientBitmap()->Width() : 0;
    auto changedAround = [&](int px, int py, size_t& nearby, size_t& away) {
        const auto now = Snapshot(main.ClientBitmap());
        nearby = away = 0;
        for (size_t i = 0; i < now.size() && now.size() == plotPixels.size(); ++i) {
            if (now[i] == plotPixels[i])
                continue;
            const int x = static_cast<int>(i % static_cast<size_t>(width));
            const int y = static_cast<int>(i / static_cast<size_t>(width));
            (x == px || (std::abs(x - px) < 300 && std::abs(y - py) < 200) ? nearby : away)++;
        }
    };
    size_t nearby = 0, away = 0;
    SendMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON, At(500, 300));
    Settle(main);
    changedAround(500, 300, nearby, away);
    Check(nearby > 300 && away == 0 && GetCapture() == w, "right button shows the curve cursor, the window has the mouse",
          std::to_string(nearby) + " changed nearby, " + std::to_string(away) + " elsewhere");
    CheckScreenMatches(main, "(curve cursor)");
    SendMessageW(w, WM_MOUSEMOVE, MK_RBUTTON, At(400, 250));
    Settle(main);
    changedAround(400, 250, nearby, away);
    Check(nearby > 300 && away == 0, "the curve cursor follows the pointer",
          std::to_string(nearby) + " changed nearby, " + std::to_string(away) + " elsewhere");
    SendMessageW(w, WM_RBUTTONUP, 0, At(-40, -40));
    Settle(main);
    Check(Snapshot(main.ClientBitmap()) == plotPixels && GetCapture() == nullptr,
          "a release outside the window removes the curve cursor");
    SendMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON, At(600, 200));
    Settle(main);
    ReleaseCapture();
    Settle(main);
    Check(Snapshot(main.ClientBitmap()) == plotPixels, "the mouse taken away removes the curve cursor");
}

// The wheel, the drags and the keys as Windows sends them: the view zooms,
// pans and takes its markers, and the screen shows each picture. The letters
// go by their place: the key at A's place on a French keyboard sends VK_Q.
void SmokeRun::State::CheckExplore(Host& main)
{
    auto* dlg = dynamic_cast<CLumvexDlg*>(App::Current() ? App::Current()->m_pMainWnd : nullptr);
    if (dlg == nullptr || dlg->View().Graphs().empty()) {
        Check(false, "graphs on show to explore");
        return;
    }
    HWND w = main.Window();
    const PlotView& view = dlg->View();
    const PlotWindow full = view.Window();
    const auto plotPixels = Snapshot(main.ClientBitmap());
    const auto screen = [&](int x, int y) {
        POINT p{Device(x), Device(y)};
        ClientToScreen(w, &p);
        return p;
    };
    const auto key = [&](WPARAM vk, UINT scan, bool extended = false) {
        PostMessageW(w, WM_KEYDOWN, vk, static_cast<LPARAM>(1 | (scan << 16) | (extended ? 1u << 24 : 0u)));
        Settle(main);
    };
    const auto window = [&] {
        const PlotWindow& v = view.Window();
        return std::to_string(v.t0) + ".." + std::to_string(v.t1) + " s, " + std::to_string(v.v0) + ".." +
               std::to_string(v.v1);
    };

    POINT p = screen(500, 300);
    SendMessageW(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(p.x, p.y));
    Settle(main);
    Check(view.Window().Seconds() == std::llround(full.Seconds() / PlotView::kNotchFactor) &&
              view.Window().Values() == full.Values(),
          "a wheel notch zooms the time axis", window());
    CheckScreenMatches(main, "(zoomed by the wheel)");
    SendMessageW(w, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 2 * WHEEL_DELTA), MAKELPARAM(p.x, p.y));
    Settle(main);
    Check(view.Window().Values() < full.Values(), "Ctrl and the wheel zoom the voltage axis", window());

    const PlotWindow zoomed = view.Window();
    SendMessageW(w, WM_MBUTTONDOWN, MK_MBUTTON, At(600, 300));
    SendMessageW(w, WM_MOUSEMOVE, MK_MBUTTON, At(500, 300));
    SendMessageW(w, WM_MBUTTONUP, 0, At(500, 300));
    Settle(main);
    Check(view.Window().t0 > zoomed.t0 && view.Window().Seconds() == zoomed.Seconds() && GetCapture() == nullptr,
          "a middle-button drag pans and gives the mouse back", window());
    const PlotWindow panned = view.Window();
    key(VK_LEFT, 0x4B, true);
    Check(view.Window().t0 == std::max<int64_t>(0, panned.t0 - panned.Seconds() / 10),
          "the left arrow pans a tenth of the view", window());

    p = screen(300, 300);
    SetCursorPos(p.x, p.y);
    key('Q', 0x1E);
    const std::optional<int64_t> a = view.MarkerTime(Marker::A);
    Check(a && *a == view.Mapping().SecondsAt(300), "the key at A's place puts marker A under the pointer",
          a ? std::to_string(*a) : "none");
    const int bx = view.Mapping().Plot().x + view.Mapping().Plot().cx * 3 / 4;
    p = screen(bx, 300);
    SetCursorPos(p.x, p.y);
    key('B', 0x30);
    const std::optional<int64_t> b = view.MarkerTime(Marker::B);
    Check(b && *b == view.Mapping().SecondsAt(bx), "the key at B's place puts marker B under the pointer",
          b ? std::to_string(*b) : "none");
    CheckScreenMatches(main, "(markers)");

    const PlotWindow beforeBox = view.Window();
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, At(200, 100));
    SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, At(500, 250));
    SendMessageW(w, WM_LBUTTONUP, MK_CONTROL, At(500, 250));
    Settle(main);
    Check(view.Window().Seconds() < beforeBox.Seconds() && view.Window().Values() < beforeBox.Values() &&
              !view.ReadoutShown() && GetCapture() == nullptr,
          "a Ctrl drag zooms to its rectangle", window());
    CheckScreenMatches(main, "(zoomed to a rectangle)");

    key(VK_HOME, 0x47, true);
    key(VK_DELETE, 0x53, true);
    Check(!view.Zoomed() && !view.MarkerTime(Marker::A) && !view.MarkerTime(Marker::B) &&
              Snapshot(main.ClientBitmap()) == plotPixels,
          "Home shows everything and Delete takes the markers away: the plot as it was");
}

// Ctrl with a letter, as the keyboard sends it to the focused window.
void SmokeRun::State::PressChord(Host& main, wchar_t letter)
{
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const BYTE control = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    PostMessageW(main.Window(), WM_KEYDOWN, letter, 1);
    Settle(main);
    GetKeyboardState(keys);
    keys[VK_CONTROL] = control;
    SetKeyboardState(keys);
}

// Ctrl+C puts the plot on the clipboard as a picture; Ctrl+S then writes it
// as the PNG the export tool writes, the name typed without its extension.
// In this order a save once hung 2 runs in 4 on a busy machine: not in the
// dialog, but in the picture's encoder after it, whose workers met at a
// std::barrier that MinGW's library can fail to wake (canvas/png.cpp).
void SmokeRun::State::CheckCopyAndSave(Host& main)
{
    const canvas::Bitmap* s = main.ClientBitmap();
    if (s == nullptr || files.empty())
        return;
    Step("emptying the clipboard");
    if (OpenClipboard(main.Window())) {
        EmptyClipboard();
        CloseClipboard();
    }
    Step("Ctrl+C");
    PressChord(main, L'C');
    size_t differ = 0;
    std::string what = "no picture";
    Step("reading the clipboard");
    if (OpenClipboard(main.Window())) {
        if (HANDLE data = GetClipboardData(CF_DIB)) {
            const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
            what = std::to_string(header->biWidth) + "x" + std::to_string(header->biHeight) + ", " +
                   std::to_string(header->biBitCount) + " bits";
            if (header->biWidth == s->Width() && header->biHeight == s->Height() && header->biBitCount == 24) {
                const size_t stride = (static_cast<size_t>(s->Width()) * 3 + 3) & ~size_t{3};
                const auto* rows = reinterpret_cast<const uint8_t*>(header) + header->biSize;
                for (int y = 0; y < s->Height(); ++y) {
                    const uint8_t* row = rows + stride * static_cast<size_t>(s->Height() - 1 - y);
                    for (int x = 0; x < s->Width(); ++x) {
                        const canvas::Color c = canvas::Rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                        differ += c != s->PixelAt(x, y);
                    }
                }
            } else {
                differ = 1;
            }
            GlobalUnlock(data);
        } else {
            differ = 1;
        }
        CloseClipboard();
    } else {
        differ = 1;
    }
    Check(differ == 0, "Ctrl+C puts the plot on the clipboard", what + ", " + std::to_string(differ) + " pixels differ");

    const std::wstring folder = files[0].substr(0, files[0].find_last_of(L'\\') + 1);
    const std::wstring typed = folder + L"Рисунок", saved = typed + L".png";
    DeleteFileW(saved.c_str());
    // What lies under the old temporary name beside the target is another's.
    const std::wstring beside = saved + L".tmp";
    CreateDirectoryW(beside.c_str(), nullptr);
    fileAnswer = typed;
    const int dialogsBefore = fileDialogs;
    Step("Ctrl+S");
    PressChord(main, L'S');
    std::vector<uint8_t> expected, written;
    canvas::EncodePng(*main.ClientBitmap(), expected);
    if (FILE* f = _wfopen(saved.c_str(), L"rb")) {
        uint8_t buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            written.insert(written.end(), buf, buf + n);
        std::fclose(f);
    }
    Check(fileDialogs == dialogsBefore + 1 && !written.empty() && written == expected,
          "Ctrl+S writes the plot as PNG under the name typed, .png added",
          std::to_string(written.size()) + " bytes written, " + std::to_string(expected.size()) + " expected");
    const DWORD besideKept = GetFileAttributesW(beside.c_str());
    Check(besideKept != INVALID_FILE_ATTRIBUTES && (besideKept & FILE_ATTRIBUTE_DIRECTORY) != 0,
          "the save leaves a folder under TARGET.tmp as it was");
    RemoveDirectoryW(beside.c_str());
    DeleteFileW(saved.c_str());
    std::vector<std::wstring> types;
    for (const res::PictureType& t : {res::kPicturePng, res::kPictureSvg})
        types.push_back(Wide(t.description));
    Check(filterShown == types, "the save dialog offers PNG and SVG (no PDF on Windows)",
          std::to_string(filterShown.size()) + " types" +
              (filterShown.size() > 1 ? ", second '" + Utf8(filterShown[1]) + "'" : ""));

    // The SVG type chosen, the name typed bare: an SVG of the view on show,
    // the bytes every platform's writer gives.
    const std::wstring savedSvg = typed + L".svg";
    DeleteFileW(savedSvg.c_str());
    fileType = 1;
    Step("Ctrl+S as SVG");
    PressChord(main, L'S');
    fileType = 0;
    std::vector<uint8_t> svg, expectedSvg;
    if (FILE* f = _wfopen(savedSvg.c_str(), L"rb")) {
        uint8_t buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            svg.insert(svg.end(), buf, buf + n);
        std::fclose(f);
    }
    std::string why;
    if (auto* dlg = dynamic_cast<CLumvexDlg*>(App::Current() ? App::Current()->m_pMainWnd : nullptr)) {
        const PlotView& view = dlg->View();
        canvas::EncodeVectorPicture(canvas::PictureFormat::Svg, view.Geometry().canvasWidth, view.CanvasHeight(),
                                    [&view](canvas::Surface& dc) { view.Render(dc); }, expectedSvg, why);
    }
    const std::string head(svg.begin(), svg.begin() + std::min<size_t>(svg.size(), 5));
    // What landed where, when it is not the SVG.
    std::string landed;
    WIN32_FIND_DATAW found{};
    if (HANDLE search = FindFirstFileW((typed + L"*").c_str(), &found); search != INVALID_HANDLE_VALUE) {
        do
            landed += " '" + Utf8(found.cFileName) + "'";
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    Check(fileDialogs == dialogsBefore + 2 && head == "<?xml" && svg == expectedSvg,
          "Ctrl+S with the SVG type writes the view as SVG, .svg added",
          std::to_string(svg.size()) + " bytes written, " + std::to_string(expectedSvg.size()) + " expected, " +
              std::to_string(fileDialogs - dialogsBefore) + " dialogs, files:" + landed + (why.empty() ? "" : ", " + why));
    DeleteFileW(savedSvg.c_str());
}

// The encoder's workers meet between phases; where the library's own
// barrier missed a wake-up now and then, a few hundred pictures in a row
// hung for ever. Each must come out the same.
void SmokeRun::State::CheckEncoderOnAllCores(Host& main)
{
    const canvas::Bitmap* s = main.ClientBitmap();
    if (s == nullptr)
        return;
    std::vector<uint8_t> first, again;
    canvas::EncodePng(*s, first);
    int same = 0;
    constexpr int kTimes = 300;
    for (int i = 0; i < kTimes; ++i)
        same += canvas::EncodePng(*s, again) && again == first;
    Check(!first.empty() && same == kTimes, "the picture's encoder, " + std::to_string(kTimes) + " times on " +
                                                 std::to_string(std::thread::hardware_concurrency()) + " cores",
          std::to_string(same) + " the same");
}

void SmokeRun::State::Run(Host& main)
{
    mainWindow = main.Window();
    HWND w = main.Window();
    CheckDpiAwareness(main);
    Settle(main);
    Step("the command line's files and a drop");
    CheckCommandLineAndDrop(main);
    CheckWindow(main);
    CheckScreenMatches(main, "(empty)");
    Step("the About box over the empty window");
    CheckAboutBoxOverTheEmptyWindow(main);
    CheckFont();

    // The manifest took effect: common controls 6 come from the side-by-side
    // store, not from the system folder.
    wchar_t comctl[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), comctl, MAX_PATH);
    std::wstring comctlPath = comctl;
    std::transform(comctlPath.begin(), comctlPath.end(), comctlPath.begin(), ::towlower);
    Check(comctlPath.find(L"\\winsxs\\") != std::wstring::npos, "common controls 6 loaded through the manifest",
          Utf8(comctlPath));

    // Cancelling the dialog changes nothing.
    Step("the open-file dialog");
    const auto emptyPixels = Snapshot(main.ClientBitmap());
    Check(AddGraph(main, std::nullopt) && Snapshot(main.ClientBitmap()) == emptyPixels,
          "cancelled open-file dialog changes nothing");
    std::vector<std::wstring> wantedFilter;
    for (const FilterEntry& e : ParseFilterList(res::kRecordingFilter))
        wantedFilter.push_back(Wide(e.description));
    Check(filterShown == wantedFilter, "open-file dialog offers the two recording types",
          std::to_string(filterShown.size()) + " entries" +
              (filterShown.empty() ? "" : ", first '" + Utf8(filterShown[0]) + "'"));

    // A name that does not exist: the program's own message, owned by the window.
    std::wstring boxText, boxCaption;
    HWND boxOwner = nullptr;
    auto grabBox = [&](HWND box) {
        boxCaption = WindowText(box);
        wchar_t text[512] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 512);
        boxText = text;
        boxOwner = GetWindow(box, GW_OWNER);
    };
    fileAnswer = L"Z:\\nonexistent\\missing.raz";
    RunModalCommand(main, ID_ADD_GRAPH, grabBox);
    const res::MessageBoxText openFailed = *res::MessageFor(LoadStatus::OpenFailed);
    Check(boxCaption == Wide(openFailed.caption) && boxText == Wide(openFailed.text) && boxOwner == w,
          "missing file gives the error box", Utf8(boxCaption) + " / " + Utf8(boxText));
    Check(main.ClientSize().cy == kEmptyCanvasHeight, "no graph added after the failed open");

    // A recording another program holds open without sharing it cannot be
    // read. (One its logger holds open for writing can: CheckFollow.)
    if (!files.empty()) {
        HANDLE held = CreateFileW(files[0].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        boxText.clear(), boxCaption.clear();
        fileAnswer = files[0];
        RunModalCommand(main, ID_ADD_GRAPH, grabBox);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        Check(held != INVALID_HANDLE_VALUE && boxCaption == Wide(openFailed.caption) &&
                  main.ClientSize().cy == kEmptyCanvasHeight,
              "a file held open elsewhere without sharing gives the error box", Utf8(boxCaption));
    }
    Step("special files");
    CheckSpecialFiles();
    Step("a slow load, cancelled");
    CheckSlowLoadCancelled(main);
    Step("a recording followed while its logger writes it");
    CheckFollow(main);

    // The recordings given: each gets its slot colour on the canvas.
    int loaded = 0;
    for (const std::wstring& file : files) {
        if (loaded == 5)
            break;
        const bool shown = AddGraph(main, file);
        ++loaded;
        const size_t pixels = CountColour(main.ClientBitmap(), kSlotColors[static_cast<size_t>(loaded - 1)]);
        Check(shown && pixels > 50, "graph " + std::to_string(loaded) + " drawn from " + Utf8(file),
              std::to_string(pixels) + " pixels of its colour");
    }
    Check(loaded > 0, "recordings were given to load");
    const canvas::Size plotClient = main.ClientSize();
    Check(loaded == 0 || (plotClient.cy > kEmptyCanvasHeight && main.ClientBitmap()->Height() == plotClient.cy),
          "window grew to the plot", std::to_string(plotClient.cy));
    Check(main.WaitCursorDepth() == 0, "wait cursor ended after the loads");
    CheckScreenMatches(main, "(plot)");

    // Readout: a press shows two lines beside the point, a release removes them.
    const auto plotPixels = Snapshot(main.ClientBitmap());
    const int px = 300, py = 120;
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, At(px, py));
    Settle(main);
    const auto pressed = Snapshot(main.ClientBitmap());
    size_t inBox = 0, outside = 0;
    const int width = main.ClientBitmap() ? main.ClientBitmap()->Width() : 0;
    for (size_t i = 0; i < pressed.size() && pressed.size() == plotPixels.size(); ++i) {
        if (pressed[i] == plotPixels[i])
            continue;
        const int x = static_cast<int>(i % static_cast<size_t>(width)), y = static_cast<int>(i / static_cast<size_t>(width));
        (x >= px && x < px + 200 && y >= py - 23 && y < py + 6 ? inBox : outside)++;
    }
    Check(inBox > 100 && outside == 0, "readout drawn beside the press point",
          std::to_string(inBox) + " changed pixels, " + std::to_string(outside) + " elsewhere");
    CheckScreenMatches(main, "(readout)");
    SendMessageW(w, WM_LBUTTONUP, 0, At(px, py));
    Settle(main);
    Check(Snapshot(main.ClientBitmap()) == plotPixels, "release removes the readout");

    Step("the curve cursor");
    CheckCurveCursor(main);
    Step("zoom, pan and markers");
    CheckExplore(main);
    Step("the picture's encoder, many times on all cores");
    CheckEncoderOnAllCores(main);
    Step("Ctrl+C and Ctrl+S");
    CheckCopyAndSave(main);
    SavePicture(main, L"plot");
    WaitForScreenshot(L"plot");

    // Moved away, the window returns to the top centre with its next paint;
    // minimised and restored, it shows the same plot again.
    RECT home{};
    GetWindowRect(w, &home);
    SetWindowPos(w, nullptr, 40, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    InvalidateRect(w, nullptr, FALSE);
    Settle(main);
    RECT back{};
    GetWindowRect(w, &back);
    Check(back.left == home.left && back.top == home.top, "a moved window returns to the top centre",
          std::to_string(back.left) + "," + std::to_string(back.top));
    ShowWindow(w, SW_MINIMIZE);
    Settle(main);
    const bool iconic = main.IsIconic();
    ShowWindow(w, SW_RESTORE);
    Settle(main);
    Check(iconic && !main.IsIconic() && Snapshot(main.ClientBitmap()) == plotPixels,
          "minimised and restored, the plot is back");
    CheckScreenMatches(main, "(restored)");
    Step("another monitor's DPI");
    CheckDpiChange(main);

    // Line width: wider curves cover more pixels.
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(ID_LINE_WIDTH_1, 0), 0);
    Settle(main);
    const size_t thin = CountColour(main.ClientBitmap(), kSlotColors[0]);
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(ID_LINE_WIDTH_3, 0), 0);
    Settle(main);
    const size_t thick = CountColour(main.ClientBitmap(), kSlotColors[0]);
    Check(loaded == 0 || thick > thin + thin / 2, "3-pixel curves are wider than 1-pixel ones",
          std::to_string(thin) + " vs " + std::to_string(thick));
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(ID_LINE_WIDTH_2, 0), 0);
    Settle(main);

    // Fill the store, then a sixth load is refused before any dialog opens.
    while (loaded > 0 && loaded < 5) {
        AddGraph(main, files[0]);
        ++loaded;
    }
    Check(CountColour(main.ClientBitmap(), kSlotColors[4]) > 50, "fifth graph drawn in its colour");
    boxText.clear(), boxCaption.clear(), boxOwner = nullptr;
    const int dialogsBefore = fileDialogs;
    fileAnswer = files.empty() ? std::wstring() : files[0];
    RunModalCommand(main, ID_ADD_GRAPH, grabBox);
    const res::MessageBoxText full = *res::MessageFor(LoadStatus::StoreFull);
    Check(boxCaption == Wide(full.caption) && boxText == Wide(full.text) && boxOwner == w &&
              fileDialogs == dialogsBefore,
          "sixth graph refused with the warning box", Utf8(boxCaption) + " / " + Utf8(boxText));

    // About box: centred over the window, which is disabled meanwhile.
    std::wstring aboutCaption;
    std::vector<std::wstring> aboutTexts;
    bool ownerDisabled = false, centred = false;
    RunModalCommand(main, ID_APP_ABOUT, [&](HWND about) {
        aboutCaption = WindowText(about);
        ownerDisabled = !IsWindowEnabled(w);
        for (HWND c = GetWindow(about, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
            wchar_t cls[32] = {};
            GetClassNameW(c, cls, 32);
            const bool picture = _wcsicmp(cls, L"Static") == 0 &&
                                 (GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
            aboutTexts.push_back(picture ? L"" : WindowText(c));
        }
        RECT a{}, m{};
        GetWindowRect(about, &a);
        GetWindowRect(w, &m);
        centred = std::abs((a.left + a.right) - (m.left + m.right)) <= 2 &&
                  std::abs((a.top + a.bottom) - (m.top + m.bottom)) <= 2;
    });
    std::vector<std::wstring> wantedTexts;
    for (const auto& c : res::kAboutBox.Controls())
        wantedTexts.push_back(c.kind == platform::ControlKind::IconPicture ? L"" : Wide(c.text));
    Check(aboutCaption == Wide(res::kAboutBox.caption) && aboutTexts == wantedTexts,
          "About box caption and control texts", Utf8(aboutCaption));
    Check(ownerDisabled && centred, "About box centred over the disabled main window");

    // Delete all: back to the empty state's height.
    SendMessageW(w, WM_COMMAND, MAKEWPARAM(ID_DELETE_ALL, 0), 0);
    Settle(main);
    Check(main.ClientSize().cy == kEmptyCanvasHeight, "delete all shrinks the window",
          std::to_string(main.ClientSize().cy));

    // The Escape key ends the program (the dialog turns it into IDCANCEL).
    ran = true;
    PostMessageW(w, WM_KEYDOWN, VK_ESCAPE, 0);
}

SmokeRun::SmokeRun(std::wstring reportPath, std::wstring shotFlag, std::vector<std::wstring> files)
    : state_(std::make_unique<State>())
{
    state_->reportPath = std::move(reportPath);
    state_->shotFlag = std::move(shotFlag);
    state_->files = std::move(files);
    g_state = state_.get();
    GetHooks().mainWindowReady = [s = state_.get()](Host& main) { s->Run(main); };
    GetHooks().fileDialogReady = [s = state_.get()](HWND dialog) { s->OnFileDialog(dialog); };
}

SmokeRun::~SmokeRun()
{
    GetHooks() = Hooks{};
    g_state = nullptr;
}

void SmokeRun::SetOpened(std::vector<std::wstring> opened) { state_->opened = std::move(opened); }

void SmokeRun::SetExpectedDpi(int dpi) { state_->expectedDpi = dpi; }

int SmokeRun::Finish()
{
    State& s = *state_;
    s.Check(s.ran, "main window opened and the run reached its end");
    std::string text;
    for (const std::string& line : s.lines)
        text += line + "\n";
    text += std::to_string(s.passed) + " passed, " + std::to_string(s.failed) + " failed\n";
    if (s.progress != nullptr)
        std::fclose(std::exchange(s.progress, nullptr));
    if (FILE* f = _wfopen(s.reportPath.c_str(), L"wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return s.failed == 0 ? 0 : 1;
}

}  // namespace lumvex::platform::win32

// The wide entry point (-municode): any path works whatever the ANSI code page.
int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fputs("usage: lumvex-selfcheck REPORT [--shot FLAG] [--dpi DPI] RECORDING...\n", stderr);
        return 2;
    }
    std::wstring shot;
    int dpi = 0;
    std::vector<std::wstring> files;
    // The viewer's own command line: the program's name, then what follows "--".
    std::vector<wchar_t*> viewerArgs = {argv[0]};
    for (int i = 2; i < argc; ++i) {
        if (std::wstring_view(argv[i]) == L"--shot" && i + 1 < argc) {
            shot = argv[++i];
        } else if (std::wstring_view(argv[i]) == L"--dpi" && i + 1 < argc) {
            dpi = _wtoi(argv[++i]);
        } else if (std::wstring_view(argv[i]) == L"--") {
            viewerArgs.insert(viewerArgs.end(), argv + i + 1, argv + argc);
            break;
        } else {
            files.emplace_back(argv[i]);
        }
    }
    lumvex::platform::win32::SmokeRun run(argv[1], std::move(shot), std::move(files));
    run.SetExpectedDpi(dpi);
    run.SetOpened(std::vector<std::wstring>(viewerArgs.begin() + 1, viewerArgs.end()));
    lumvex::CLumvexApp app;
    viewerArgs.push_back(nullptr);
    lumvex::platform::RunApp(app, static_cast<int>(viewerArgs.size() - 1), viewerArgs.data());
    return run.Finish();
}
