#include "platform/headless/headless.h"

#include <algorithm>

namespace lumvex::platform::headless {

namespace {
// Frame and caption are drawn outside the client area, as on Linux.
const std::map<Metric, int> kDefaultMetrics = {
    {Metric::DialogFrameWidth, 0}, {Metric::DialogFrameHeight, 0}, {Metric::CaptionHeight, 0},
    {Metric::MenuHeight, 19},      {Metric::ScreenWidth, 1920},    {Metric::FullScreenHeight, 1080},
    {Metric::IconWidth, 32},       {Metric::IconHeight, 32},
};
}  // namespace

// A fresh Environment has an empty metrics map, in which GetMetric would find 0 for everything, so
// the defaults are put back after the assignment.
void Environment::Reset() { *this = Environment{}; metrics = kDefaultMetrics; }

Environment& Environment::Get()
{
    static Environment env = [] {
        Environment e;
        e.metrics = kDefaultMetrics;
        return e;
    }();
    return env;
}

int GetMetric(Metric m)
{
    const auto& metrics = Environment::Get().metrics;
    const auto it = metrics.find(m);
    // A metric missing from the map reads as 0, and looking it up adds no entry.
    return it == metrics.end() ? 0 : it->second;
}

PixelRect WorkArea()
{
    // The caption is added back because the full-screen height leaves it out: a caption of 30 with
    // a full-screen height of 1050 gives a work area 1080 high.
    return {0, 0, GetMetric(Metric::ScreenWidth), GetMetric(Metric::FullScreenHeight) + GetMetric(Metric::CaptionHeight)};
}

// ---------------------------------------------------------------------------
Window::Window(Dialog& dialog, Dialog* owner) : dialog_(dialog), owner_(owner)
{
    const DialogTemplate& t = dialog.Template();
    const PixelRect r = DialogUnitsToPixels(t.x, t.y, t.cx, t.cy, Environment::kBaseUnits);
    const int menu = t.menu != nullptr ? GetMetric(Metric::MenuHeight) : 0;
    // The template's size is that of the client area and the menu bar is added to it: with the
    // default metrics, a client 300 high under a menu gives a frame 319 high.
    frame_ = {r.x, r.y, r.cx, r.cy + menu};
    client_ = std::make_unique<canvas::Bitmap>(r.cx, r.cy);
}

Window::~Window() = default;

// HandleShown runs only after the first paints, and the second pump draws what it invalidated. If
// HandleInitDialog already ended the dialog, neither a paint nor HandleShown follows.
void Window::Open()
{
    dialog_.HandleInitDialog();
    invalid_ = true;
    erase_ = true;
    PumpPaints();
    if (!ended_)
        dialog_.HandleShown();
    PumpPaints();
}

void Window::PumpPaints()
{
    // A paint that resizes the window asks for another; two rounds settle it.
    for (int round = 0; invalid_ && !ended_ && round < 8; ++round) {
        // The pending state is copied and cleared before the handler runs, so an invalidation made
        // during the paint counts for the next round instead of being wiped. A dialog that
        // invalidates in each paint stops after 8 rounds with invalid_ still set.
        const bool erase = erase_;
        const PixelRect dirty = erase ? PixelRect{0, 0, client_->Width(), client_->Height()} : dirty_;
        invalid_ = false;
        erase_ = false;
        dirty_ = {};
        painting_ = true;
        dialog_.HandlePaint(*client_, erase, dirty);
        painting_ = false;
        ++paints_;
        paintRects_.push_back(dialog_.PaintRect());
        // The paint's surface may not change under it: a move made while
        // painting takes effect now, and the grown or shrunk area repaints.
        if (pendingClient_) {
            const canvas::Size size = *pendingClient_;
            pendingClient_.reset();
            if (size.cx != client_->Width() || size.cy != client_->Height()) {
                ResizeClient(size.cx, size.cy);
                Invalidate(true);
            }
        }
    }
}

// Has a side effect: each refusal is counted in the current progress record, so call it once per
// event. Callers test ended_ first, which keeps input to an ended window out of the count. The
// record exists because ShowProgress adds one whenever it sets progressShown_.
bool Window::RefusesInput()
{
    if (!progressShown_)
        return false;
    ++Environment::Get().progressWindows.back().refusedInput;
    return true;
}

bool Window::Command(uint32_t id)
{
    if (ended_ || RefusesInput())
        return false;
    const bool taken = dialog_.HandleCommand(id);
    PumpPaints();
    return taken;
}

void Window::Mouse(MouseEvent event)
{
    if (ended_)
        return;
    const uint32_t button = ButtonFlag(event.button);
    const bool release = event.kind == MouseEvent::Kind::Release;
    // A release is never refused: the button is up again, whatever the window does.
    if (!release && RefusesInput())
        return;
    if (event.kind == MouseEvent::Kind::Press)
        buttonsDown_ |= button;
    if (release) {
        // A release without a recorded press is dropped. This happens when the press was refused
        // during a progress window, or when LoseMouse has cleared the buttons.
        if ((buttonsDown_ & button) == 0)
            return;
        buttonsDown_ &= ~button;
    }
    const canvas::Size client = ClientSize();
    // Outside the client area the pointer's place becomes unknown, but the event is still
    // delivered, so a drag can go on beyond the edge.
    pointer_ = PixelRect{0, 0, client.cx, client.cy}.Contains(event.point) ? std::optional(event.point) : std::nullopt;
    // The caller's button bits are replaced by the tracked ones and only the other flags survive:
    // MoveTo with flags 0 during a right drag still arrives with mk::kRButton.
    event.flags = (event.flags & ~(mk::kLButton | mk::kRButton | mk::kMButton)) | buttonsDown_;
    dialog_.HandleMouse(event);
    PumpPaints();
}

void Window::Press(int x, int y, uint32_t flags)
{
    Mouse({MouseEvent::Kind::Press, MouseButton::Left, {x, y}, flags});
}

void Window::Release(int x, int y, uint32_t flags)
{
    Mouse({MouseEvent::Kind::Release, MouseButton::Left, {x, y}, flags});
}

void Window::PressRight(int x, int y, uint32_t flags)
{
    Mouse({MouseEvent::Kind::Press, MouseButton::Right, {x, y}, flags});
}

void Window::ReleaseRight(int x, int y) { Mouse({MouseEvent::Kind::Release, MouseButton::Right, {x, y}, 0}); }

void Window::PressMiddle(int x, int y, uint32_t flags)
{
    Mouse({MouseEvent::Kind::Press, MouseButton::Middle, {x, y}, flags});
}

void Window::ReleaseMiddle(int x, int y) { Mouse({MouseEvent::Kind::Release, MouseButton::Middle, {x, y}, 0}); }

void Window::MoveTo(int x, int y, uint32_t flags) { Mouse({MouseEvent::Kind::Move, MouseButton::None, {x, y}, flags}); }

// The dialog gets no event; only the answer of PointerInClient changes.
void Window::PointerLeaves() { pointer_.reset(); }

// Does nothing unless the dialog holds the mouse. The state is cleared before the handler runs, so
// HasMouse is already false inside it. A pointer outside the client area is reported as (-1, -1).
void Window::LoseMouse()
{
    if (ended_ || !mouseTaken_)
        return;
    mouseTaken_ = false;
    buttonsDown_ = 0;
    dialog_.HandleCaptureLost(pointer_.value_or(canvas::Point{-1, -1}));
    PumpPaints();
}

void Window::Wheel(int x, int y, double notches, uint32_t flags)
{
    if (ended_ || RefusesInput())
        return;
    // The cast drops any fraction of a wheel unit, toward zero. Held buttons are added to the
    // caller's flags here, not put in their place as in Mouse.
    dialog_.HandleWheel({{x, y}, static_cast<int>(notches * kWheelDelta), flags | buttonsDown_});
    PumpPaints();
}

void Window::Key(platform::Key key, uint32_t flags)
{
    if (ended_ || RefusesInput())
        return;
    dialog_.HandleKey({key, flags});
    PumpPaints();
}

void Window::KeyChord(char letter)
{
    // Any other character, lower case included, gives no key and is ignored without counting as
    // refused input.
    const std::optional<platform::Key> key = letter == 'A'   ? std::optional(platform::Key::A)
                                             : letter == 'B' ? std::optional(platform::Key::B)
                                             : letter == 'C' ? std::optional(platform::Key::C)
                                             : letter == 'S' ? std::optional(platform::Key::S)
                                                             : std::nullopt;
    if (key)
        Key(*key, mk::kControl);
}

void Window::DropFiles(const std::vector<std::filesystem::path>& files)
{
    if (ended_ || RefusesInput())
        return;
    dialog_.HandleFiles(FilesFrom::Dropped, files);
    PumpPaints();
}

// Not user input, so a shown progress window does not hold it back.
void Window::SettingChange()
{
    if (ended_)
        return;
    dialog_.HandleSettingChange();
    PumpPaints();
}

void Window::Advance(std::chrono::milliseconds time)
{
    const ProgressPacer::Clock::time_point until = clock_ + time;
    TickUntil(until);
    clock_ = std::max(clock_, until);
}

void Window::TickUntil(ProgressPacer::Clock::time_point until)
{
    while (!ended_) {
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due <= until && (next == timers_.end() || it->second.due < next->second.due))
                next = it;
        if (next == timers_.end())
            return;
        const uint32_t id = next->first;
        clock_ = std::max(clock_, next->second.due);
        next->second.due += next->second.interval;
        ++Environment::Get().timerTicks;
        dialog_.HandleTimer(id);
        PumpPaints();
    }
}

