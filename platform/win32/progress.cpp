// The progress window of a long load: a line of text, a progress bar and a
// cancel button, in a small window of its own owned by the main window, which
// is disabled while it shows. The load runs on the UI thread: each due report
// dispatches the messages waiting, so the main window keeps painting, and
// Escape, the button or the close box cancel.
#include "platform/win32/win32_host.h"

#include <utility>

namespace lumvex::platform::win32 {

namespace {

constexpr int kBarId = 100;

// The window's GWLP_USERDATA points at its host's cancel flag.
LRESULT CALLBACK ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* cancelled = reinterpret_cast<bool*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL && cancelled != nullptr)
            *cancelled = true;
        return 0;
    case WM_CLOSE:  // the close box: the load's end closes the window
        if (cancelled != nullptr)
            *cancelled = true;
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

bool RegisterProgressClass()
{
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &ProgressProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        // Busy, but the cancel button can be aimed at.
        wc.hCursor = LoadCursorW(nullptr, IDC_APPSTARTING);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kProgressClassName;
        return RegisterClassExW(&wc) != 0;
    }();
    return registered;
}

// Laid out in the pixels of 100 %, scaled to the owner's DPI, with the
// dialog font of that DPI (`font`; the stock one is the system DPI's).
HWND CreateProgressWindow(HWND owner, int dpi, HFONT font, const std::wstring& caption, const std::wstring& text,
                          const std::wstring& cancel, bool* cancelled)
{
    if (!RegisterProgressClass())
        return nullptr;
    const auto px = [dpi](int pixels) { return MulDiv(pixels, dpi, DisplayScale::kUnscaledDpi); };
    const int width = px(kProgressClientWidth), height = px(kProgressClientHeight), margin = px(12);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const RECT frame = WindowRectFor({0, 0, width, height}, style, WS_EX_DLGMODALFRAME, false, dpi);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    RECT ownerRect{};
    GetWindowRect(owner, &ownerRect);
    const int x = static_cast<int>(ownerRect.left + ((ownerRect.right - ownerRect.left) - w) / 2);
    const int y = static_cast<int>(ownerRect.top + ((ownerRect.bottom - ownerRect.top) - h) / 2);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressClassName, caption.c_str(), style, x, y, w, h,
                                  owner, nullptr, instance, cancelled);
    if (window == nullptr)
        return nullptr;
    HWND label = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX |
                                 SS_PATHELLIPSIS, margin, margin, width - 2 * margin, px(16), window, nullptr,
                                 instance, nullptr);
    HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, margin, px(34), width - 2 * margin,
                               px(18), window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBarId)), instance,
                               nullptr);
    HWND button = CreateWindowExW(0, L"BUTTON", cancel.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                  width - margin - px(88), height - margin - px(26), px(88), px(26), window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), instance, nullptr);
    for (HWND child : {label, button})
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(bar, PBM_SETRANGE32, 0, 1000);
    ShowWindow(window, SW_SHOW);
    SetFocus(button);
    return window;
}

}  // namespace

bool Host::ShowProgress(const ProgressText& text, uint64_t done, uint64_t total)
{
    if (hwnd_ == nullptr)
        return true;
    if (progress_ == nullptr) {
        progressCancelled_ = false;
        auto font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        if (const int system = SystemDpi(); scale_.dpi != system) {
            LOGFONTW face{};
            GetObjectW(font, sizeof face, &face);
            face.lfHeight = MulDiv(face.lfHeight, scale_.dpi, system);
            if ((progressFont_ = CreateFontIndirectW(&face)) != nullptr)
                font = progressFont_;
        }
        progress_ = CreateProgressWindow(hwnd_, scale_.dpi, font, Wide(text.caption), Wide(text.text),
                                         Wide(text.cancel), &progressCancelled_);
        if (progress_ == nullptr) {
            EndProgress();
            return true;  // the load goes on under the wait cursor, as it always did
        }
        // Modal to the main window: it takes no input until the load is over.
        EnableWindow(hwnd_, FALSE);
    }
    SendDlgItemMessageW(progress_, kBarId, PBM_SETPOS, static_cast<WPARAM>(Permille(done, total)), 0);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that ends the program
            progressCancelled_ = true;
            break;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            progressCancelled_ = true;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return !progressCancelled_;
}

void Host::EndProgress()
{
    if (progress_ != nullptr) {
        // Enabled first, so that the main window is active again when the progress window goes.
        EnableWindow(hwnd_, TRUE);
        DestroyWindow(progress_);
        progress_ = nullptr;
    }
    if (progressFont_ != nullptr)
        DeleteObject(std::exchange(progressFont_, nullptr));
}

}  // namespace lumvex::platform::win32
