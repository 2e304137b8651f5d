// The Qt 6 Widgets backend: the viewer's real window on Linux (X11 or
// Wayland, any window manager), and the program's tests under Qt's offscreen
// platform.
//
// Implements:
//   [x] the main window: menu bar from the menu table, the client area showing
//       the painted surface (enlarged without smoothing on a scaled desktop),
//       placed and sized as the dialog asks, the frame the window manager
//       reports taken into the metrics; boxes with controls (the About box)
//   [x] paints with dirty rectangles; a paint on every expose
//   [x] mouse: left, right and middle buttons with Shift and Ctrl, moves while
//       a button is held (Qt keeps the mouse for every held button itself)
//   [x] wheel, with Shift and Ctrl; the pointer's place over the client area
//   [x] keys by their place (X's key codes), so any layout works; Escape and
//       Enter as IDCANCEL and IDOK; the close box
//   [x] files dropped from a file manager (by their names' bytes)
//   [x] open and save dialogs (QFileDialog, or a chooser a test sets), message
//       boxes, the clipboard picture, the wait cursor, the progress window
//   [x] timers (QTimer, coarse: nothing runs between ticks)
//   [ ] no native file dialogs: the toolkit's own keeps no settings on disk
#include "platform/qt/qt_backend.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QWheelEvent>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QTranslator>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "canvas/font_lookup.h"
#include "platform/backend.h"
#include "platform/qt/x11_window.h"

namespace lumvex::platform::qt {

namespace {

FileChooser g_chooser;
FileChooser g_saveChooser;
SettledPaintHook g_firstSettledPaint;
// The frame the window manager draws around the main window, as it last
// reported it; nothing until the window is first shown.
FrameExtents g_frame;

// Qt reads fontconfig's whole configuration the first time it lays out text
// (the menu bar), several milliseconds before the first paint. A second core
// starts on it while the toolkit starts; the main window waits for it before
// its first text, so the toolkit finds it read (about 1.5 ms sooner at start).
std::thread g_fontConfigReader;

void ReadFontConfigurationAhead()
{
    try {
        g_fontConfigReader = std::thread([] { canvas::ReadFontConfiguration(); });
    } catch (const std::system_error&) {
        // No thread to be had: the toolkit reads it itself, as it always could.
    }
}

void AwaitFontConfiguration()
{
    if (g_fontConfigReader.joinable())
        g_fontConfigReader.join();
}

// A frame in device pixels as the window's logical pixels count it.
FrameExtents LogicalFrame(FrameExtents device, double dpr)
{
    auto logical = [dpr](int v) { return static_cast<int>(std::lround(v / dpr)); };
    return {logical(device.left), logical(device.top), logical(device.right), logical(device.bottom)};
}

// Keeps the frame the system reports (no side below 0); whether it changed.
bool NoteFrame(FrameExtents frame)
{
    frame = {std::max(0, frame.left), std::max(0, frame.top), std::max(0, frame.right), std::max(0, frame.bottom)};
    if (frame == g_frame)
        return false;
    g_frame = frame;
    return true;
}

QString ToQ(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

std::u16string FromQ(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size()); }

std::optional<FileChoice> ChooseWithQFileDialog(QWidget* owner, const std::vector<FilterEntry>& filters,
                                                bool open = true, std::u16string_view defaultExt = {})
{
    QFileDialog dlg(owner);
    dlg.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // A typed name of a missing file is accepted; the open then fails with
    // the program's own message.
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!defaultExt.empty())
        dlg.setDefaultSuffix(ToQ(defaultExt));
    // The descriptions already name their patterns: show them as they are.
    dlg.setOption(QFileDialog::HideNameFilterDetails, true);
    QStringList names;
    for (const FilterEntry& f : filters)
        names << ToQ(f.description) + QStringLiteral(" (") + ToQ(f.pattern) + QStringLiteral(")");
    dlg.setNameFilters(names);
    // The entry a filter's name stands for; the dialog names a filter as it
    // shows it, without the pattern in brackets.
    const auto entry = [&names, &filters](const QString& name) -> qsizetype {
        for (qsizetype i = 0; i < names.size(); ++i)
            if (name == names[i] || name == ToQ(filters[size_t(i)].description))
                return i;
        return -1;
    };
    if (!names.isEmpty())
        dlg.selectNameFilter(names.front());
    // Saving, a name typed without an extension takes the chosen type's, as
    // the Windows dialog adds it.
    if (!defaultExt.empty())
        QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg, &filters, &entry](const QString& name) {
            const qsizetype i = entry(name);
            const std::u16string_view pattern = i >= 0 ? std::u16string_view(filters[size_t(i)].pattern) : u"";
            if (pattern.size() > 2 && pattern.substr(0, 2) == u"*." &&
                pattern.find_first_of(u"*?;", 2) == std::u16string_view::npos)
                dlg.setDefaultSuffix(ToQ(pattern.substr(2)));
        });
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    const QFileInfo info(dlg.selectedFiles().front());
    // The path in the file system's own encoding, the name as the user saw it.
    const qsizetype chosen = entry(dlg.selectedNameFilter());
    return FileChoice{std::filesystem::path(QFile::encodeName(info.absoluteFilePath()).toStdString()),
                      FromQ(info.fileName()), chosen > 0 ? size_t(chosen) : 0};
}

QImage ToImage(const Icon& icon)
{
    QImage img(icon.width, icon.height, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height; ++y)
        std::copy_n(icon.argb.data() + size_t(y) * icon.width, icon.width, reinterpret_cast<uint32_t*>(img.scanLine(y)));
    return img;
}

// The main window's menu bar while there is one.
QPointer<QMenuBar> g_mainMenuBar;

// A menu bar's height does not depend on its items' texts (one row of one
// font), so the main window's own bar answers; before there is one a bar is
// made to be asked, which costs a widget and its style's icons.
int MenuBarHeight()
{
    static const int height = [] {
        if (g_mainMenuBar != nullptr)
            return g_mainMenuBar->sizeHint().height();
        QMenuBar bar;
        bar.addAction(QStringLiteral("X"));
        return bar.sizeHint().height();
    }();
    return height;
}