void Window::SetTimer(uint32_t id, uint32_t milliseconds)
{
    const std::chrono::milliseconds interval{std::max<uint32_t>(milliseconds, 1)};
    timers_[id] = {interval, clock_ + interval};
}

void Window::KillTimer(uint32_t id) { timers_.erase(id); }

std::map<uint32_t, std::chrono::milliseconds> Window::Timers() const
{
    std::map<uint32_t, std::chrono::milliseconds> out;
    for (const auto& [id, timer] : timers_)
        out[id] = timer.interval;
    return out;
}

void Window::WhileModal()
{
    if (const auto whileModal = Environment::Get().whileModal)
        whileModal(*this);
}

void Window::SetIconic(bool iconic)
{
    iconic_ = iconic;
    Invalidate(true);
    PumpPaints();
}

intptr_t Window::RunModal()
{
    Environment& env = Environment::Get();
    if (owner_ != nullptr) {
        // A nested modal dialog: shown, recorded and closed at once.
        dialog_.HandleInitDialog();
        ModalRecord rec;
        rec.templateId = dialog_.Template().id;
        rec.caption = std::u16string(dialog_.Template().caption);
        const canvas::Size own = owner_->GetClientSize();
        PixelRect ownerRect{0, 0, own.cx, own.cy};
        if (auto* ow = dynamic_cast<Window*>(owner_->Host())) {
            const WindowRect of = ow->Frame();
            ownerRect = {of.x, of.y, of.width, of.height};
        }
        const PixelRect r = CentreOver(frame_.width, frame_.height, ownerRect, WorkArea());
        rec.frame = {r.x, r.y, r.cx, r.cy};
        for (const ControlTemplate& c : dialog_.Template().Controls())
            rec.controls.push_back(DialogUnitsToPixels(c.x, c.y, c.cx, c.cy, Environment::kBaseUnits));
        rec.ownerDisabled = true;
        env.modalDialogs.push_back(std::move(rec));
        if (auto* ow = dynamic_cast<Window*>(owner_->Host()))
            ow->WhileModal();
        if (!ended_)
            EndModal(env.modalResult);
        return result_;
    }
    Open();
    if (env.script && !ended_)
        env.script(*this);
    if (!ended_)
        EndModal(kIdCancel);
    return result_;
}

