#include "platform/dialog.h"

#include <algorithm>
#include <utility>

#include "base/utf.h"
#include "platform/backend.h"

namespace lumvex::platform {

namespace {
App* g_app = nullptr;

// Weighted mean of one channel, rounded to nearest by the added 127. Source 255 over 0 at alpha
// 128 gives (32640 + 127) / 255 = 128; alpha 255 returns the source exactly, and the result never
// exceeds 255 for channel inputs up to 255.
uint8_t Blend(uint32_t src, uint32_t dst, uint32_t alpha)
{
    return static_cast<uint8_t>((src * alpha + dst * (255 - alpha) + 127) / 255);
}
}  // namespace

std::optional<Key> LetterKeyAt(uint32_t scanCode)
{
    switch (scanCode) {
    case 0x1E: return Key::A;
    case 0x30: return Key::B;
    case 0x2E: return Key::C;
    case 0x1F: return Key::S;
    default: return std::nullopt;
    }
}

// ---------------------------------------------------------------------------
App::App() { g_app = this; }
App::~App()
{
    // A later App may have replaced this one as current; its registration must survive this
    // destructor.
    if (g_app == this)
        g_app = nullptr;
}
App* App::Current() { return g_app; }

bool App::OnCommand(uint32_t id)
{
    if (id != 57670 /* ID_HELP */)
        return false;
    OnHelp();
    return true;
}

// ---------------------------------------------------------------------------
Dialog::Dialog(const DialogTemplate& tmpl, Dialog* parent) : template_(tmpl), parent_(parent) {}
Dialog::~Dialog() = default;

bool Dialog::OnCommand(uint32_t id)
{
    // Enter and Escape (and the close box) arrive as IDOK and IDCANCEL.
    switch (id) {
    case kIdOk: OnOK(); return true;
    case kIdCancel: OnCancel(); return true;
    default: return false;
    }
}

intptr_t Dialog::DoModal()
{
    if (host_)
        return kModalFailed;  // already running
    Dialog* owner = parent_;
    if (owner == nullptr && g_app != nullptr && g_app->m_pMainWnd != this)
        owner = g_app->m_pMainWnd;
    if (owner != nullptr && !owner->HasWindow())
        owner = nullptr;
    host_ = CreateDialogHost(*this, owner);
    if (!host_)
        return kModalFailed;
    const Modal up(owner);
    const intptr_t result = host_->RunModal();
    host_.reset();
    held_ = captured_ = 0;
    return result;
}

void Dialog::AttachHost(std::unique_ptr<DialogHost> host) { host_ = std::move(host); }

std::unique_ptr<DialogHost> Dialog::DetachHost() { return std::move(host_); }

void Dialog::EndDialog(intptr_t result)
{
    if (host_)
        host_->EndModal(result);
}

void Dialog::Invalidate(bool erase)
{
    if (host_)
        host_->Invalidate(erase);
}

void Dialog::InvalidateRect(PixelRect rect)
{
    // An empty rectangle asks for no paint at all. Others pass unclipped, since HandlePaint cuts
    // the dirty area to the client.
    if (host_ && !rect.Empty())
        host_->InvalidateRect(rect);
}

void Dialog::MoveWindow(int x, int y, int width, int height, bool repaint)
{
    if (host_)
        host_->MoveWindow(x, y, width, height, repaint);
}

canvas::Size Dialog::GetClientSize() const { return host_ ? host_->ClientSize() : canvas::Size{}; }

bool Dialog::IsIconic() const { return host_ && host_->IsIconic(); }

void Dialog::SetIcon(IconHandle icon, bool big)
{
    if (host_)
        host_->SetIcon(std::move(icon), big);
}

intptr_t Dialog::MessageBox(std::u16string_view text, std::u16string_view caption)
{
    const Modal up(this);
    return host_ ? host_->MessageBox(text, caption) : kModalFailed;
}

bool Dialog::CopyToClipboard(const canvas::Bitmap& picture, int width, int height)
{
    return host_ && host_->CopyToClipboard(picture, width, height);
}

void Dialog::BeginWaitCursor()
{
    if (host_)
        host_->BeginWaitCursor();
}

void Dialog::EndWaitCursor()
{
    if (host_)
        host_->EndWaitCursor();
}

void Dialog::SetCapture()
{
    // `pressing_` is nonzero only while HandleMouse delivers a press, so calls from other handlers
    // are ignored, as is a second call for the same button.
    if (pressing_ == 0 || (captured_ & pressing_) != 0)
        return;
    // The host is asked once for all buttons. With left taken (0x0001), taking right makes the
    // mask 0x0003 without another host call; HandleMouse gives the mouse back only when the mask
    // returns to 0.
    const bool first = captured_ == 0;
    captured_ |= pressing_;
    if (first && host_)
        host_->CaptureMouse(true);
}

std::optional<canvas::Point> Dialog::PointerPosition() const
{
    return host_ ? host_->PointerInClient() : std::nullopt;
}

void Dialog::SetTimer(uint32_t id, uint32_t milliseconds)
{
    if (host_)
        host_->SetTimer(id, milliseconds);
}

void Dialog::KillTimer(uint32_t id)
{
    if (host_)
        host_->KillTimer(id);
}

bool Dialog::HandleTimer(uint32_t id)
{
    if (modal_ > 0)
        return false;
    OnTimer(id);
    return true;
}

// Dereferences a pointer that is null outside HandlePaint, so only code running under OnPaint may
// call it.
canvas::Painter& Dialog::PaintDC() { return *paintDC_; }

void Dialog::HandleInitDialog() { OnInitDialog(); }

void Dialog::HandlePaint(canvas::Bitmap& client, bool erase)
{
    HandlePaint(client, erase, {0, 0, client.Width(), client.Height()});
}

void Dialog::HandlePaint(canvas::Bitmap& client, bool erase, PixelRect dirty)
{
    // Each paint starts from a fresh drawing state, as a new paint context does.
    canvas::Painter dc(client);
    const PixelRect whole{0, 0, client.Width(), client.Height()};
    if (erase) {
        dc.FillRect(0, 0, client.Width(), client.Height(), kDialogBackground);
        dirty = whole;
    }
    // The painter lives on this stack frame, so the pointer must be cleared before returning.
    // `dirty` is clipped so that OnPaint never gets an area beyond the bitmap.
    paintDC_ = &dc;
    paintRect_ = Intersect(dirty, whole);
    OnPaint();
    paintDC_ = nullptr;
}

bool Dialog::HandleMouse(const MouseEvent& event)
{
    const canvas::Size client = GetClientSize();
    const bool inside = PixelRect{0, 0, client.cx, client.cy}.Contains(event.point);
    const uint32_t button = ButtonFlag(event.button);
    switch (event.kind) {
    case MouseEvent::Kind::Press:
        held_ |= button;
        // Set just around the handler, to tell SetCapture which button it is taking the mouse for.
        pressing_ = button;
        OnMouse(event);
        pressing_ = 0;
        return true;
    case MouseEvent::Kind::Move:
        // Without a button pressed here the pointer only passes by; outside,
        // only a window that has the mouse hears of it.
        if (held_ == 0 || (!inside && captured_ == 0))
            return false;
        OnMouse(event);
        return true;
    case MouseEvent::Kind::Release: {
        // Cleared before the early return below: a button pressed inside and released outside
        // without capture is forgotten, so later moves are not mistaken for a drag.
        held_ &= ~button;
        const bool taken = (captured_ & button) != 0;
        if (!inside && !taken)
            return false;  // released elsewhere: a window without the mouse never hears of it
        if (taken) {
            // Given back first: the system's news of it finds nothing held.
            captured_ &= ~button;
            if (captured_ == 0 && host_)
                host_->CaptureMouse(false);
        }
        OnMouse(event);
        return true;
    }
    }
    return false;
}

// Synthesizes one release for each captured button, in the order left, right, middle. Buttons held
// but not captured stay in `held_`. The host is not told, because the mouse is already gone.
void Dialog::HandleCaptureLost(canvas::Point pointer)
{
    for (const MouseButton b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
        const uint32_t flag = ButtonFlag(b);
        if ((captured_ & flag) == 0)
            continue;
        // Both masks are updated before the handler runs, so the event's flags show what remains
        // down. With left and right captured, the left release carries 0x0002 and the right one 0.
        // Shift and Ctrl are not included.
        captured_ &= ~flag;
        held_ &= ~flag;
        OnMouse({MouseEvent::Kind::Release, b, pointer, held_});
    }
}

bool Dialog::HandleWheel(const WheelEvent& event)
{
    const canvas::Size client = GetClientSize();
    if (!PixelRect{0, 0, client.cx, client.cy}.Contains(event.point))
        return false;
    OnWheel(event);
    return true;
}

bool Dialog::HandleKey(const KeyEvent& event) { return OnKey(event); }

bool Dialog::HandleFiles(FilesFrom from, std::span<const std::filesystem::path> files)
{
    if (files.empty())
        return false;
    OnFiles(from, files);
    return true;
}

void Dialog::HandleShown()
{
    if (g_app == nullptr || g_app->m_pMainWnd != this || g_app->m_filesToOpen.empty())
        return;
    // Taken first: whatever the handler does, they are opened once.
    const std::vector<std::filesystem::path> files = std::exchange(g_app->m_filesToOpen, {});
    HandleFiles(FilesFrom::CommandLine, files);
}

bool Dialog::HandleCommand(uint32_t id)
{
    // The application sees an id only after the dialog declines it, so a dialog can override an
    // application command.
    if (OnCommand(id))
        return true;
    return g_app != nullptr && g_app->OnCommand(id);
}

// ---------------------------------------------------------------------------
intptr_t FileDialog::DoModal()
{
    Dialog* owner = owner_;
    if (owner == nullptr && App::Current() != nullptr)
        owner = App::Current()->m_pMainWnd;
    if (owner == nullptr || owner->Host() == nullptr)
        return kIdCancel;
    const Dialog::Modal up(owner);
    FileChoice choice;
    const bool chosen = open_ ? owner->Host()->ChooseFileToOpen(filter, choice)
                              : owner->Host()->ChooseFileToSave(filter, defaultExt, choice);
    if (!chosen)
        return kIdCancel;
    if (choice.fileName.empty())
        choice.fileName = FileNameText(choice.path);
    choice_ = std::move(choice);
    return kIdOk;
}

// The whole operation counts as a box of its window: the window takes no
// tick while it runs, shown or not.
ProgressWindow::ProgressWindow(Dialog& owner, const ProgressText& text)
    : modal_(&owner), host_(owner.Host()), caption_(text.caption), text_(text.text), cancel_(text.cancel)
{
    if (host_)
        pacer_.emplace(host_->Now());
}

ProgressWindow::~ProgressWindow()
{
    if (host_ && shown_)
        host_->EndProgress();
}

bool ProgressWindow::Report(uint64_t done, uint64_t total)
{
    if (cancelled_)
        return false;  // the user has said so: the operation ends without more of the window
    // The pacer exists only with a host, so the host test must come first. Without a window, or
    // between the pacer's steps, the operation simply continues.
    if (!host_ || !pacer_->Due(host_->Now()))
        return true;
    // Remembered even if this call brings a cancel, so the destructor closes the window.
    shown_ = true;
    cancelled_ = !host_->ShowProgress({caption_, text_, cancel_}, done, total);
    return !cancelled_;
}

std::vector<FilterEntry> ParseFilterList(std::u16string_view raw)
{
    std::vector<FilterEntry> out;
    size_t pos = 0;
    // Reads one NUL-terminated field and steps past its NUL. An empty field, or text with no NUL
    // after it, ends the list.
    auto next = [&](std::u16string& field) {
        const size_t end = raw.find(u'\0', pos);
        if (end == std::u16string_view::npos || end == pos)
            return false;
        field.assign(raw.substr(pos, end - pos));
        pos = end + 1;
        return true;
    };
    for (;;) {
        FilterEntry e;
        // An entry needs both fields; a description without a pattern is dropped. For
        // "Text\0*.txt\0\0" the fields end at 4 and 10, then position 11 holds a NUL at once,
        // leaving one entry.
        if (!next(e.description) || !next(e.pattern))
            break;
        out.push_back(std::move(e));
    }
    return out;
}

void DrawIcon(canvas::Painter& dc, int x, int y, const Icon& icon)
{
    canvas::Bitmap& pixels = dc.Target();
    const canvas::Point org = dc.ViewportOrg();
    for (int row = 0; row < icon.height; ++row) {
        // The viewport origin turns logical coordinates into bitmap ones, as the pixels are
        // written directly. Rows and columns off the bitmap are skipped: at y = -2 with origin 0,
        // the icon's third row lands on bitmap row 0.
        const int dy = y + row + org.y;
        if (dy < 0 || dy >= pixels.Height())
            continue;
        for (int col = 0; col < icon.width; ++col) {
            const int dx = x + col + org.x;
            if (dx < 0 || dx >= pixels.Width())
                continue;
            // `argb` must hold width x height pixels, packed without row padding, while the
            // target's rows are Stride() pixels apart.
            const uint32_t s = icon.argb[static_cast<size_t>(row) * icon.width + col];
            const uint32_t a = s >> 24;
            if (a == 0)
                continue;
            uint32_t& d = pixels.Bits()[static_cast<size_t>(dy) * pixels.Stride() + dx];
            const uint8_t r = Blend((s >> 16) & 0xFF, (d >> 16) & 0xFF, a);
            const uint8_t g = Blend((s >> 8) & 0xFF, (d >> 8) & 0xFF, a);
            const uint8_t b = Blend(s & 0xFF, d & 0xFF, a);
            d = canvas::Rgb(r, g, b);
        }
    }
}

}  // namespace lumvex::platform