QRect AvailableArea()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s != nullptr ? s->availableGeometry() : QRect(0, 0, 1920, 1080);
}

BaseUnits DialogBaseUnits(const DialogTemplate& t)
{
    QFont font(ToQ(t.fontFace));
    font.setPointSize(t.fontPoints);
    const QFontMetrics fm(font);
    return BaseUnitsFromAlphabet(fm.horizontalAdvance(ToQ(kBaseUnitAlphabet)), fm.height());
}

class QtWindow;

// The client area of the main window: shows the surface the paint drew.
class ClientWidget final : public QWidget {
public:
    ClientWidget(QtWindow& host, QWidget* parent) : QWidget(parent), host_(host)
    {
        setObjectName(kClientName);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    // The second press of a double click is a message of its own, which the
    // window does not handle; Qt would pass it on as a press.
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void wheelEvent(QWheelEvent* e) override;

private:
    QtWindow& host_;
};

// The main window's frame: menu bar over the client, keys and the close box.
class TopWidget final : public QWidget {
public:
    explicit TopWidget(QtWindow& host) : host_(host) {}

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    QtWindow& host_;
};

// Tells the window each time the system shows part of it again (restored,
// uncovered): the toolkit would only put its stored picture back, where the
// window paints itself anew on every such occasion.
class ExposeWatcher final : public QObject {
public:
    ExposeWatcher(QtWindow& host, QObject* parent) : QObject(parent), host_(host) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QtWindow& host_;
};

// A dialog with controls (the About box).
class BoxDialog final : public QDialog {
public:
    BoxDialog(QtWindow& host, QWidget* owner) : QDialog(owner), host_(host) {}

protected:
    void reject() override;  // Escape
    void closeEvent(QCloseEvent* e) override;

private:
    QtWindow& host_;
};

// The progress window of a long load: a line of text, a bar and a cancel
// button. Escape, the button and the close box all cancel; none closes it, the
// load's end does.
class ProgressDialog final : public QDialog {
public:
    ProgressDialog(QWidget* owner, const std::u16string& caption, const std::u16string& text,
                   const std::u16string& cancel)
        : QDialog(owner)
    {
        setObjectName(kProgressName);
        setWindowTitle(ToQ(caption));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
        setWindowModality(Qt::WindowModal);
        auto* label = new QLabel(ToQ(text), this);
        label->setTextFormat(Qt::PlainText);
        bar_ = new QProgressBar(this);
        bar_->setRange(0, 1000);
        bar_->setTextVisible(false);
        bar_->setMinimumWidth(320);
        auto* button = new QPushButton(ToQ(cancel), this);
        button->setObjectName(kProgressCancelName);
        QObject::connect(button, &QPushButton::clicked, [this] { cancelled_ = true; });
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(button);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(bar_);
        layout->addLayout(buttons);
        setFixedSize(sizeHint());
        // A click on the blocked main window lets the window manager make it
        // the active one, and the keys, Escape included, would go nowhere.
        if (owner != nullptr)
            owner->installEventFilter(this);
    }

    void SetPermille(int permille) { bar_->setValue(permille); }
    bool Cancelled() const { return cancelled_; }

protected:
    void reject() override { cancelled_ = true; }  // Escape
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        cancelled_ = true;
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == parent() && e->type() == QEvent::WindowActivate)
            QTimer::singleShot(0, this, [this] {
                raise();
                activateWindow();
            });
        return false;
    }

private:
    QProgressBar* bar_ = nullptr;
    bool cancelled_ = false;
};

class QtWindow final : public DialogHost {
public:
    QtWindow(Dialog& dialog, Dialog* owner) : dialog_(dialog), owner_(owner) {}
    ~QtWindow() override { delete top_.data(); }

    intptr_t RunModal() override;
    void EndModal(intptr_t result) override;
    void Invalidate(bool erase) override;
    void InvalidateRect(PixelRect rect) override;
    void MoveWindow(int x, int y, int width, int height, bool repaint) override;
    canvas::Size ClientSize() const override { return {surface_->Width(), surface_->Height()}; }
    // A window the system shows is not minimised, whatever the toolkit has
    // heard so far: a restored window is shown, and painted, before the news
    // of its new state comes (fluxbox, xfwm4, metacity), and that paint must
    // put it back in place like any other.
    bool IsIconic() const override
    {
        return top_ && top_->isMinimized() && !(top_->windowHandle() && top_->windowHandle()->isExposed());
    }
    void SetIcon(IconHandle icon, bool big) override;
    intptr_t MessageBox(std::u16string_view text, std::u16string_view caption) override;
    bool ChooseFileToOpen(std::u16string_view rawFilter, FileChoice& choice) override;
    bool ChooseFileToSave(std::u16string_view rawFilter, std::u16string_view defaultExt, FileChoice& choice) override;
    bool CopyToClipboard(const canvas::Bitmap& picture, int width, int height) override;
    void BeginWaitCursor() override { QApplication::setOverrideCursor(Qt::WaitCursor); }
    void EndWaitCursor() override { QApplication::restoreOverrideCursor(); }
    // Qt keeps the mouse for the pressed widget until every button is up.
    void CaptureMouse(bool) override {}
    std::optional<canvas::Point> PointerInClient() const override;
    void SetTimer(uint32_t id, uint32_t milliseconds) override;
    void KillTimer(uint32_t id) override;
    bool ShowProgress(const ProgressText& text, uint64_t done, uint64_t total) override;
    void EndProgress() override;