// The first result wins and later calls are ignored, which lets RunModal's callers and handlers
// end the dialog in any order.
void Window::EndModal(intptr_t result)
{
    if (ended_)
        return;
    ended_ = true;
    result_ = result;
}

void Window::Invalidate(bool erase)
{
    invalid_ = true;
    // An erase request sticks until the next paint, even if a later call passes false.
    erase_ = erase_ || erase;
    dirty_ = {0, 0, client_->Width(), client_->Height()};
}

// Only the part inside the client area counts, and a rectangle wholly outside asks for no paint.
// Requests made before the next paint are merged into one rectangle.
void Window::InvalidateRect(PixelRect rect)
{
    rect = Intersect(rect, {0, 0, client_->Width(), client_->Height()});
    if (rect.Empty())
        return;
    invalid_ = true;
    dirty_ = Union(dirty_, rect);
}

void Window::MoveWindow(int x, int y, int width, int height, bool repaint)
{
    // Each request is recorded, even one that changes nothing.
    moves_.push_back({x, y, width, height});
    const WindowRect before = frame_;
    frame_ = {x, y, width, height};
    // Frames and caption are outside the client area here; the menu bar is not.
    const int menu = dialog_.Template().menu != nullptr ? GetMetric(Metric::MenuHeight) : 0;
    const int frameW = GetMetric(Metric::DialogFrameWidth);
    const int frameH = GetMetric(Metric::DialogFrameHeight);
    const int caption = GetMetric(Metric::CaptionHeight);
    const int cw = std::max(0, width - 2 * frameW);
    // Clamped at 0 so that a tiny frame cannot give a negative bitmap size. With the default
    // metrics and a menu, a 640 x 480 frame leaves a 640 x 461 client.
    const int ch = std::max(0, height - 2 * frameH - caption - menu);
    if (painting_) {
        // A later move within the same paint overwrites this, so only the last size is applied by
        // PumpPaints. frame_ has already changed.
        pendingClient_ = canvas::Size{cw, ch};
    } else if (cw != client_->Width() || ch != client_->Height()) {
        ResizeClient(cw, ch);
        if (repaint)
            Invalidate(true);
    } else if (repaint && !(before == frame_)) {
        Invalidate(true);
    }
}

