#include "platform/dialog.h"

#include <algorithm>
#include <utility>

#include "base/utf.h"
#include "platform/backend.h"

namespace lumvex::platform {

namespace {
App* g_app = nullptr;

const MessageMap kCmdTargetMap{nullptr, {}};

const MessageEntry kAppEntries[] = {
    CommandEntry(57670 /* ID_HELP */, &App::OnHelp),
};
const MessageMap kAppMap{&kCmdTargetMap, kAppEntries};

// Enter and Escape (and the close box) arrive as IDOK and IDCANCEL.
const MessageEntry kDialogEntries[] = {
    CommandEntry(static_cast<uint32_t>(kIdOk), &Dialog::OnOK),
    CommandEntry(static_cast<uint32_t>(kIdCancel), &Dialog::OnCancel),
};
const MessageMap kDialogMap{&kCmdTargetMap, kDialogEntries};

uint8_t Blend(uint32_t src, uint32_t dst, uint32_t alpha)
{
    return static_cast<uint8_t>((src * alpha + dst * (255 - alpha) + 127) / 255);
}
}  // namespace

const MessageEntry* FindEntry(const MessageMap* map, Message message, uint32_t id)
{
    for (; map != nullptr; map = map->base) {
        for (const MessageEntry& e : map->entries) {
            const bool keyed = message == Message::Command || message == Message::KeyChord;
            if (e.message == message && (!keyed || e.id == id))
                return &e;
        }
    }
    return nullptr;
}

const MessageMap* CmdTarget::GetMessageMap() const { return &kCmdTargetMap; }
const MessageMap* CmdTarget::StaticMessageMap() { return &kCmdTargetMap; }

bool CmdTarget::OnCmdMsg(uint32_t id)
{
    const MessageEntry* e = FindEntry(GetMessageMap(), Message::Command, id);
    if (e == nullptr || e->shape != MessageEntry::Shape::Void)
        return false;
    (this->*(e->onVoid))();
    return true;
}

// ---------------------------------------------------------------------------
App::App() { g_app = this; }
App::~App()
{
    if (g_app == this)
        g_app = nullptr;
}
App* App::Current() { return g_app; }
const MessageMap* App::GetMessageMap() const { return &kAppMap; }
const MessageMap* App::StaticMessageMap() { return &kAppMap; }

// ---------------------------------------------------------------------------
Dialog::Dialog(const DialogTemplate& tmpl, Dialog* parent) : template_(tmpl), parent_(parent) {}
Dialog::~Dialog() = default;

const MessageMap* Dialog::GetMessageMap() const { return &kDialogMap; }
const MessageMap* Dialog::StaticMessageMap() { return &kDialogMap; }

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
    const intptr_t result = host_->RunModal();
    host_.reset();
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
    const MessageEntry* e = FindEntry(GetMessageMap(), Message::Paint, 0);
    if (e == nullptr || e->shape != MessageEntry::Shape::Void)
        return;
    paintDC_ = &dc;
    paintRect_ = Intersect(dirty, whole);
    (this->*(e->onVoid))();
    paintDC_ = nullptr;
}

bool Dialog::HandleMouse(Message message, uint32_t flags, canvas::Point point)
{
    const MessageEntry* e = FindEntry(GetMessageMap(), message, 0);
    if (e == nullptr || e->shape != MessageEntry::Shape::Mouse)
        return false;
    (this->*(e->onMouse))(flags, point);
    return true;
}

bool Dialog::HandleKeyChord(uint32_t letter)
{
    const MessageEntry* e = FindEntry(GetMessageMap(), Message::KeyChord, letter);
    if (e == nullptr || e->shape != MessageEntry::Shape::Void)
        return false;
    (this->*(e->onVoid))();
    return true;
}

bool Dialog::HandleFiles(Message message, std::span<const std::filesystem::path> files)
{
    const MessageEntry* e = FindEntry(GetMessageMap(), message, 0);
    if (e == nullptr || e->shape != MessageEntry::Shape::Files || files.empty())
        return false;
    (this->*(e->onFiles))(files);
    return true;
}

void Dialog::HandleShown()
{
    if (g_app == nullptr || g_app->m_pMainWnd != this || g_app->m_filesToOpen.empty())
        return;
    // Taken first: whatever the handler does, they are opened once.
    const std::vector<std::filesystem::path> files = std::exchange(g_app->m_filesToOpen, {});
    HandleFiles(Message::OpenFiles, files);
}

bool Dialog::HandleSettingChange()
{
    const MessageEntry* e = FindEntry(GetMessageMap(), Message::SettingChange, 0);
    if (e == nullptr || e->shape != MessageEntry::Shape::Void)
        return false;
    (this->*(e->onVoid))();
    return true;
}

bool Dialog::HandleCommand(uint32_t id)
{
    if (OnCmdMsg(id))
        return true;
    return g_app != nullptr && g_app->OnCmdMsg(id);
}

IconHandle Dialog::HandleQueryDragIcon()
{
    const MessageEntry* e = FindEntry(GetMessageMap(), Message::QueryDragIcon, 0);
    if (e == nullptr || e->shape != MessageEntry::Shape::IconQuery)
        return nullptr;
    return (this->*(e->onIconQuery))();
}

// ---------------------------------------------------------------------------
intptr_t FileDialog::DoModal()
{
    Dialog* owner = owner_;
    if (owner == nullptr && App::Current() != nullptr)
        owner = App::Current()->m_pMainWnd;
    if (owner == nullptr || owner->Host() == nullptr)
        return kIdCancel;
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

ProgressWindow::ProgressWindow(Dialog& owner, const ProgressText& text) : host_(owner.Host())
{
    if (host_)
        host_->BeginProgress(text);
}

ProgressWindow::~ProgressWindow()
{
    if (host_)
        host_->EndProgress();
}

bool ProgressWindow::Report(uint64_t done, uint64_t total) { return !host_ || host_->ReportProgress(done, total); }

std::vector<FilterEntry> ParseFilterList(std::u16string_view raw)
{
    std::vector<FilterEntry> out;
    size_t pos = 0;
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
        const int dy = y + row + org.y;
        if (dy < 0 || dy >= pixels.Height())
            continue;
        for (int col = 0; col < icon.width; ++col) {
            const int dx = x + col + org.x;
            if (dx < 0 || dx >= pixels.Width())
                continue;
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