    QWidget* Top() const { return top_; }
    Dialog& GetDialog() { return dialog_; }
    void PaintClient(QWidget& widget, const QRect& dirty);
    // Files dropped on the window, handed over once the drop itself is over.
    void Dropped(std::vector<std::filesystem::path> files);
    void Exposed();
    // The window was moved, resized or shown: the frame may be known now.
    void CheckFrame();
    // The X server reported the window moved, resized or its frame changed.
    void X11Changed();
    void Command(uint32_t id)
    {
        if (!ended_)
            dialog_.HandleCommand(id);
    }
    void Mouse(const MouseEvent& event)
    {
        if (!ended_)
            dialog_.HandleMouse(event);
    }
    void Wheel(const WheelEvent& event)
    {
        if (!ended_)
            dialog_.HandleWheel(event);
    }
    bool KeyDown(const KeyEvent& event) { return !ended_ && dialog_.HandleKey(event); }

private:
    intptr_t RunMain();
    void LayOutBeforeShow();
    intptr_t RunBox();
    void ApplyGeometry(int x, int y, int width, int height);
    // On X11: the client area, in device pixels, that puts the frame's
    // top-left at (x, y) of the available area with the client `inner` large.
    QRect X11Target(int x, int y, QSize inner) const;
    bool X11Matches(QRect real, QRect want) const;
    void VerifyX11Placement();
    void ResizeSurface(int width, int height);

    Dialog& dialog_;
    Dialog* owner_;
    QPointer<QWidget> top_;
    QMenuBar* menuBar_ = nullptr;
    ClientWidget* client_ = nullptr;
    BoxDialog* box_ = nullptr;
    QEventLoop loop_;
    std::unique_ptr<canvas::Bitmap> surface_ = std::make_unique<canvas::Bitmap>(1, 1);
    bool erase_ = false;
    bool painting_ = false;
    bool ended_ = false;
    bool shown_ = false;  // the first paint has been made
    intptr_t result_ = kModalFailed;
    struct Geometry {
        int x, y, width, height;
    };
    std::optional<Geometry> pendingMove_;
    // A long load's progress window, while it is shown.
    ProgressDialog* progress_ = nullptr;
    // The dialog's timers, children of its window.
    std::map<uint32_t, QPointer<QTimer>> timers_;
    // The last placement asked for, where the window stood when it was asked,
    // and how often in a row it has been asked from there.
    struct Placement {
        QPoint pos;
        QSize size;
        friend bool operator==(const Placement&, const Placement&) = default;
    };
    std::optional<Placement> asked_;
    Placement askedFrom_;
    int repeats_ = 0;
    // On X11 the window is placed by what the X server says, not by what the
    // toolkit believes (see x11_window.h): the client area last asked for
    // (device pixels), whether the X server has shown it there since, and how
    // often it has been asked again because the window manager applied
    // something else.
    std::optional<Geometry> x11Asked_;
    std::optional<QRect> x11Want_;
    bool x11Confirmed_ = false;
    bool x11Settled_ = false;
    int x11Reasks_ = 0;
    std::unique_ptr<QObject> x11Watch_;
    QTimer* x11Verify_ = nullptr;
};

QWidget* OwnerWidget(Dialog* owner)
{
    if (owner == nullptr || owner->Host() == nullptr)
        return nullptr;
    return static_cast<QtWindow*>(owner->Host())->Top();
}

void ClientWidget::paintEvent(QPaintEvent* e) { host_.PaintClient(*this, e->rect()); }

// The mk:: flags of a toolkit event: its buttons held and its keys.
uint32_t Flags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    uint32_t flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= mk::kLButton;
    if (buttons & Qt::RightButton)
        flags |= mk::kRButton;
    if (buttons & Qt::MiddleButton)
        flags |= mk::kMButton;
    if (modifiers & Qt::ShiftModifier)
        flags |= mk::kShift;
    if (modifiers & Qt::ControlModifier)
        flags |= mk::kControl;
    return flags;
}

MouseButton ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    default: return MouseButton::None;
    }
}

void DeliverMouse(QtWindow& host, MouseEvent::Kind kind, const QMouseEvent& e)
{
    const MouseButton button = kind == MouseEvent::Kind::Move ? MouseButton::None : ButtonOf(e.button());
    if (kind != MouseEvent::Kind::Move && button == MouseButton::None)
        return;  // a button the window has no use for
    const QPoint p = e.position().toPoint();
    host.Mouse({kind, button, {p.x(), p.y()}, Flags(e.buttons(), e.modifiers())});
}

void ClientWidget::mousePressEvent(QMouseEvent* e) { DeliverMouse(host_, MouseEvent::Kind::Press, *e); }

// Without mouse tracking moves arrive only while a button is held, and while
// one is, wherever the pointer goes: Qt keeps the mouse for the pressed widget.
void ClientWidget::mouseMoveEvent(QMouseEvent* e) { DeliverMouse(host_, MouseEvent::Kind::Move, *e); }

void ClientWidget::mouseReleaseEvent(QMouseEvent* e) { DeliverMouse(host_, MouseEvent::Kind::Release, *e); }

void ClientWidget::wheelEvent(QWheelEvent* e)
{
    const QPoint p = e->position().toPoint();
    // angleDelta is in eighths of a degree, 120 a notch: Windows' own unit.
    const int delta = e->angleDelta().y();
    if (delta != 0)
        host_.Wheel({{p.x(), p.y()}, delta, Flags(e->buttons(), e->modifiers())});
    e->accept();
}

bool TopWidget::event(QEvent* e)
{
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show)
        host_.CheckFrame();
    // Restored: shown again, it paints (and so goes back in place), also
    // where the system shows it before it says so.
    if (e->type() == QEvent::WindowStateChange && !isMinimized())
        host_.Exposed();
    return handled;
}

bool ExposeWatcher::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
        host_.Exposed();
    return false;
}

// The window's key for a key event. Letters by their place on the keyboard:
// on X (and Wayland) a key event carries the key's code, Linux's key code + 8,
// which names the key whatever letter the layout puts on it. A platform that
// gives no key code (the offscreen one of the tests) is taken at its word.
std::optional<Key> KeyOf(const QKeyEvent& e)
{
    const uint32_t code = e.nativeScanCode();
    if (code > 8) {
        if (const std::optional<Key> letter = LetterKeyAt(code - 8))
            return letter;
    } else {
        switch (e.key()) {
        case Qt::Key_A: return Key::A;
        case Qt::Key_B: return Key::B;
        case Qt::Key_C: return Key::C;
        case Qt::Key_S: return Key::S;
        default: break;
        }
    }
    switch (e.key()) {
    case Qt::Key_Delete: return Key::Delete;
    case Qt::Key_Home: return Key::Home;
    case Qt::Key_Left: return Key::Left;
    case Qt::Key_Right: return Key::Right;
    case Qt::Key_Up: return Key::Up;
    case Qt::Key_Down: return Key::Down;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return Key::Plus;  // + is Shift and = on most keyboards
    case Qt::Key_Minus: return Key::Minus;
    default: return std::nullopt;
    }
}