// Keeps the overlapping top-left part and fills the rest with the background: going from 100 x 50
// to 80 x 70 copies 80 x 50 and leaves rows 50 to 69 plain. The old bitmap is replaced last
// because the copy reads from it; references obtained from Client() end here.
void Window::ResizeClient(int width, int height)
{
    auto next = std::make_unique<canvas::Bitmap>(width, height);
    canvas::Painter dc(*next);
    dc.FillRect(0, 0, width, height, kDialogBackground);
    dc.BitBlt(0, 0, std::min(width, client_->Width()), std::min(height, client_->Height()), *client_, 0, 0);
    client_ = std::move(next);
}

canvas::Size Window::ClientSize() const { return {client_->Width(), client_->Height()}; }

void Window::SetIcon(IconHandle icon, bool big) { (big ? bigIcon_ : smallIcon_) = std::move(icon); }

intptr_t Window::MessageBox(std::u16string_view text, std::u16string_view caption)
{
    Environment& env = Environment::Get();
    env.messageBoxes.push_back({std::u16string(text), std::u16string(caption), env.waitCursorDepth > 0});
    WhileModal();
    return kIdOk;
}

namespace {

// The next answer the test queued for a file dialog; none left, or an empty
// one, is the user cancelling.
bool TakeAnswer(std::deque<std::optional<FileChoice>>& answers, FileChoice& choice)
{
    if (answers.empty())
        return false;
    std::optional<FileChoice> answer = std::move(answers.front());
    answers.pop_front();
    // A queued cancel is used up like any other answer, and choice is left untouched.
    if (!answer)
        return false;
    choice = std::move(*answer);
    return true;
}

}  // namespace

bool Window::ChooseFileToOpen(std::u16string_view rawFilter, FileChoice& choice)
{
    Environment& env = Environment::Get();
    env.fileDialogFilters.push_back(ParseFilterList(rawFilter));
    WhileModal();
    return TakeAnswer(env.fileAnswers, choice);
}

