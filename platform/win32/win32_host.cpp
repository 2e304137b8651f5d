#include "platform/win32/win32_host.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace lumvex::platform {

namespace win32 {

namespace {

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// Every dialog window running now; a dialog has at most one.
std::vector<Host*>& Hosts()
{
    static std::vector<Host*> hosts;
    return hosts;
}

HICON NativeIcon(const IconHandle& icon)
{
    return icon && icon->native ? static_cast<HICON>(icon->native.get()) : nullptr;
}

// The open-file dialog's hook: the framework's dialogs always have one; ours
// only lets the self-check program fill in the dialog.
UINT_PTR CALLBACK FileDialogHook(HWND child, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        const auto* notify = reinterpret_cast<const OFNOTIFYW*>(lParam);
        if (notify->hdr.code == CDN_INITDONE && GetHooks().fileDialogReady)
            GetHooks().fileDialogReady(GetParent(child));
    }
    return 0;
}

}  // namespace

Hooks& GetHooks()
{
    static Hooks hooks;
    return hooks;
}

namespace {

// The DPI functions of Windows 10 (1607 on). Imported, they would keep the
// program from starting on Windows 7 and 8; looked up, they are simply absent
// there, and the window is unscaled, as the system then treats it.
struct DpiFunctions {
    UINT(WINAPI* dpiForWindow)(HWND) = nullptr;
    UINT(WINAPI* dpiForSystem)() = nullptr;
    int(WINAPI* metricForDpi)(int, UINT) = nullptr;
    BOOL(WINAPI* adjustForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
};

template <typename Function>
void LookUp(HMODULE module, const char* name, Function& function)
{
    // Through the generic function type, which any function pointer converts to and from.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const DpiFunctions& Dpi()
{
    static const DpiFunctions functions = [] {
        DpiFunctions f;
        if (HMODULE user = GetModuleHandleW(L"user32.dll")) {
            LookUp(user, "GetDpiForWindow", f.dpiForWindow);
            LookUp(user, "GetDpiForSystem", f.dpiForSystem);
            LookUp(user, "GetSystemMetricsForDpi", f.metricForDpi);
            LookUp(user, "AdjustWindowRectExForDpi", f.adjustForDpi);
        }
        return f;
    }();
    return functions;
}

// The DPI the main window is shown at; 0 before it exists.
int g_mainDpi = 0;

DisplayScale MainScale() { return {g_mainDpi != 0 ? g_mainDpi : SystemDpi()}; }

}  // namespace

int SystemDpi()
{
    const UINT dpi = Dpi().dpiForSystem != nullptr ? Dpi().dpiForSystem() : 0;
    return dpi != 0 ? static_cast<int>(dpi) : DisplayScale::kUnscaledDpi;
}

int WindowDpi(HWND hwnd)
{
    const UINT dpi = Dpi().dpiForWindow != nullptr && hwnd != nullptr ? Dpi().dpiForWindow(hwnd) : 0;
    return dpi != 0 ? static_cast<int>(dpi) : SystemDpi();
}

int MetricAt(int index, int dpi)
{
    return Dpi().metricForDpi != nullptr ? Dpi().metricForDpi(index, static_cast<UINT>(dpi)) : ::GetSystemMetrics(index);
}

RECT WindowRectFor(RECT client, DWORD style, DWORD exStyle, bool menu, int dpi)
{
    if (Dpi().adjustForDpi == nullptr || !Dpi().adjustForDpi(&client, style, menu, exStyle, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&client, style, menu, exStyle);
    return client;
}

Host* HostOf(const Dialog* dialog)
{
    for (Host* h : Hosts()) {
        if (&h->Owned() == dialog)
            return h;
    }
    return nullptr;
}

Host::Host(Dialog& dialog, Dialog* owner) : dialog_(dialog), owner_(owner) { Hosts().push_back(this); }

Host::~Host() { std::erase(Hosts(), this); }

namespace {
// The main window, whose keys the dialog message filter looks for.
Host* g_chordWindow = nullptr;
}  // namespace

intptr_t Host::RunModal()
{
    HWND ownerWindow = nullptr;
    if (Host* ownerHost = HostOf(owner_))
        ownerWindow = ownerHost->hwnd_;
    // The dialog manager's own loop translates no accelerators: keys are
    // taken from its messages through the hook it calls for every one
    // (WH_MSGFILTER with MSGF_DIALOGBOX), the documented way for a modal
    // dialog box.
    HHOOK filter = nullptr;
    if (owner_ == nullptr && g_chordWindow == nullptr) {
        g_chordWindow = this;
        filter = SetWindowsHookExW(WH_MSGFILTER, &Host::DialogMessageFilter, nullptr, GetCurrentThreadId());
    }
    const INT_PTR result = DialogBoxParamW(Instance(), MAKEINTRESOURCEW(dialog_.Template().id), ownerWindow,
                                           &Host::DialogProc, reinterpret_cast<LPARAM>(this));
    if (g_chordWindow == this) {
        if (filter != nullptr)
            UnhookWindowsHookEx(filter);
        g_chordWindow = nullptr;
    }
    hwnd_ = nullptr;
    return result == -1 ? kModalFailed : static_cast<intptr_t>(result);
}

namespace {

// The window's key for a WM_KEYDOWN. Letters by their place on the keyboard:
// the scan code in lParam names the key whatever letter the layout gives it
// (the virtual key follows the layout: on a French keyboard the key at A's
// place sends VK_Q). A message made up by a program may carry no scan code;
// its virtual key is taken at its word then.
std::optional<Key> KeyOf(WPARAM vk, LPARAM lParam)
{
    const uint32_t scan = static_cast<uint32_t>((lParam >> 16) & 0xFF);
    const bool extended = (lParam & (1 << 24)) != 0;
    if (scan != 0 && !extended) {
        if (const std::optional<Key> letter = LetterKeyAt(scan))
            return letter;
    } else if (scan == 0) {
        switch (vk) {
        case 'A': return Key::A;
        case 'B': return Key::B;
        case 'C': return Key::C;
        case 'S': return Key::S;
        default: break;
        }
    }
    switch (vk) {
    case VK_DELETE: return Key::Delete;
    case VK_HOME: return Key::Home;
    case VK_LEFT: return Key::Left;
    case VK_RIGHT: return Key::Right;
    case VK_UP: return Key::Up;
    case VK_DOWN: return Key::Down;
    case VK_ADD:
    case VK_OEM_PLUS: return Key::Plus;  // the keypad's +, and the = + key
    case VK_SUBTRACT:
    case VK_OEM_MINUS: return Key::Minus;
    default: return std::nullopt;
    }
}

uint32_t KeyFlags()
{
    return (GetKeyState(VK_CONTROL) < 0 ? mk::kControl : 0u) | (GetKeyState(VK_SHIFT) < 0 ? mk::kShift : 0u);
}

}  // namespace

// A mouse message's point, in the client area's logical pixels.
canvas::Point Host::ClientPoint(LPARAM lParam) const
{
    return scale_.ToLogical(canvas::Point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
}

LRESULT CALLBACK Host::DialogMessageFilter(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    Host* main = g_chordWindow;
    if (code == MSGF_DIALOGBOX && main != nullptr && main->hwnd_ != nullptr && msg->message == WM_KEYDOWN &&
        GetKeyState(VK_MENU) >= 0 && (msg->hwnd == main->hwnd_ || IsChild(main->hwnd_, msg->hwnd))) {
        // Before the dialog manager, which would take the arrows and the
        // letters for moving between controls the window does not have.
        if (const std::optional<Key> key = KeyOf(msg->wParam, msg->lParam);
            key && main->dialog_.HandleKey({*key, KeyFlags()}))
            return TRUE;  // taken: the dialog manager does nothing more with it
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void Host::EndModal(intptr_t result)
{
    if (hwnd_ != nullptr)
        ::EndDialog(hwnd_, static_cast<INT_PTR>(result));
}

void Host::Invalidate(bool erase)
{
    if (hwnd_ != nullptr)
        ::InvalidateRect(hwnd_, nullptr, erase ? TRUE : FALSE);
}

void Host::InvalidateRect(PixelRect rect)
{
    // Exactly the device pixels that show the logical rectangle.
    const PixelRect d = scale_.ToDevice(rect);
    const RECT r{d.x, d.y, d.x + d.cx, d.y + d.cy};
    if (hwnd_ != nullptr)
        ::InvalidateRect(hwnd_, &r, FALSE);
}

void Host::MoveWindow(int x, int y, int width, int height, bool repaint)
{
    RECT now{}, client{};
    if (hwnd_ == nullptr || !GetWindowRect(hwnd_, &now) || !GetClientRect(hwnd_, &client))
        return;
    PixelRect want{x, y, width, height};
    if (!scale_.Unscaled()) {
        // Asked in logical pixels, laid out by the metrics' Windows meaning
        // (frame on each side, caption and menu bar above the client area):
        // the client area becomes exactly the device size of the logical
        // one, inside the frame the system really draws around it.
        using platform::GetSystemMetrics;
        const canvas::Size nonclient{2 * GetSystemMetrics(Metric::DialogFrameWidth),
                                     2 * GetSystemMetrics(Metric::DialogFrameHeight) +
                                         GetSystemMetrics(Metric::CaptionHeight) +
                                         (GetMenu(hwnd_) != nullptr ? GetSystemMetrics(Metric::MenuHeight) : 0)};
        const canvas::Size deviceNonclient{(now.right - now.left) - (client.right - client.left),
                                           (now.bottom - now.top) - (client.bottom - client.top)};
        want = scale_.ToDeviceWindow(want, nonclient, deviceNonclient);
    }
    if (now.left == want.x && now.top == want.y && now.right - now.left == want.cx && now.bottom - now.top == want.cy)
        return;  // already there: every paint asks
    ::MoveWindow(hwnd_, want.x, want.y, want.cx, want.cy, repaint ? TRUE : FALSE);
    movedWhilePainting_ = movedWhilePainting_ || painting_;
}

canvas::Size Host::ClientSize() const
{
    RECT rc{};
    if (hwnd_ == nullptr || !GetClientRect(hwnd_, &rc))
        return {};
    return scale_.ToLogical(canvas::Size{rc.right - rc.left, rc.bottom - rc.top});
}

bool Host::IsIconic() const { return hwnd_ != nullptr && ::IsIconic(hwnd_); }

void Host::SetIcon(IconHandle icon, bool big)
{
    if (hwnd_ != nullptr)
        SendMessageW(hwnd_, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(NativeIcon(icon)));
}

intptr_t Host::MessageBox(std::u16string_view text, std::u16string_view caption)
{
    const std::wstring t = Wide(text);
    const std::wstring c = Wide(caption);
    return MessageBoxW(hwnd_, t.c_str(), c.c_str(), MB_OK);
}

bool Host::CopyToClipboard(const canvas::Bitmap& picture, int width, int height)
{
    width = std::min(width, picture.Width());
    height = std::min(height, picture.Height());
    if (width <= 0 || height <= 0)
        return false;
    // CF_DIB: a header and 24-bit rows, bottom row first, each padded to
    // four bytes; every program that takes a picture reads it.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    const size_t size = sizeof(BITMAPINFOHEADER) + stride * static_cast<size_t>(height);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory == nullptr)
        return false;
    auto* bytes = static_cast<uint8_t*>(GlobalLock(memory));
    if (bytes == nullptr) {
        GlobalFree(memory);
        return false;
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(height));
    std::copy_n(reinterpret_cast<const uint8_t*>(&header), sizeof header, bytes);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bytes + sizeof header + stride * static_cast<size_t>(height - 1 - y);
        std::fill_n(row, stride, uint8_t{0});
        for (int x = 0; x < width; ++x) {
            const canvas::Color c = picture.PixelAt(x, y);
            row[3 * x] = static_cast<uint8_t>(c);
            row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(c >> 16);
        }
    }
    GlobalUnlock(memory);
    // Another program may hold the clipboard for a moment.
    bool open = false;
    for (int attempt = 0; attempt < 10 && !(open = OpenClipboard(hwnd_)); ++attempt)
        Sleep(20);
    bool placed = false;
    if (open) {
        placed = EmptyClipboard() && SetClipboardData(CF_DIB, memory) != nullptr;
        CloseClipboard();
    }
    if (!placed)
        GlobalFree(memory);  // the clipboard owns it only once placed
    return placed;
}

void Host::DropFiles(HDROP drop)
{
    std::vector<std::filesystem::path> files;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        if (!name.empty())
            files.emplace_back(name);
    }
    DragFinish(drop);
    dialog_.HandleFiles(FilesFrom::Dropped, files);
}

void Host::CaptureMouse(bool take)
{
    if (hwnd_ == nullptr)
        return;
    if (take)
        ::SetCapture(hwnd_);
    else if (GetCapture() == hwnd_)
        ReleaseCapture();
}

void Host::SetTimer(uint32_t id, uint32_t milliseconds)
{
    if (hwnd_ != nullptr)
        ::SetTimer(hwnd_, id, milliseconds, nullptr);
}

void Host::KillTimer(uint32_t id)
{
    if (hwnd_ != nullptr)
        ::KillTimer(hwnd_, id);
}

std::optional<canvas::Point> Host::PointerInClient() const
{
    POINT at{};
    RECT client{};
    if (hwnd_ == nullptr || !GetCursorPos(&at) || WindowFromPoint(at) != hwnd_ || !ScreenToClient(hwnd_, &at) ||
        !GetClientRect(hwnd_, &client) || !PtInRect(&client, at))
        return std::nullopt;
    return scale_.ToLogical(canvas::Point{at.x, at.y});
}

// The system's open or save dialog over this window. The raw filter list
// ends in two NULs however the caller's view was cut; the name buffer takes
// long paths too.
bool Host::ChooseFile(bool save, std::u16string_view rawFilter, std::u16string_view defaultExt, FileChoice& choice)
{
    std::wstring filter = Wide(rawFilter);
    filter.append(2, L'\0');
    const std::wstring ext = Wide(defaultExt);
    std::vector<wchar_t> name(32768, L'\0');

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = hwnd_;
    ofn.hInstance = Instance();
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = static_cast<DWORD>(name.size());
    ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
    ofn.Flags = OFN_ENABLESIZING | OFN_EXPLORER | OFN_ENABLEHOOK;
    // Saving asks before replacing a file and leaves the process's folder
    // where it was.
    if (save)
        ofn.Flags |= OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    ofn.lpfnHook = &FileDialogHook;
    if (!(save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn)))
        return false;
    const std::wstring path(name.data());
    choice.path = std::filesystem::path(path);
    choice.fileName = FromWide(std::wstring_view(path).substr(ofn.nFileOffset));
    // Counted from 1; the system adds the chosen type's extension to a name
    // typed without one (lpstrDefExt set).
    choice.filterIndex = ofn.nFilterIndex > 0 ? ofn.nFilterIndex - 1 : 0;
    return true;
}

bool Host::ChooseFileToOpen(std::u16string_view rawFilter, FileChoice& choice)
{
    return ChooseFile(false, rawFilter, {}, choice);
}

bool Host::ChooseFileToSave(std::u16string_view rawFilter, std::u16string_view defaultExt, FileChoice& choice)
{
    return ChooseFile(true, rawFilter, defaultExt, choice);
}

void Host::BeginWaitCursor()
{
    ++waitDepth_;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void Host::EndWaitCursor()
{
    if (waitDepth_ > 0)
        --waitDepth_;
    if (waitDepth_ == 0)
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

INT_PTR CALLBACK Host::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Host* host = nullptr;
    if (message == WM_INITDIALOG) {
        host = reinterpret_cast<Host*>(lParam);
        host->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(host));
    } else {
        host = reinterpret_cast<Host*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    return host != nullptr ? host->Handle(message, wParam, lParam) : FALSE;
}

void Host::CentreOverOwner()
{
    HWND owner = GetWindow(hwnd_, GW_OWNER);
    RECT ownerRect{}, own{};
    if (owner == nullptr || !GetWindowRect(owner, &ownerRect) || !GetWindowRect(hwnd_, &own))
        return;
    // Inside the work area of the owner's monitor, as the system's own
    // centring keeps a box: over the short empty window at the top of the
    // screen it would otherwise hang above it, caption out of reach.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT& work = monitor.rcWork;
    const PixelRect box = CentreOver(own.right - own.left, own.bottom - own.top,
                                     {ownerRect.left, ownerRect.top, ownerRect.right - ownerRect.left,
                                      ownerRect.bottom - ownerRect.top},
                                     {work.left, work.top, work.right - work.left, work.bottom - work.top});
    SetWindowPos(hwnd_, nullptr, box.x, box.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Host::Paint()
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT rc{};
    GetClientRect(hwnd_, &rc);
    const PixelRect device{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    const canvas::Size size = scale_.ToLogical(canvas::Size{device.cx, device.cy});
    if (dc != nullptr && size.cx > 0 && size.cy > 0) {
        bool erase = erasePending_;
        if (!client_ || client_->Width() != size.cx || client_->Height() != size.cy) {
            // A new size shows new pixels; the system would erase them.
            client_ = std::make_unique<canvas::Bitmap>(size.cx, size.cy);
            erase = true;
        }
        erasePending_ = false;
        painting_ = true;
        const RECT& d = ps.rcPaint;
        const PixelRect update = Intersect({d.left, d.top, d.right - d.left, d.bottom - d.top}, device);
        dialog_.HandlePaint(*client_, erase, scale_.ToLogical(update));
        painting_ = false;
        // The paint may have resized the window; the pixels drawn still go
        // out, and the resize has already asked for the next paint.
        if (scale_.Unscaled()) {
            const BITMAPINFO info = TopDownBitmap(client_->Width(), client_->Height());
            SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(client_->Width()), static_cast<DWORD>(client_->Height()),
                              0, 0, 0, static_cast<UINT>(client_->Height()), client_->Bits(), &info, DIB_RGB_COLORS);
        } else if (!update.Empty()) {
            // Enlarged without smoothing, only where the system asks: every
            // device pixel the logical pixel it shows, so a partial paint
            // matches a whole one pixel for pixel, also at 150 %.
            EnlargeNearest(*client_, update, scale_, kDialogBackground, devicePixels_);
            const BITMAPINFO info = TopDownBitmap(update.cx, update.cy);
            SetDIBitsToDevice(dc, update.x, update.y, static_cast<DWORD>(update.cx), static_cast<DWORD>(update.cy), 0,
                              0, 0, static_cast<UINT>(update.cy), devicePixels_.data(), &info, DIB_RGB_COLORS);
        }
    } else if (dc != nullptr && ::IsIconic(hwnd_)) {
        canvas::Bitmap none(0, 0);
        dialog_.HandlePaint(none, false);
    }
    EndPaint(hwnd_, &ps);
    // Moved inside the paint, the window kept its old update region: the
    // part of the new client area that lay outside the window before never
    // got painted (a black strip right of the empty window on screens narrower
    // than the template). Paint all of it once more; that paint moves nothing.
    if (movedWhilePainting_) {
        movedWhilePainting_ = false;
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

// Shown at another DPI: moved to a monitor of another scale, or the scale of
// its monitor changed. The system has already scaled the frame, caption and
// menu bar and suggests a place; the window takes it, reads the metrics of
// the new scale and lays itself out again with its next paint.
void Host::DpiChanged(int dpi, const RECT& suggested)
{
    scale_ = {dpi > 0 ? dpi : DisplayScale::kUnscaledDpi};
    if (owner_ == nullptr)
        g_mainDpi = scale_.dpi;
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    dialog_.HandleSettingChange();
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

INT_PTR Host::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // The metrics the dialog reads now are those of its monitor's scale.
        scale_ = {WindowDpi(hwnd_)};
        if (owner_ == nullptr)
            g_mainDpi = scale_.dpi;
        // The template asks for (0, 0) and no placement: a box with an owner
        // opens centred over it.
        if (owner_ != nullptr)
            CentreOverOwner();
        dialog_.HandleInitDialog();
        if (owner_ == nullptr) {
            // Files dropped on the main window (or on the program's icon in
            // the shell, which starts it with them) open as Add-graph opens a
            // chosen one; the command line's once the window is on screen.
            DragAcceptFiles(hwnd_, TRUE);
            PostMessageW(hwnd_, kShownMessage, 0, 0);
        }
        if (owner_ == nullptr && GetHooks().mainWindowReady)
            PostMessageW(hwnd_, kSmokeStartMessage, 0, 0);
        return TRUE;
    case kShownMessage:
        UpdateWindow(hwnd_);
        dialog_.HandleShown();
        return TRUE;
    case WM_DROPFILES:
        DropFiles(reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
        const MouseButton button = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP   ? MouseButton::Left
                                   : message == WM_RBUTTONDOWN || message == WM_RBUTTONUP ? MouseButton::Right
                                                                                           : MouseButton::Middle;
        // The MK_* flags of wParam are the dialog's own flags.
        dialog_.HandleMouse({down ? MouseEvent::Kind::Press : MouseEvent::Kind::Release, button, ClientPoint(lParam),
                             static_cast<uint32_t>(wParam)});
        return FALSE;  // the default processing runs as well
    }
    case WM_MOUSEMOVE:
        dialog_.HandleMouse(
            {MouseEvent::Kind::Move, MouseButton::None, ClientPoint(lParam), static_cast<uint32_t>(wParam)});
        return FALSE;
    case WM_CAPTURECHANGED:
        // The mouse was taken away while the dialog had it (another window, a
        // box): the buttons it had it for are released where the pointer is.
        if (dialog_.HasCapture()) {
            POINT at{};
            GetCursorPos(&at);
            ScreenToClient(hwnd_, &at);
            dialog_.HandleCaptureLost(scale_.ToLogical(canvas::Point{at.x, at.y}));
        }
        return FALSE;
    case WM_MOUSEWHEEL: {
        // Sent to the focused window, the pointer in screen coordinates.
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ScreenToClient(hwnd_, &at);
        dialog_.HandleWheel(
            {scale_.ToLogical(canvas::Point{at.x, at.y}), GET_WHEEL_DELTA_WPARAM(wParam), GET_KEYSTATE_WPARAM(wParam)});
        SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    case kSmokeStartMessage:
        if (GetHooks().mainWindowReady) {
            auto ready = std::move(GetHooks().mainWindowReady);
            GetHooks().mainWindowReady = nullptr;
            UpdateWindow(hwnd_);
            ready(*this);
        }
        return TRUE;
    case WM_ERASEBKGND:
        if (!dialog_.PaintsItself())
            return FALSE;
        // The paint erases its own surface, so the window never flickers grey.
        erasePending_ = true;
        SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, 1);
        return TRUE;
    case WM_PAINT:
        if (!dialog_.PaintsItself())
            return FALSE;
        Paint();
        return TRUE;
    case WM_DPICHANGED:
        if (owner_ != nullptr) {
            // A box: the dialog manager scales its controls and font itself.
            scale_ = {LOWORD(wParam)};
            return FALSE;
        }
        DpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, 0);
        return TRUE;
    case WM_TIMER:
        // Also dispatched by the loops of a box over the window: the dialog
        // drops those.
        dialog_.HandleTimer(static_cast<uint32_t>(wParam));
        return TRUE;
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
        // Metrics, work area or screen size changed: the window re-fits itself.
        dialog_.HandleSettingChange();
        return FALSE;
    case WM_QUERYDRAGICON:
        // One of the messages whose result a dialog procedure returns directly.
        return reinterpret_cast<INT_PTR>(NativeIcon(dialog_.HandleQueryDragIcon()));
    case WM_SETCURSOR:
        if (waitDepth_ > 0) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        // Menu items, Enter and Escape (IDOK, IDCANCEL) and button clicks.
        if (HIWORD(wParam) == 0 || HIWORD(wParam) == 1 || HIWORD(wParam) == BN_CLICKED)
            return dialog_.HandleCommand(LOWORD(wParam)) ? TRUE : FALSE;
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace win32

// ---------------------------------------------------------------------------
std::unique_ptr<DialogHost> CreateDialogHost(Dialog& dialog, Dialog* owner)
{
    return std::make_unique<win32::Host>(dialog, owner);
}

// In the logical pixels of the main window's scale: the room the screen
// leaves rounded down, what a frame, a caption or a menu bar takes rounded up,
// so that a window laid out from them fits the screen. At 100 % these are the
// system's own figures.
int GetSystemMetrics(Metric metric)
{
    const DisplayScale scale = win32::MainScale();
    const auto taken = [&](int index) { return scale.LogicalExtent(win32::MetricAt(index, scale.dpi)); };
    switch (metric) {
    case Metric::DialogFrameWidth: return taken(SM_CXDLGFRAME);
    case Metric::DialogFrameHeight: return taken(SM_CYDLGFRAME);
    case Metric::CaptionHeight: return taken(SM_CYCAPTION);
    case Metric::MenuHeight: return taken(SM_CYMENU);
    case Metric::ScreenWidth: return scale.ToLogical(::GetSystemMetrics(SM_CXSCREEN));
    case Metric::FullScreenHeight: return scale.ToLogical(::GetSystemMetrics(SM_CYFULLSCREEN));
    case Metric::IconWidth: return taken(SM_CXICON);
    case Metric::IconHeight: return taken(SM_CYICON);
    }
    return 0;
}

// A GUI program has no console of its own: the text goes where standard
// output (or error) was sent, else to the console of the program that started
// this one, if any.
void WriteConsole(std::string_view utf8, bool error)
{
    const DWORD which = error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE out = GetStdHandle(which);
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
        out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == nullptr || out == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(out, &mode)) {
        const std::wstring text = Wide(Utf16(utf8));
        WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    } else {
        WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    }
}

IconHandle LoadAppIcon(int iconId)
{
    HICON handle = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId));
    if (handle == nullptr)
        return nullptr;
    auto icon = std::make_shared<Icon>();
    // A resource icon is shared by the system and never destroyed by us.
    icon->native = std::shared_ptr<void>(handle, [](void*) {});

    // Its pixels too, for drawing onto a surface.
    ICONINFO info{};
    if (GetIconInfo(handle, &info)) {
        BITMAP bm{};
        HBITMAP colour = info.hbmColor != nullptr ? info.hbmColor : info.hbmMask;
        if (GetObjectW(colour, sizeof(bm), &bm) && bm.bmWidth > 0) {
            const int w = bm.bmWidth;
            const int h = info.hbmColor != nullptr ? bm.bmHeight : bm.bmHeight / 2;
            BITMAPINFO bi = win32::TopDownBitmap(w, h);
            std::vector<uint32_t> rgb(static_cast<size_t>(w) * h), mask(static_cast<size_t>(w) * h);
            HDC dc = GetDC(nullptr);
            const bool ok = info.hbmColor != nullptr &&
                            GetDIBits(dc, info.hbmColor, 0, static_cast<UINT>(h), rgb.data(), &bi, DIB_RGB_COLORS) &&
                            GetDIBits(dc, info.hbmMask, 0, static_cast<UINT>(h), mask.data(), &bi, DIB_RGB_COLORS);
            ReleaseDC(nullptr, dc);
            if (ok) {
                icon->width = w;
                icon->height = h;
                icon->argb.resize(rgb.size());
                for (size_t i = 0; i < rgb.size(); ++i)
                    icon->argb[i] = (mask[i] & 0xFFFFFFu) != 0 ? 0u : (rgb[i] | 0xFF000000u);
            }
        }
        if (info.hbmColor != nullptr)
            DeleteObject(info.hbmColor);
        if (info.hbmMask != nullptr)
            DeleteObject(info.hbmMask);
    }
    return icon;
}

int RunApp(App& app, int, char**) { return RunApp(app, 0, static_cast<wchar_t**>(nullptr)); }

int RunApp(App& app, int argc, wchar_t** argv)
{
    if (const std::optional<int> status = app.ParseArguments(argc, argv))
        return *status;

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = 8;  // the size of the structure's two fields
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    app.InitInstance();
    return app.ExitInstance();
}

}  // namespace lumvex::platform