void TopWidget::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        host_.Command(static_cast<uint32_t>(kIdCancel));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        host_.Command(static_cast<uint32_t>(kIdOk));
        return;
    default:
        break;
    }
    const std::optional<Key> key = KeyOf(*e);
    // With Alt the keys are the menu's.
    if (key && !(e->modifiers() & Qt::AltModifier) && host_.KeyDown({*key, Flags({}, e->modifiers())}))
        return;
    QWidget::keyPressEvent(e);
}

// Local files only, each by the bytes its URL names: a file manager sends
// the name's bytes percent-encoded, and a name that is not UTF-8 would not
// survive being made text (toLocalFile) on its way to the file system.
std::vector<std::filesystem::path> LocalFiles(const QMimeData* data)
{
    std::vector<std::filesystem::path> files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost")))
            files.emplace_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
    }
    return files;
}

void TopWidget::dragEnterEvent(QDragEnterEvent* e)
{
    if (!LocalFiles(e->mimeData()).empty())
        e->acceptProposedAction();
}

void TopWidget::dropEvent(QDropEvent* e)
{
    std::vector<std::filesystem::path> files = LocalFiles(e->mimeData());
    if (files.empty())
        return;
    e->acceptProposedAction();
    host_.Dropped(std::move(files));
}

void TopWidget::closeEvent(QCloseEvent* e)
{
    // The close box asks the dialog; it decides whether the window goes.
    e->ignore();
    host_.Command(static_cast<uint32_t>(kIdCancel));
}

void BoxDialog::reject() { host_.Command(static_cast<uint32_t>(kIdCancel)); }

void BoxDialog::closeEvent(QCloseEvent* e)
{
    e->ignore();
    host_.Command(static_cast<uint32_t>(kIdCancel));
}

intptr_t QtWindow::RunModal() { return dialog_.Template().menu != nullptr ? RunMain() : RunBox(); }

intptr_t QtWindow::RunMain()
{
    const DialogTemplate& t = dialog_.Template();
    auto* top = new TopWidget(*this);
    top_ = top;
    top->setObjectName(kMainWindowName);
    top->setWindowTitle(ToQ(t.caption));
    // Movable, minimisable, closable; not resizable and no maximise box.
    top->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint);
    top->setFocusPolicy(Qt::StrongFocus);
    // Files dropped on the window open.
    top->setAcceptDrops(true);

    AwaitFontConfiguration();
    menuBar_ = new QMenuBar(top);
    menuBar_->setObjectName(kMenuBarName);
    menuBar_->setNativeMenuBar(false);
    auto addCommand = [this](auto* where, const MenuItem& item) {
        QAction* a = where->addAction(ToQ(item.text));
        a->setObjectName(QStringLiteral("command-%1").arg(item.commandId));
        const uint32_t id = item.commandId;
        QObject::connect(a, &QAction::triggered, [this, id] { Command(id); });
    };
    for (const MenuItem& item : t.menu->Items()) {
        if (item.IsPopup()) {
            QMenu* sub = menuBar_->addMenu(ToQ(item.text));
            for (const MenuItem& child : item.Submenu())
                addCommand(sub, child);
        } else {
            addCommand(menuBar_, item);  // a command on the bar itself
        }
    }
    client_ = new ClientWidget(*this, top);
    g_mainMenuBar = menuBar_;

    dialog_.HandleInitDialog();
    erase_ = true;
    if (ended_)
        return result_;
    top->winId();  // the native window, to watch
    top->windowHandle()->installEventFilter(new ExposeWatcher(*this, top));
    if (x11::Available()) {
        x11Watch_ = x11::Watch(*top->windowHandle(), [this] { X11Changed(); });
        x11Verify_ = new QTimer(top);
        x11Verify_->setSingleShot(true);
        x11Verify_->setInterval(30);
        QObject::connect(x11Verify_, &QTimer::timeout, top, [this] { VerifyX11Placement(); });
    }
    // The frame, where it can be known before the window is shown, is taken
    // now: the window is laid out for it and mapped where it belongs, frame
    // included. A window manager tells it when asked (on X11); a platform
    // with none knows it at once. Otherwise it is known once mapped.
    std::optional<FrameExtents> early;
    if (x11::Available()) {
        if (std::optional<FrameExtents> device = x11::AskFrameBeforeMapping(*top->windowHandle(), 200))
            early = LogicalFrame(*device, top->devicePixelRatioF());
    } else {
        const QMargins frame = top->windowHandle()->frameMargins();
        early = FrameExtents{frame.left(), frame.top(), frame.right(), frame.bottom()};
    }
    if (early && NoteFrame(*early))
        dialog_.HandleSettingChange();
    LayOutBeforeShow();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // A panel added or removed leaves the plot a different height.
        QObject::connect(screen, &QScreen::availableGeometryChanged, top, [this] {
            if (!ended_)
                dialog_.HandleSettingChange();
        });
    }
    top->show();
    top->activateWindow();
    top->setFocus();
    loop_.exec();
    top->hide();
    return result_;
}

// The dialog places and sizes its window on every paint. One paint made
// before the window is shown lets it appear at that place and size at once:
// its first paint on the screen is then the finished one, not one at the
// template's size followed by a resize and a second paint. A window its paint
// does not move keeps the template's size at the dialog font.
void QtWindow::LayOutBeforeShow()
{
    painting_ = true;
    dialog_.HandlePaint(*surface_, std::exchange(erase_, false));
    painting_ = false;
    erase_ = true;  // shown, it paints afresh
    if (pendingMove_) {
        const Geometry g = *pendingMove_;
        pendingMove_.reset();
        ApplyGeometry(g.x, g.y, g.width, g.height);
        return;
    }
    const DialogTemplate& t = dialog_.Template();
    const PixelRect r = DialogUnitsToPixels(t.x, t.y, t.cx, t.cy, DialogBaseUnits(t));
    ApplyGeometry(r.x, r.y, r.cx, r.cy + MenuBarHeight());
}