bool Window::ChooseFileToSave(std::u16string_view rawFilter, std::u16string_view defaultExt, FileChoice& choice)
{
    Environment& env = Environment::Get();
    env.saveDialogFilters.push_back(ParseFilterList(rawFilter));
    env.saveDialogExtensions.emplace_back(defaultExt);
    WhileModal();
    return TakeAnswer(env.saveAnswers, choice);
}

bool Window::CopyToClipboard(const canvas::Bitmap& picture, int width, int height)
{
    Environment& env = Environment::Get();
    if (env.clipboardBusy)
        return false;
    // A request larger than the picture is cut to it: 500 x 500 of a 300 x 200 picture copies 300
    // x 200. The pixels are copied, so later painting does not alter the clipboard.
    width = std::min(width, picture.Width());
    height = std::min(height, picture.Height());
    canvas::Bitmap copy(width, height);
    canvas::Painter(copy).BitBlt(0, 0, width, height, picture, 0, 0);
    env.clipboard = std::move(copy);
    return true;
}

void Window::BeginWaitCursor()
{
    Environment& env = Environment::Get();
    ++env.waitCursorDepth;
    ++env.waitCursorBegins;
}

// Must pair with BeginWaitCursor, since records test for a depth above 0. waitCursorBegins is not
// lowered and keeps the total.
void Window::EndWaitCursor() { --Environment::Get().waitCursorDepth; }

ProgressPacer::Clock::time_point Window::Now()
{
    // The clock moves before it is read: with a step of 100 ms, successive calls give 100, 200 and
    // 300 ms. Each window has its own clock.
    clock_ += Environment::Get().progressStep;
    return clock_;
}

bool Window::ShowProgress(const ProgressText& text, uint64_t done, uint64_t total)
{
    Environment& env = Environment::Get();
    if (!progressShown_) {
        progressShown_ = true;
        env.progressWindows.push_back({std::u16string(text.caption), std::u16string(text.text),
                                       std::u16string(text.cancel), env.waitCursorDepth > 0});
    }
    ProgressRecord& shown = env.progressWindows.back();
    ++shown.updates;
    shown.done = done;
    shown.total = total;
    if (env.duringProgress)
        env.duringProgress(*this);
    // The toolkit's moment of the event loop: timers due by now tick too.
    TickUntil(clock_);
    const int before = paints_;
    PumpPaints();
    shown.ownerPaints += paints_ - before;
    if (shown.updates == env.cancelProgressAt)
        shown.cancelled = true;
    return !shown.cancelled;
}

// The record stays for reading; input is accepted again and the next ShowProgress starts a new
// record.
void Window::EndProgress() { progressShown_ = false; }

// ---------------------------------------------------------------------------
Session::Session(Dialog& dialog) : dialog_(dialog)
{
    // The dialog takes over the window, so a plain pointer is kept before the move. The host is
    // attached before Open because handlers that run there may reach the window through the
    // dialog.
    auto w = std::make_unique<Window>(dialog, nullptr);
    window_ = w.get();
    dialog.AttachHost(std::move(w));
    window_->Open();
}

Session::~Session() { dialog_.DetachHost(); }

}  // namespace lumvex::platform::headless

namespace lumvex::platform {

// The Qt backend defines the same functions, so a program can link only one of the two.
std::unique_ptr<DialogHost> CreateDialogHost(Dialog& dialog, Dialog* owner)
{
    return std::make_unique<headless::Window>(dialog, owner);
}

int GetSystemMetrics(Metric metric) { return headless::GetMetric(metric); }

// The id is ignored: each request gets the icon set in the Environment.
IconHandle LoadAppIcon(int) { return headless::Environment::Get().icon; }

int RunApp(App& app, int argc, char** argv)
{
    // A status from the arguments ends the run before InitInstance, and ExitInstance is not
    // called.
    if (const std::optional<int> status = app.ParseArguments(argc, argv))
        return *status;
    app.InitInstance();
    return app.ExitInstance();
}

void WriteConsole(std::string_view utf8, bool error)
{
    (error ? headless::Environment::Get().consoleErr : headless::Environment::Get().consoleOut) += utf8;
}

}  // namespace lumvex::platform