intptr_t QtWindow::RunBox()
{
    const DialogTemplate& t = dialog_.Template();
    auto* box = new BoxDialog(*this, OwnerWidget(owner_));
    box_ = box;
    top_ = box;
    box->setWindowTitle(ToQ(t.caption));
    box->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont font(ToQ(t.fontFace));
    font.setPointSize(t.fontPoints);
    box->setFont(font);
    const BaseUnits units = DialogBaseUnits(t);
    const PixelRect size = DialogUnitsToPixels(0, 0, t.cx, t.cy, units);
    box->setFixedSize(size.cx, size.cy);
    for (const ControlTemplate& c : t.Controls()) {
        const PixelRect r = DialogUnitsToPixels(c.x, c.y, c.cx, c.cy, units);
        switch (c.kind) {
        case ControlKind::IconPicture: {
            auto* label = new QLabel(box);
            // An icon control takes the icon's own size.
            if (IconHandle icon = LoadAppIcon(c.iconId)) {
                label->setPixmap(QPixmap::fromImage(ToImage(*icon)));
                label->setGeometry(r.x, r.y, icon->width, icon->height);
            } else {
                label->setGeometry(r.x, r.y, r.cx, r.cy);
            }
            break;
        }
        case ControlKind::StaticText: {
            auto* label = new QLabel(ToQ(c.text), box);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment((c.style & style::kStaticCenter) ? Qt::AlignHCenter | Qt::AlignTop
                                                                  : Qt::AlignLeft | Qt::AlignTop);
            label->setGeometry(r.x, r.y, r.cx, r.cy);
            break;
        }
        case ControlKind::PushButton: {
            auto* button = new QPushButton(ToQ(c.text), box);
            button->setGeometry(r.x, r.y, r.cx, r.cy);
            const bool isDefault = (c.style & style::kDefPushButton) != 0;
            button->setDefault(isDefault);
            button->setAutoDefault(isDefault);
            const uint32_t id = static_cast<uint32_t>(c.id);
            QObject::connect(button, &QPushButton::clicked, [this, id] { Command(id); });
            break;
        }
        }
    }
    dialog_.HandleInitDialog();
    if (ended_)
        return result_;
    // Centred over the owner: the template asks for 0, 0 without a placement flag.
    box->exec();
    return result_;
}

void QtWindow::EndModal(intptr_t result)
{
    if (ended_)
        return;
    ended_ = true;
    result_ = result;
    if (box_ != nullptr)
        box_->done(0);
    else
        loop_.exit(0);
}

void QtWindow::Invalidate(bool erase)
{
    erase_ = erase_ || erase;
    if (client_ != nullptr)
        client_->update();
}

// The outer rectangle includes the frame the window manager draws around our
// widgets; the metrics tell how much of it that is. The position is taken
// within the primary screen's available area and places the frame, as
// QWidget::move does for a window.
namespace {
QSize InnerSize(int width, int height)
{
    const FrameMetrics m = FrameMetricsFromExtents(g_frame);
    return {std::max(0, width - 2 * m.frameWidth), std::max(0, height - 2 * m.frameHeight - m.captionHeight)};
}
}  // namespace

void QtWindow::InvalidateRect(PixelRect rect)
{
    if (client_ != nullptr)
        client_->update(rect.x, rect.y, rect.cx, rect.cy);
}

void QtWindow::Dropped(std::vector<std::filesystem::path> files)
{
    // The program that dragged them waits until the drop returns: the loads,
    // with their message boxes, come after it.
    QTimer::singleShot(0, top_, [this, files = std::move(files)] {
        if (!ended_)
            dialog_.HandleFiles(FilesFrom::Dropped, files);
    });
}

void QtWindow::MoveWindow(int x, int y, int width, int height, bool)
{
    if (!top_)
        return;
    if (x11Verify_ != nullptr) {
        // Where the X server has the window, not where the toolkit believes
        // it to be: a request the window manager changed, applied late or
        // lost is asked for again, and a window the user moved is moved back
        // even where the toolkit heard nothing of the move.
        const Geometry g{x, y, width, height};
        const QRect want = X11Target(x, y, InnerSize(width, height));
        if (x11Asked_ && x11Asked_->x == x && x11Asked_->y == y && x11Asked_->width == width &&
            x11Asked_->height == height && x11Want_ == want && x11Confirmed_)
            return;  // already there, as the X server last said: the usual case, every paint asks
        const std::optional<QRect> real = x11::ClientOnScreen(*top_->windowHandle());
        if (real && X11Matches(*real, want) && top_->size() == InnerSize(width, height)) {
            x11Asked_ = g;
            x11Want_ = want;
            x11Confirmed_ = x11Settled_ = true;
            asked_.reset();  // there: a later move away is a new story
            return;
        }
        // The same request from the same place again and again means the
        // window manager will not have it there (a panel it keeps windows
        // off, size steps at a fractional scale): asked a few times at most.
        const Placement now{real ? real->topLeft() : top_->pos(), real ? real->size() : top_->size()};
        const Placement wantP{want.topLeft(), want.size()};
        if (asked_ == wantP && askedFrom_ == now) {
            if (++repeats_ > 2)
                return;
        } else {
            repeats_ = 0;
        }
        asked_ = wantP;
        askedFrom_ = now;
        if (!(x11Asked_ && x11Want_ == want))
            x11Reasks_ = 0;
        x11Asked_ = g;
        x11Want_ = want;
        x11Confirmed_ = x11Settled_ = false;
        if (painting_) {
            pendingMove_ = g;
            return;
        }
        ApplyGeometry(x, y, width, height);
        return;
    }
    const QRect area = AvailableArea();
    const Placement want{QPoint(area.x() + x, area.y() + y), InnerSize(width, height)};
    const Placement now{top_->pos(), top_->size()};
    if (now == want) {
        asked_.reset();  // there: a later move away is a new story
        return;  // already there: the usual case, every paint asks
    }
    // The system may settle near the placement asked for, not on it: at a
    // fractional scale sizes are rounded to whole screen pixels and by the
    // window manager to its size steps, and a window manager may keep windows
    // off its panels. Asking again and again would only bring paint after
    // paint, so a placement is asked for a few times at most from where the
    // window stands; once the window is moved, it is asked for again.
    if (asked_ == want && askedFrom_ == now) {
        if (++repeats_ > 2)
            return;
    } else {
        repeats_ = 0;
    }
    asked_ = want;
    askedFrom_ = now;
    if (painting_) {
        pendingMove_ = Geometry{x, y, width, height};
        return;
    }
    ApplyGeometry(x, y, width, height);
}

void QtWindow::ApplyGeometry(int x, int y, int width, int height)
{
    if (!top_)
        return;
    const QRect area = AvailableArea();
    const int menu = MenuBarHeight();
    const QSize inner = InnerSize(width, height);
    const int clientHeight = std::max(0, inner.height() - menu);
    if (x11Verify_ != nullptr) {
        // The client area is placed, by the frame the window manager
        // reported: the toolkit's own move would count the frame it knows,
        // none before the window is mapped. The toolkit's request gives the
        // window its size hints and lets the window manager take the place
        // as asked; the direct one goes out even where the toolkit believes
        // the window is there already.
        const QRect want = X11Target(x, y, inner);
        const double dpr = top_->devicePixelRatioF();
        const QScreen* s = QGuiApplication::primaryScreen();
        const QPoint origin = s != nullptr ? s->geometry().topLeft() : QPoint();
        const QPoint logical = origin + QPoint(static_cast<int>(std::lround((want.x() - origin.x()) / dpr)),
                                               static_cast<int>(std::lround((want.y() - origin.y()) / dpr)));
        top_->setFixedSize(inner);
        top_->setGeometry(QRect(logical, inner));
        x11::RequestClient(*top_->windowHandle(), want);
        x11Verify_->start();
    } else {
        if (top_->pos() != QPoint(area.x() + x, area.y() + y))
            top_->move(area.x() + x, area.y() + y);
        if (top_->size() != inner)
            top_->setFixedSize(inner);
    }
    menuBar_->setGeometry(0, 0, inner.width(), menu);
    client_->setGeometry(0, menu, inner.width(), clientHeight);
    if (inner.width() != surface_->Width() || clientHeight != surface_->Height()) {
        ResizeSurface(inner.width(), clientHeight);
        Invalidate(true);
    }
}

void QtWindow::CheckFrame()
{
    if (!top_ || ended_ || !top_->isVisible() || top_->isMinimized())
        return;
    if (x11Verify_ != nullptr) {
        // As the window manager publishes it: the toolkit may still hold the
        // frame it knew before.
        const std::optional<FrameExtents> device = x11::FrameOf(*top_->windowHandle());
        if (!device || !NoteFrame(LogicalFrame(*device, top_->devicePixelRatioF())))
            return;
    } else {
        const QRect outer = top_->frameGeometry();
        const QRect inner = top_->geometry();
        if (!NoteFrame({inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom()}))
            return;
    }
    // Told once the event that brought the news is over.
    QTimer::singleShot(0, top_, [this] {
        if (!ended_)
            dialog_.HandleSettingChange();
    });
}

void QtWindow::Exposed()
{
    x11Confirmed_ = false;  // shown again: where, the X server says
    if (client_ != nullptr)
        client_->update();
}

void QtWindow::X11Changed()
{
    if (!top_ || ended_)
        return;
    x11Confirmed_ = false;
    CheckFrame();
    // A reply to a request of ours is looked at once things are quiet.
    if (x11Verify_ != nullptr && x11Want_)
        x11Verify_->start();
}

QRect QtWindow::X11Target(int x, int y, QSize inner) const
{
    const double dpr = top_->devicePixelRatioF();
    const QScreen* s = QGuiApplication::primaryScreen();
    const QPoint origin = s != nullptr ? s->geometry().topLeft() : QPoint();
    const QRect area = AvailableArea();
    auto toDevice = [&](int v, int o) { return o + static_cast<int>(std::lround((v - o) * dpr)); };
    const FrameExtents frame = x11::FrameOf(*top_->windowHandle()).value_or(FrameExtents{});
    return {toDevice(area.x() + x, origin.x()) + frame.left, toDevice(area.y() + y, origin.y()) + frame.top,
            static_cast<int>(std::lround(inner.width() * dpr)), static_cast<int>(std::lround(inner.height() * dpr))};
}

// At a fractional scale the toolkit rounds sizes its own way: a screen pixel
// either way is the same size.
bool QtWindow::X11Matches(QRect real, QRect want) const
{
    const double dpr = top_->devicePixelRatioF();
    const int slack = std::abs(dpr - std::lround(dpr)) < 1e-9 ? 0 : 1;
    return real.topLeft() == want.topLeft() && std::abs(real.width() - want.width()) <= slack &&
           std::abs(real.height() - want.height()) <= slack;
}

// The window manager has answered a request, or changed the window itself.
// A place or size other than the one asked for, before it was ever there, is
// the window manager's doing (a request applied late over a newer one, or
// lost, or one it read another way): asked again, a few times at most. Once
// there, a move is the user's, and stays until the next paint. A size other
// than the one asked is never the user's: the window cannot be resized.
void QtWindow::VerifyX11Placement()
{
    if (!top_ || ended_ || !x11Want_ || !x11Asked_ || !top_->isVisible() || painting_)
        return;
    const std::optional<QRect> real = x11::ClientOnScreen(*top_->windowHandle());
    if (!real)
        return;
    const QRect want = X11Target(x11Asked_->x, x11Asked_->y, InnerSize(x11Asked_->width, x11Asked_->height));
    if (X11Matches(*real, want)) {
        x11Want_ = want;
        x11Confirmed_ = x11Settled_ = true;
        asked_.reset();
        return;
    }
    const bool sizeWrong = !X11Matches(QRect(want.topLeft(), real->size()), want);
    if ((x11Settled_ && !sizeWrong) || x11Reasks_ >= 3)
        return;
    ++x11Reasks_;
    ApplyGeometry(x11Asked_->x, x11Asked_->y, x11Asked_->width, x11Asked_->height);
}

void QtWindow::ResizeSurface(int width, int height)
{
    auto next = std::make_unique<canvas::Bitmap>(std::max(width, 1), std::max(height, 1));
    canvas::Painter dc(*next);
    dc.FillRect(0, 0, next->Width(), next->Height(), kDialogBackground);
    dc.BitBlt(0, 0, std::min(width, surface_->Width()), std::min(height, surface_->Height()), *surface_, 0, 0);
    surface_ = std::move(next);
}

void QtWindow::PaintClient(QWidget& widget, const QRect& dirty)
{
    // Every paint goes to the dialog, asked for or not, as on Windows: it
    // re-asserts the window's place and size each time.
    if (!ended_) {
        const bool erase = erase_;
        erase_ = false;
        painting_ = true;
        dialog_.HandlePaint(*surface_, erase, {dirty.x(), dirty.y(), dirty.width(), dirty.height()});
        painting_ = false;
    }
    {
        const QImage image(reinterpret_cast<const uchar*>(surface_->Bits()), surface_->Width(), surface_->Height(),
                           surface_->Stride() * 4, QImage::Format_RGB32);
        QPainter p(&widget);
        // On a scaled desktop each surface pixel becomes a block of screen
        // pixels, exact at whole factors: no smoothing, no new colours.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setClipRect(dirty);
        p.fillRect(dirty, QColor::fromRgb(kDialogBackground));
        p.drawImage(dirty, image, dirty);
    }
    if (!shown_ && !ended_) {
        // The command line's files load once the window is on the screen.
        shown_ = true;
        QTimer::singleShot(0, top_, [this] {
            if (!ended_)
                dialog_.HandleShown();
        });
    }
    // The surface must not change under the paint: a move made while painting
    // is applied once the paint is over.
    if (pendingMove_) {
        const Geometry g = *pendingMove_;
        pendingMove_.reset();
        QTimer::singleShot(0, top_, [this, g] { ApplyGeometry(g.x, g.y, g.width, g.height); });
    } else if (g_firstSettledPaint) {
        std::exchange(g_firstSettledPaint, nullptr)(top_);
    }
}

void QtWindow::SetIcon(IconHandle icon, bool)
{
    if (top_ && icon)
        top_->setWindowIcon(QIcon(QPixmap::fromImage(ToImage(*icon))));
}

intptr_t QtWindow::MessageBox(std::u16string_view text, std::u16string_view caption)
{
    QMessageBox box(QMessageBox::NoIcon, ToQ(caption), ToQ(text), QMessageBox::Ok, top_);
    // Some styles put an icon on the OK button as well.
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setIcon(QIcon());
    box.exec();
    return kIdOk;
}

// The load runs on this thread: each due report is a moment of the event
// loop, in which paints and the progress window's input are handled. The
// window being modal, nothing reaches the main window's commands meanwhile.
bool QtWindow::ShowProgress(const ProgressText& text, uint64_t done, uint64_t total)
{
    if (progress_ == nullptr) {
        progress_ = new ProgressDialog(top_, std::u16string(text.caption), std::u16string(text.text),
                                       std::u16string(text.cancel));
        progress_->show();
        // Busy, but the cancel button can be aimed at.
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    progress_->SetPermille(Permille(done, total));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !progress_->Cancelled();
}

void QtWindow::SetTimer(uint32_t id, uint32_t milliseconds)
{
    if (!top_)
        return;
    QPointer<QTimer>& timer = timers_[id];
    if (timer == nullptr) {
        timer = new QTimer(top_);
        QObject::connect(timer, &QTimer::timeout, top_, [this, id] {
            if (!ended_)
                dialog_.HandleTimer(id);
        });
    }
    timer->start(static_cast<int>(std::min<uint32_t>(milliseconds, INT32_MAX)));
}

void QtWindow::KillTimer(uint32_t id)
{
    const auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    delete it->second.data();
    timers_.erase(it);
}

std::optional<canvas::Point> QtWindow::PointerInClient() const
{
    if (client_ == nullptr || !client_->isVisible())
        return std::nullopt;
    const QPoint p = client_->mapFromGlobal(QCursor::pos());
    if (!client_->rect().contains(p))
        return std::nullopt;
    return canvas::Point{p.x(), p.y()};
}

void QtWindow::EndProgress()
{
    if (progress_ != nullptr) {
        delete progress_;
        progress_ = nullptr;
        QApplication::restoreOverrideCursor();
    }
}

bool QtWindow::ChooseFileToSave(std::u16string_view rawFilter, std::u16string_view defaultExt, FileChoice& choice)
{
    const std::vector<FilterEntry> filters = ParseFilterList(rawFilter);
    std::optional<FileChoice> chosen =
        g_saveChooser ? g_saveChooser(top_, filters) : ChooseWithQFileDialog(top_, filters, false, defaultExt);
    if (!chosen)
        return false;
    choice = std::move(*chosen);
    return true;
}

bool QtWindow::CopyToClipboard(const canvas::Bitmap& picture, int width, int height)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    width = std::min(width, picture.Width());
    height = std::min(height, picture.Height());
    // A copy: the clipboard keeps the picture after the canvas changes.
    const QImage image = QImage(reinterpret_cast<const uchar*>(picture.Bits()), width, height,
                                picture.Stride() * 4, QImage::Format_RGB32)
                             .copy();
    clipboard->setImage(image);
    return true;
}

bool QtWindow::ChooseFileToOpen(std::u16string_view rawFilter, FileChoice& choice)
{
    const std::vector<FilterEntry> filters = ParseFilterList(rawFilter);
    std::optional<FileChoice> chosen = g_chooser ? g_chooser(top_, filters) : ChooseWithQFileDialog(top_, filters);
    if (!chosen)
        return false;
    choice = std::move(*chosen);
    return true;
}

}  // namespace

void SetFileChooser(FileChooser chooser) { g_chooser = std::move(chooser); }

void SetSaveFileChooser(FileChooser chooser) { g_saveChooser = std::move(chooser); }

void SetFirstSettledPaintHook(SettledPaintHook hook) { g_firstSettledPaint = std::move(hook); }

void PrepareEnvironment()
{
    // The desktop's scale applies, fractional ones too: the window is laid
    // out in logical pixels as at 100 %, menus and dialogs are drawn at the
    // scale, and the painted surface is shown enlarged (PaintClient).
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // Nothing is kept between runs. The file dialog saves its history and
    // last folder under the user's "QtProject" settings each time it closes,
    // always in the native format (a default format set for the process does
    // not reach it). That format's user scope points where no file can be
    // made, so its saves fail quietly and nothing is read back. The last
    // folder is still remembered within the run.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

namespace {

// What the toolkit says while it starts, held back until it is known whether
// it reached a display: without one it would abort with its plugin message.
struct StartupLog {
    QtMessageHandler previous = nullptr;
    struct Held {
        QtMsgType type;
        QByteArray category;
        QString text;
    };
    std::vector<Held> held;
    bool noDisplay = false;
    std::string_view noDisplayText;  // the application's words, if it has any
};
StartupLog* g_startup = nullptr;

void HoldStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    StartupLog& log = *g_startup;
    if (text.contains(QLatin1String("could not connect to display")))
        log.noDisplay = true;
    if (type != QtFatalMsg) {
        log.held.push_back({type, QByteArray(context.category), text});
        return;
    }
    if (log.noDisplay && !log.noDisplayText.empty()) {
        std::fwrite(log.noDisplayText.data(), 1, log.noDisplayText.size(), stderr);
    } else {
        for (const StartupLog::Held& h : log.held)
            std::fprintf(stderr, "%s: %s\n", h.category.constData(), qUtf8Printable(h.text));
        std::fprintf(stderr, "lumvex: the window system could not be started:\n%s\n", qUtf8Printable(text));
    }
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

}  // namespace lumvex::platform::qt

namespace lumvex::platform {

std::unique_ptr<DialogHost> CreateDialogHost(Dialog& dialog, Dialog* owner)
{
    if (QApplication::instance() == nullptr)
        return nullptr;
    return std::make_unique<qt::QtWindow>(dialog, owner);
}

// Metrics on Linux: frame and caption are the frame the window manager last
// reported for the main window (0 before it is shown, and without a window
// manager); the menu height is our menu bar's own height; the screen is the
// primary screen's available area (without panels), and a full-screen
// window's client area leaves out one caption of it, as on Windows.
int GetSystemMetrics(Metric metric)
{
    const FrameMetrics frame = FrameMetricsFromExtents(qt::g_frame);
    switch (metric) {
    case Metric::DialogFrameWidth:
        return frame.frameWidth;
    case Metric::DialogFrameHeight:
        return frame.frameHeight;
    case Metric::CaptionHeight:
        return frame.captionHeight;
    case Metric::MenuHeight:
        return qt::MenuBarHeight();
    case Metric::ScreenWidth:
        return qt::AvailableArea().width();
    case Metric::FullScreenHeight:
        return qt::AvailableArea().height() - frame.captionHeight;
    case Metric::IconWidth:
    case Metric::IconHeight:
        return 32;
    }
    return 0;
}

void WriteConsole(std::string_view utf8, bool error)
{
    std::FILE* out = error ? stderr : stdout;
    std::fwrite(utf8.data(), 1, utf8.size(), out);
    std::fflush(out);
}

IconHandle LoadAppIcon(int iconId)
{
    // The program embeds its icon as a Qt resource named by the icon's id,
    // already at LoadIcon's size (SM_CXICON x SM_CYICON): scaled while
    // building, laid out as tools/iconmaker/window_icon.cpp writes it. No
    // image is decoded or scaled here, which cost milliseconds of every start.
    QFile file(QStringLiteral(":/lumvex/icon-%1.argb").arg(iconId));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    auto field = [&bytes](qsizetype i) {
        uint32_t v = 0;
        for (int b = 3; b >= 0; --b)
            v = (v << 8) | static_cast<unsigned char>(bytes[4 * i + b]);
        return v;
    };
    if (bytes.size() < 8)
        return nullptr;
    const uint32_t width = field(0), height = field(1);
    if (width == 0 || height == 0 || width > 256 || height > 256 || bytes.size() != 4 * (2 + qsizetype(width) * height))
        return nullptr;
    auto icon = std::make_shared<Icon>();
    icon->width = static_cast<int>(width);
    icon->height = static_cast<int>(height);
    icon->argb.resize(size_t(width) * height);
    for (size_t i = 0; i < icon->argb.size(); ++i)
        icon->argb[i] = field(qsizetype(2 + i));
    return icon;
}

int RunApp(App& app, int argc, char** argv)
{
    // The command line is the program's alone, read before the toolkit
    // starts: --help works without a display, and a file named like one of
    // the toolkit's options (-style) is still a file.
    if (const std::optional<int> status = app.ParseArguments(argc, argv))
        return *status;
    int toolkitArgc = argc > 0 ? 1 : 0;

    qt::ReadFontConfigurationAhead();
    qt::PrepareEnvironment();
    qt::StartupLog startup;
    startup.noDisplayText = app.NoDisplayText();
    qt::g_startup = &startup;
    startup.previous = qInstallMessageHandler(&qt::HoldStartupMessage);
    QApplication qapp(toolkitArgc, argv);
    // Started: whatever it said goes out as it would have.
    qInstallMessageHandler(startup.previous);
    qt::g_startup = nullptr;
    for (const qt::StartupLog::Held& h : startup.held) {
        const QMessageLogContext context(nullptr, 0, nullptr, h.category.constData());
        if (startup.previous != nullptr)
            startup.previous(h.type, context, h.text);
    }

    // Every text of the program is Russian; so are the toolkit's own (the
    // file dialog's labels and buttons) when their translation is installed.
    QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);
    app.InitInstance();
    qt::AwaitFontConfiguration();  // when no main window waited for it
    return app.ExitInstance();
}

}  // namespace lumvex::platform
