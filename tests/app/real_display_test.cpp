// The Qt viewer on a real X server under a real window manager (openbox), as
// tests/app/real_display.sh starts them: what only a real desktop shows. The
// window manager's frame, its paints when a window is restored or uncovered,
// real double clicks, the file dialog's writes, and desktop scaling. The
// viewer runs in this process (its start-up routine, its window, the Qt
// backend); the user's input comes through the X server from xdotool, and what
// is on the screen is read back from the X server (xwininfo, xprop, import).
//
// Environment, set by the script: LUMVEX_REAL_OUT, a folder for screenshots
// and scratch files; HOME and XDG_CONFIG_HOME, fresh and empty.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/lumvex_app.h"
#include "app/lumvex_dlg.h"
#include "canvas/bitmap.h"
#include "canvas/vector.h"
#include "platform/qt/qt_backend.h"
#include "res/resource.h"
#include "tests/common/recordings.h"

namespace fs = std::filesystem;

namespace lumvex::testing {
namespace {

fs::path g_out;

// Lets the event loop run until `done` holds or the time is up; the machine
// may be loaded, so every wait is a poll with a generous limit.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 15000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

void Pump(int ms) { WaitFor([] { return false; }, ms); }

// Standard output of a shell command.
std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

void XDo(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
    friend bool operator==(Rect, Rect) = default;
};

std::ostream& operator<<(std::ostream& os, Rect r)
{
    return os << r.x << "," << r.y << " " << r.w << "x" << r.h;
}

int Field(const std::string& text, const std::string& name)
{
    std::smatch m;
    if (std::regex_search(text, m, std::regex(name + R"(:\s*(-?\d+))")))
        return std::stoi(m[1]);
    return -1;
}

// A window as the X server has it: the client area in screen pixels.
Rect ClientOnScreen(WId window)
{
    const std::string info = Run("xwininfo -id " + std::to_string(window) + " 2>/dev/null");
    return {Field(info, "Absolute upper-left X"), Field(info, "Absolute upper-left Y"), Field(info, "Width"),
            Field(info, "Height")};
}

// The whole window with the frame the window manager put around it, from the
// extents it publishes (left, right, top, bottom); the client alone without one.
Rect FrameOnScreen(WId window)
{
    const Rect c = ClientOnScreen(window);
    const std::string text = Run("xprop -id " + std::to_string(window) + " _NET_FRAME_EXTENTS 2>/dev/null");
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))")))
        return c;
    const int left = std::stoi(m[1]), right = std::stoi(m[2]), top = std::stoi(m[3]), bottom = std::stoi(m[4]);
    return {c.x - left, c.y - top, c.w + left + right, c.h + top + bottom};
}

Rect ScreenSize()
{
    const std::string info = Run("xwininfo -root 2>/dev/null");
    return {0, 0, Field(info, "Width"), Field(info, "Height")};
}

QImage Screenshot(const std::string& name = "last-screen")
{
    const fs::path file = g_out / (name + ".png");
    Run("import -window root '" + file.string() + "' 2>/dev/null");
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
}

QWidget* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == platform::qt::kMainWindowName && w->isVisible())
            return w;
    return nullptr;
}

QWidget* Client(QWidget* top) { return top->findChild<QWidget*>(platform::qt::kClientName); }

// The viewer's state, as its plot view and the window layer tell it.
int CanvasWidth(const CLumvexDlg& dlg) { return dlg.View().Geometry().canvasWidth; }
int CanvasHeight(const CLumvexDlg& dlg) { return dlg.View().CanvasHeight(); }
int GraphCount(const CLumvexDlg& dlg) { return static_cast<int>(dlg.View().Graphs().size()); }
int Metric(platform::Metric m) { return platform::GetSystemMetrics(m); }
// The picture on show, as the view renders it: what the canvas holds.
canvas::Bitmap Picture(const CLumvexDlg& dlg)
{
    const PlotGeometry& g = dlg.View().Geometry();
    canvas::Bitmap b(g.canvasWidth, std::max(g.MaxCanvasHeight(), kEmptyCanvasHeight));
    dlg.View().Render(b);
    return b;
}

// The client area's top-left on the screen, in screen pixels.
QPoint ClientCorner(QWidget* top)
{
    const Rect r = ClientOnScreen(top->winId());
    return {r.x, r.y + static_cast<int>(std::lround(Client(top)->y() * top->devicePixelRatioF()))};
}

// True when the screen shows the canvas's top-left part in the client area,
// each canvas pixel as a scale x scale block (a whole scale).
bool ScreenShowsCanvas(const CLumvexDlg& dlg, QWidget* top, const QImage& screen, std::string& why)
{
    const int scale = static_cast<int>(std::lround(top->devicePixelRatioF()));
    const QPoint corner = ClientCorner(top);
    const canvas::Bitmap picture = Picture(dlg);
    for (int y = 0; y < CanvasHeight(dlg) * scale; ++y) {
        for (int x = 0; x < CanvasWidth(dlg) * scale; ++x) {
            const QPoint p = corner + QPoint(x, y);
            if (!screen.rect().contains(p)) {
                why = "client pixel " + std::to_string(x) + "," + std::to_string(y) + " is off the screen";
                return false;
            }
            const uint32_t want = picture.PixelAt(x / scale, y / scale) & 0xFFFFFFu;
            const uint32_t got = screen.pixel(p) & 0xFFFFFFu;
            if (want != got) {
                char text[120];
                std::snprintf(text, sizeof text, "client pixel %d,%d is %06x, the canvas %06x", x, y, got, want);
                why = text;
                return false;
            }
        }
    }
    return true;
}

bool ShowsCanvasSoon(const CLumvexDlg& dlg, QWidget* top, std::string& why, int timeoutMs = 15000)
{
    return WaitFor([&] { return ScreenShowsCanvas(dlg, top, Screenshot(), why); }, timeoutMs);
}

// The window at the top centre of the screen, frame included.
bool AtTopCentre(QWidget* top)
{
    const Rect f = FrameOnScreen(top->winId());
    const Rect s = ScreenSize();
    return f.y == 0 && std::abs(f.x - (s.w - f.w) / 2) <= 1;
}

// The frame is known to the viewer once the window manager has published it.
bool FrameKnown(QWidget* top)
{
    return Run("xprop -id " + std::to_string(top->winId()) + " _NET_FRAME_EXTENTS 2>/dev/null").find('=') !=
               std::string::npos &&
           top->frameGeometry() != top->geometry();
}

// Hands the toolkit's file dialog to `user` once it is on the screen under
// the window manager and active, as a user meets it; a file dialog still open
// a minute later is rejected, so the run never hangs. Waits while it lives.
class WhenFileDialogOpens {
public:
    explicit WhenFileDialogOpens(std::function<void(QFileDialog&)> user) : user_(std::move(user))
    {
        poll_.setInterval(50);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible())
                return;
            poll_.stop();
            seen_ = true;
            EXPECT_TRUE(WaitFor([&] { return FrameKnown(dialog); }));
            XDo("windowactivate --sync " + std::to_string(dialog->winId()));
            user_(*dialog);
        });
        poll_.start();
        limit_.setSingleShot(true);
        QObject::connect(&limit_, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        limit_.start(60000);
    }
    bool Seen() const { return seen_; }

private:
    std::function<void(QFileDialog&)> user_;
    QTimer poll_, limit_;
    bool seen_ = false;
};

void Choose(const fs::path& file)
{
    platform::qt::SetFileChooser([file](QWidget*, const auto&) {
        return std::optional<platform::FileChoice>(platform::FileChoice{file, file.filename().u16string()});
    });
}

void AddGraph(QWidget* top, const fs::path& file)
{
    Choose(file);
    top->findChild<QAction*>(QStringLiteral("command-%1").arg(ID_ADD_GRAPH))->trigger();
    platform::qt::SetFileChooser({});
}

// Runs the viewer's start-up routine; `script` drives the open window, which
// is closed afterwards however the script ended.
void RunViewer(const std::function<void(CLumvexDlg&, QWidget*)>& script, const std::vector<fs::path>& args = {})
{
    CLumvexApp app;
    ASSERT_FALSE(app.ParseCommandLine(args).has_value());
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        QWidget* top = nullptr;
        const bool shown = WaitFor([&] { return (top = MainWindow()) != nullptr && FrameKnown(top); });
        EXPECT_TRUE(shown) << "the window was not shown under the window manager";
        if (shown) {
            // The viewer is told of the frame once the event that brought it
            // is over; the window, laid out before it was shown, may already
            // stand at the top centre by then.
            Pump(100);
            auto& dlg = static_cast<CLumvexDlg&>(*app.m_pMainWnd);
            EXPECT_TRUE(WaitFor([&] { return AtTopCentre(top); })) << FrameOnScreen(top->winId());
            script(dlg, top);
        }
        app.m_pMainWnd->EndDialog(platform::kIdCancel);
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(ran);
}

fs::path Samples() { return fs::path(LUMVEX_SOURCE_DIR) / "samples"; }

// ---------------------------------------------------------------------------

// A keyed recording of three points, from `from` down to `to`.
fs::path Recording(const std::string& name, const std::u16string& from, const std::u16string& to)
{
    return WriteRecording(g_out / name, u"U_0=" + from + u"\r\nU_3600=8,0\r\nU_7200=" + to + u"\r\n");
}

// The window has taken the size the viewer gave it, in screen pixels. At a
// fractional scale the window manager keeps to the size steps the toolkit
// gives it (the scale rounded), so a size may come out a screen pixel short.
bool Settled(const CLumvexDlg& dlg, QWidget* top)
{
    const double scale = top->devicePixelRatioF();
    const long slack = std::lround(scale) - 1;
    const Rect c = ClientOnScreen(top->winId());
    return std::abs(c.w - std::lround(CanvasWidth(dlg) * scale)) <= slack &&
           std::abs(c.h - std::lround((Metric(platform::Metric::MenuHeight) + CanvasHeight(dlg)) * scale)) <= slack && AtTopCentre(top);
}

TEST(RealDesktop, TheTallestPlotFitsTheScreenFrameIncluded)
{
    RunViewer([&](CLumvexDlg& dlg, QWidget* top) {
        const Rect screen = ScreenSize();
        // The viewer counts the frame the window manager reported: the tallest
        // plot it allows makes the whole window exactly as tall as the screen.
        const Rect frame = FrameOnScreen(top->winId());
        const Rect client = ClientOnScreen(top->winId());
        EXPECT_EQ(2 * Metric(platform::Metric::DialogFrameHeight) + Metric(platform::Metric::CaptionHeight), frame.h - client.h);
        EXPECT_GE(2 * Metric(platform::Metric::DialogFrameWidth), frame.w - client.w);
        EXPECT_EQ(dlg.View().Geometry().maxPlotHeight + kCanvasMarginHeight + Metric(platform::Metric::MenuHeight) + frame.h - client.h, screen.h);

        struct Case {
            const char* what;
            fs::path file;
        };
        const Case cases[] = {
            // Without the frame counted, 13.1 V to 3.0 V got a plot 10 pixels
            // taller than the screen left, and its time labels fell off the bottom.
            {"13.1 V to 3.0 V", Recording("tall-13.1.raz", u"13,1", u"3,0")},
            // The tallest plot the screen leaves room for.
            {"12.99 V to 3.0 V", Recording("tall-12.99.raz", u"12,99", u"3,0")},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            top->findChild<QAction*>(QStringLiteral("command-%1").arg(ID_DELETE_ALL))->trigger();
            AddGraph(top, c.file);
            ASSERT_EQ(GraphCount(dlg), 1);
            EXPECT_TRUE(WaitFor([&] { return Settled(dlg, top); })) << ClientOnScreen(top->winId());
            const Rect f = FrameOnScreen(top->winId());
            EXPECT_GE(f.x, 0) << f;
            EXPECT_GE(f.y, 0) << f;
            EXPECT_LE(f.Right(), screen.w) << f;
            EXPECT_LE(f.Bottom(), screen.h) << f;
            // All of the plot is on the screen, the time labels at its foot included.
            std::string why;
            EXPECT_TRUE(ShowsCanvasSoon(dlg, top, why)) << why;
        }
        EXPECT_GT(dlg.View().Mapping().value.plotHeight, screen.h * 9 / 10);
        Screenshot("openbox-100-tallest-plot");
    });
}

TEST(RealDesktop, PaintsAfterADragBringTheWindowBackToTheTopCentre)
{
    RunViewer([&](CLumvexDlg& dlg, QWidget* top) {
        AddGraph(top, Samples() / "li-ion-discharge.raz");
        ASSERT_TRUE(WaitFor([&] { return Settled(dlg, top); }));
        const Rect home = FrameOnScreen(top->winId());
        const std::string id = std::to_string(top->winId());

        // The user drags the window down by its title bar; nothing paints it, so
        // it stays there.
        auto dragAway = [&] {
            const Rect f = FrameOnScreen(top->winId());
            const int x = f.x + f.w / 2, y = f.y + 8;
            XDo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 sleep 0.1 mousemove " +
                std::to_string(x + 40) + " " + std::to_string(y + 150) + " sleep 0.1 mousemove " +
                std::to_string(x + 80) + " " + std::to_string(y + 300) + " sleep 0.1 mouseup 1");
            return WaitFor([&] { return FrameOnScreen(top->winId()).y >= 250; });
        };
        struct Case {
            const char* what;
            std::function<void()> hideAndShow;
        };
        QWidget cover;
        const Case cases[] = {
            {"minimised and restored",
             [&] {
                 XDo("windowminimize " + id);
                 EXPECT_TRUE(WaitFor([&] { return top->isMinimized(); }));
                 XDo("windowactivate " + id);
             }},
            {"covered and uncovered",
             [&] {
                 const Rect f = FrameOnScreen(top->winId());
                 cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
                 cover.setGeometry(f.x, f.y, f.w, f.h);
                 cover.show();
                 EXPECT_TRUE(WaitFor([&] { return ClientOnScreen(cover.winId()).y == f.y; }));
                 Pump(300);
                 cover.hide();
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(dragAway()) << FrameOnScreen(top->winId());
            Pump(300);
            EXPECT_GE(FrameOnScreen(top->winId()).y, 250) << "moved back without a paint";
            c.hideAndShow();
            // The paint that shows it again puts it back where it belongs.
            EXPECT_TRUE(WaitFor([&] { return FrameOnScreen(top->winId()) == home; })) << FrameOnScreen(top->winId());
            std::string why;
            EXPECT_TRUE(ShowsCanvasSoon(dlg, top, why)) << why;
        }
    });
}

TEST(RealDesktop, TheSecondPressOfADoubleClickShowsNoReadout)
{
    RunViewer([&](CLumvexDlg& dlg, QWidget* top) {
        AddGraph(top, Samples() / "nimh-cell.raz");
        std::string why;
        ASSERT_TRUE(ShowsCanvasSoon(dlg, top, why)) << why;
        int doubleClicks = 0, presses = 0;
        struct Counter : QObject {
            int* doubles;
            int* presses;
            bool eventFilter(QObject*, QEvent* e) override
            {
                *doubles += e->type() == QEvent::MouseButtonDblClick;
                *presses += e->type() == QEvent::MouseButtonPress;
                return false;
            }
        } counter;
        counter.doubles = &doubleClicks;
        counter.presses = &presses;
        Client(top)->installEventFilter(&counter);
        const QPoint at = ClientCorner(top) + QPoint(300, 60) * top->devicePixelRatioF();
        const std::string where = std::to_string(at.x()) + " " + std::to_string(at.y());

        // A click, and at once the second press, held.
        XDo("mousemove " + where + " click 1 mousedown 1");
        ASSERT_TRUE(WaitFor([&] { return doubleClicks == 1; })) << presses << " presses, no double click";
        Pump(300);
        EXPECT_FALSE(dlg.View().ReadoutShown());
        EXPECT_TRUE(ScreenShowsCanvas(dlg, top, Screenshot(), why)) << why;
        XDo("mouseup 1");

        // A single press, well after, shows it.
        Pump(1000);
        XDo("mousedown 1");
        EXPECT_TRUE(WaitFor([&] { return dlg.View().ReadoutShown(); }));
        EXPECT_TRUE(WaitFor([&] { return !ScreenShowsCanvas(dlg, top, Screenshot(), why); }))
            << "the readout of a single press never showed";
        XDo("mouseup 1");
        EXPECT_TRUE(ShowsCanvasSoon(dlg, top, why)) << why;
        Client(top)->removeEventFilter(&counter);
    });
}

// Every file under `dir`, as a list to print.
std::string FilesUnder(const fs::path& dir)
{
    std::string list;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        list += it->path().string() + "\n";
    return list;
}

TEST(RealDesktop, TheFileDialogKeepsNothingOnDisk)
{
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(home != nullptr && config != nullptr);
    ASSERT_EQ(FilesUnder(home), "") << "HOME is not fresh";
    RunViewer([&](CLumvexDlg& dlg, QWidget* top) {
        // The toolkit's own dialog: the user goes to the samples folder, looks,
        // and cancels.
        platform::qt::SetFileChooser({});
        bool closed = false;
        WhenFileDialogOpens user([&](QFileDialog& dialog) {
            XDo("type --delay 10 '" + Samples().string() + "/'");
            XDo("key Return");
            EXPECT_TRUE(WaitFor([&] { return fs::path(dialog.directory().absolutePath().toStdString()) == Samples(); }))
                << dialog.directory().absolutePath().toStdString();
            // The first Escape may only close the name box's completion list.
            for (int i = 0; i < 3 && !closed; ++i) {
                XDo("key Escape");
                closed = WaitFor([&] { return !dialog.isVisible(); }, 3000);
            }
            if (!closed)
                dialog.reject();  // never hang the run
        });
        top->findChild<QAction*>(QStringLiteral("command-%1").arg(ID_ADD_GRAPH))->trigger();
        EXPECT_TRUE(user.Seen()) << "no file dialog opened";
        EXPECT_TRUE(closed) << "Escape did not cancel the file dialog";
        EXPECT_EQ(GraphCount(dlg), 0);
        Pump(500);
        EXPECT_EQ(FilesUnder(home), "");
        EXPECT_EQ(FilesUnder(config), "");
    });
    // The toolkit saves dialog state on its way out, too.
    EXPECT_EQ(FilesUnder(home), "");
}

// Clipboard contents of one type as another X client reads them. The viewer
// owns the selection, so its event loop must run while xclip asks.
QByteArray ReadClipboard(const char* type)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", type, "-o"});
    WaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000);
    if (xclip.state() != QProcess::NotRunning) {
        xclip.kill();
        xclip.waitForFinished();
        return {};
    }
    return xclip.exitCode() == 0 ? xclip.readAllStandardOutput() : QByteArray();
}

// Started with a file on its command line, the viewer shows it; the right
// button, Ctrl+C and Ctrl+S come from the X server as a user's would, the
// picture is read back by another client, and the name typed into the
// toolkit's save dialog gets the PNG, then with the SVG type picked the SVG.
TEST(RealDesktop, CommandLineCurveCursorCopyAndSave)
{
    const fs::path saved = g_out / "saved-by-ctrl-s.png";
    fs::remove(saved);
    RunViewer(
        [&](CLumvexDlg& dlg, QWidget* top) {
            ASSERT_TRUE(WaitFor([&] { return GraphCount(dlg) == 1 && Settled(dlg, top); }))
                << GraphCount(dlg) << " graphs";
            std::string why;
            ASSERT_TRUE(ShowsCanvasSoon(dlg, top, why)) << why;
            const std::string id = std::to_string(top->winId());
            XDo("windowactivate --sync " + id);

            // The right button held over the plot, moved, then released
            // outside the window.
            const QPoint corner = ClientCorner(top);
            const auto at = [&](int x, int y) {
                return std::to_string(corner.x() + x) + " " + std::to_string(corner.y() + y);
            };
            XDo("mousemove --sync " + at(400, 300) + " mousedown 3");
            EXPECT_TRUE(WaitFor([&] { return dlg.View().Cursor().shown; })) << "no curve cursor";
            XDo("mousemove --sync " + at(700, 320));
            EXPECT_TRUE(WaitFor([&] { return dlg.View().Cursor().line.x == 700; })) << dlg.View().Cursor().line.x;
            EXPECT_FALSE(ScreenShowsCanvas(dlg, top, Screenshot("openbox-100-curve-cursor"), why))
                << "the cursor is not on the screen";
            XDo("mousemove --sync " + at(400, CanvasHeight(dlg) + 40) + " mouseup 3");
            EXPECT_TRUE(WaitFor([&] { return !dlg.View().Cursor().shown; })) << "the release did not end it";
            EXPECT_TRUE(ShowsCanvasSoon(dlg, top, why)) << why;

            std::vector<uint8_t> png;
            ASSERT_TRUE(canvas::EncodePng(Picture(dlg), png, CanvasWidth(dlg), CanvasHeight(dlg)));
            const QImage expected = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
            ASSERT_FALSE(expected.isNull());

            XDo("key --window " + id + " ctrl+c");
            QImage copied;
            EXPECT_TRUE(WaitFor([&] {
                copied = QImage::fromData(ReadClipboard("image/png"), "PNG");
                return !copied.isNull();
            })) << "nothing on the clipboard";
            EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));

            // The save dialog: the name typed without its extension.
            platform::qt::SetSaveFileChooser({});
            WhenFileDialogOpens user([&](QFileDialog& dialog) {
                XDo("type --delay 10 '" + (g_out / "saved-by-ctrl-s").string() + "'");
                XDo("key Return");
                if (!WaitFor([&] { return !dialog.isVisible(); }, 10000))
                    dialog.reject();  // never hang the run
            });
            XDo("key --window " + id + " ctrl+s");
            EXPECT_TRUE(WaitFor([&] { return user.Seen() && QApplication::activeModalWidget() == nullptr; }, 70000))
                << "no save dialog came and went";
            std::ifstream in(saved, std::ios::binary);
            const std::vector<uint8_t> written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            EXPECT_TRUE(written == png) << written.size() << " bytes in " << saved << ", " << png.size() << " expected";

            // Again, the type picked from the dialog's list with the keyboard
            // and the name typed bare: an SVG, ".svg" added.
            const fs::path svg = g_out / "saved-by-ctrl-s.svg";
            fs::remove(svg);
            WhenFileDialogOpens svgUser([&](QFileDialog& dialog) {
                auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (types == nullptr || name == nullptr || dialog.nameFilters().size() != 3) {
                    ADD_FAILURE() << "no list of three types and a name box";
                    dialog.reject();
                    return;
                }
                types->setFocus();
                EXPECT_TRUE(WaitFor([&] { return types->hasFocus(); }));
                XDo("key Down");
                EXPECT_TRUE(WaitFor([&] { return dialog.selectedNameFilter().contains(QStringLiteral("SVG")); }))
                    << dialog.selectedNameFilter().toStdString();
                Screenshot("openbox-100-save-as-svg");
                name->setFocus();
                EXPECT_TRUE(WaitFor([&] { return name->hasFocus(); }));
                XDo("type --delay 10 '" + (g_out / "saved-by-ctrl-s").string() + "'");
                XDo("key Return");
                if (!WaitFor([&] { return !dialog.isVisible(); }, 10000))
                    dialog.reject();
            });
            XDo("key --window " + id + " ctrl+s");
            EXPECT_TRUE(WaitFor([&] { return svgUser.Seen() && QApplication::activeModalWidget() == nullptr; }, 70000))
                << "no save dialog came and went";
            std::vector<uint8_t> expectedSvg;
            const PlotView& view = dlg.View();
            ASSERT_TRUE(canvas::EncodeVectorPicture(
                canvas::PictureFormat::Svg, view.Geometry().canvasWidth, view.CanvasHeight(),
                [&view](canvas::Surface& dc) { view.Render(dc); }, expectedSvg, why))
                << why;
            std::ifstream svgIn(svg, std::ios::binary);
            const std::vector<uint8_t> svgWritten{std::istreambuf_iterator<char>(svgIn),
                                                  std::istreambuf_iterator<char>()};
            EXPECT_TRUE(svgWritten == expectedSvg)
                << svgWritten.size() << " bytes in " << svg << ", " << expectedSvg.size() << " expected";
        },
        {Samples() / "li-ion-discharge.raz"});
}

// Exploring from the X server as a user does: the wheel zooms, a middle drag
// pans, and with the Russian layout active the keys of A and B place the
// markers and Ctrl with the key of C copies the picture; Home shows it all.
// The window keeps its size and place throughout.
TEST(RealDesktop, WheelZoomDragPanAndMarkersWithARussianLayout)
{
    RunViewer(
        [&](CLumvexDlg& dlg, QWidget* top) {
            ASSERT_TRUE(WaitFor([&] { return GraphCount(dlg) == 2 && Settled(dlg, top); }))
                << GraphCount(dlg) << " graphs";
            std::string why;
            ASSERT_TRUE(ShowsCanvasSoon(dlg, top, why)) << why;
            const Rect frame = FrameOnScreen(top->winId());
            const std::string id = std::to_string(top->winId());
            XDo("windowactivate --sync " + id);
            const QPoint corner = ClientCorner(top);
            const auto at = [&](int x, int y) {
                return std::to_string(corner.x() + x) + " " + std::to_string(corner.y() + y);
            };
            const PlotWindow full = dlg.View().Window();
            const int64_t under = dlg.View().Mapping().SecondsAt(500);

            // Three notches away from the user over x = 500: closer in about it.
            XDo("mousemove --sync " + at(500, 300) + " click --repeat 3 --delay 50 4");
            EXPECT_TRUE(WaitFor([&] { return dlg.View().Window().Seconds() < full.Seconds() / 1.9; }))
                << dlg.View().Window().Seconds();
            EXPECT_LE(std::llabs(dlg.View().Mapping().SecondsAt(500) - under), 1 + full.Seconds() / 600)
                << "the time under the pointer stayed";
            EXPECT_TRUE(ShowsCanvasSoon(dlg, top, why)) << why;
            Screenshot("openbox-zoomed");

            // The middle button dragged 200 pixels left: later times come in.
            const PlotWindow zoomed = dlg.View().Window();
            XDo("mousedown 2 mousemove --sync " + at(400, 300) + " mousemove --sync " + at(300, 300) + " mouseup 2");
            EXPECT_TRUE(WaitFor([&] { return dlg.View().Window().t0 > zoomed.t0; })) << "the drag did not pan";
            EXPECT_EQ(dlg.View().Window().Seconds(), zoomed.Seconds());

            // The Russian layout: the keys by their place.
            ASSERT_EQ(std::system("setxkbmap -layout ru"), 0);
            XDo("mousemove --sync " + at(300, 300) + " key Cyrillic_ef");
            EXPECT_TRUE(WaitFor([&] { return dlg.View().MarkerTime(Marker::A).has_value(); })) << "no marker A";
            XDo("mousemove --sync " + at(1200, 300) + " key Cyrillic_i");
            EXPECT_TRUE(WaitFor([&] { return dlg.View().MarkerTime(Marker::B).has_value(); })) << "no marker B";
            EXPECT_EQ(dlg.View().MarkerTime(Marker::A), dlg.View().Mapping().SecondsAt(300));
            EXPECT_TRUE(ShowsCanvasSoon(dlg, top, why)) << why;
            Screenshot("openbox-markers-russian-layout");
            XDo("key --window " + id + " ctrl+Cyrillic_es");
            std::vector<uint8_t> png;
            ASSERT_TRUE(canvas::EncodePng(Picture(dlg), png, CanvasWidth(dlg), CanvasHeight(dlg)));
            const QImage expected = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
            QImage copied;
            EXPECT_TRUE(WaitFor([&] {
                copied = QImage::fromData(ReadClipboard("image/png"), "PNG");
                return !copied.isNull() && copied.convertToFormat(QImage::Format_RGB32) ==
                                               expected.convertToFormat(QImage::Format_RGB32);
            })) << "Ctrl and the key of C did not copy the view on show";
            ASSERT_EQ(std::system("setxkbmap -layout us"), 0);

            XDo("key --window " + id + " Home");
            EXPECT_TRUE(WaitFor([&] { return !dlg.View().Zoomed(); })) << "Home did not show everything";
            EXPECT_TRUE(ShowsCanvasSoon(dlg, top, why)) << why;
            EXPECT_EQ(FrameOnScreen(top->winId()), frame) << "the window moved or changed size";
        },
        {Samples() / "li-ion-discharge.raz", Samples() / "nimh-cell.raz"});
}

// A recording its logger is still writing, opened from the command line: the
// curve grows on the screen as the lines come (each written in two parts, cut
// anywhere), the window growing with its plot, until it shows what a fresh
// load of the whole file gives.
TEST(RealDesktop, ARecordingBeingWrittenGrowsOnTheScreen)
{
    auto lines = [](int first, int n) {
        std::u16string text;
        for (int i = first; i < first + n; ++i) {
            const int mv = 4150 - 12 * i;
            text += Ascii16("U_" + std::to_string(120 * i) + "=" + std::to_string(mv / 1000) + "," +
                            std::to_string(1000 + mv % 1000).substr(1) + "\r\n");
        }
        return text;
    };
    const fs::path file = WriteRecording(g_out / "being-written.raz", lines(0, 10));
    const fs::path rest = WriteRecording(g_out / "being-written.rest", lines(10, 40), false);
    const fs::path whole = WriteRecording(g_out / "being-written.whole", lines(0, 50));
    RunViewer(
        [&](CLumvexDlg& dlg, QWidget* top) {
            ASSERT_TRUE(WaitFor([&] { return GraphCount(dlg) == 1 && Settled(dlg, top); }));
            std::string why;
            ASSERT_TRUE(ShowsCanvasSoon(dlg, top, why)) << why;
            Screenshot("openbox-100-follow-before");
            const Rect before = FrameOnScreen(top->winId());

            QProcess writer;
            writer.start(QStringLiteral(LUMVEX_RECORDING_WRITER),
                         {QString::fromStdString(rest.string()), QString::fromStdString(file.string()),
                          QStringLiteral("10"), QStringLiteral("3")});
            ASSERT_TRUE(writer.waitForStarted(10000));
            std::set<int> seen;
            EXPECT_TRUE(WaitFor([&] {
                seen.insert(dlg.View().Graphs()[0].PointCount());
                return writer.state() == QProcess::NotRunning;
            }, 60000)) << "the logger did not finish";
            EXPECT_EQ(writer.exitCode(), 0);
            EXPECT_GE(seen.size(), 3u) << "the curve grew only at the end";

            auto expected = std::make_unique<GraphRecord>();
            FileSource source(whole);
            ASSERT_EQ(ReadRecording(source, *expected).status, LoadStatus::Loaded);
            auto same = [&] {
                const GraphRecord& g = dlg.View().Graphs()[0];
                return g.lastIndex == expected->lastIndex &&
                       std::equal(g.times.begin(), g.times.begin() + g.PointCount(), expected->times.begin()) &&
                       std::equal(g.values.begin(), g.values.begin() + g.PointCount(), expected->values.begin());
            };
            EXPECT_TRUE(WaitFor(same)) << dlg.View().Graphs()[0].PointCount() << " points, "
                                       << expected->PointCount() << " written";
            EXPECT_TRUE(WaitFor([&] { return Settled(dlg, top); }));
            EXPECT_TRUE(ShowsCanvasSoon(dlg, top, why)) << why;
            Screenshot("openbox-100-follow-after");
            const Rect after = FrameOnScreen(top->winId());
            EXPECT_GT(after.h, before.h) << "the plot took in the lower volts";
            EXPECT_TRUE(AtTopCentre(top));
        },
        {file});
}

// Run with QT_SCALE_FACTOR set: the window laid out as at 100 % in logical
// pixels, the canvas shown enlarged without smoothing, everything on screen.
TEST(ScaledDesktop, TheWindowIsLaidOutAsAt100PercentAndTheCanvasEnlarged)
{
    RunViewer([&](CLumvexDlg& dlg, QWidget* top) {
        const double scale = top->devicePixelRatioF();
        ASSERT_GT(scale, 1.0) << "not a scaled desktop";
        const bool whole = std::abs(scale - std::lround(scale)) < 1e-9;
        AddGraph(top, Samples() / "nimh-cell.raz");
        // Screen pixels: the whole window the scale times as large as the
        // logical one, which is laid out as at 100 %.
        ASSERT_TRUE(WaitFor([&] { return Settled(dlg, top); }))
            << ClientOnScreen(top->winId()) << " logical " << top->width() << "x" << top->height() << " canvas "
            << CanvasWidth(dlg) << "x" << CanvasHeight(dlg) << " frame " << Metric(platform::Metric::DialogFrameWidth) << " "
            << Metric(platform::Metric::DialogFrameHeight) << " " << Metric(platform::Metric::CaptionHeight) << " at " << FrameOnScreen(top->winId());
        EXPECT_EQ(Client(top)->size(), QSize(CanvasWidth(dlg), CanvasHeight(dlg)));
        const int slack = whole ? 0 : 1;
        EXPECT_NEAR(top->width(), CanvasWidth(dlg), slack);
        EXPECT_NEAR(top->height(), Metric(platform::Metric::MenuHeight) + CanvasHeight(dlg), slack);
        const Rect screen = ScreenSize();
        const Rect f = FrameOnScreen(top->winId());
        EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.Right() <= screen.w && f.Bottom() <= screen.h) << f;

        std::string why;
        if (whole) {
            // Each canvas pixel an exact block.
            EXPECT_TRUE(ShowsCanvasSoon(dlg, top, why)) << why;
        } else {
            // A fractional scale: blocks of uneven size, but no colour the
            // canvas does not have (no smoothing).
            std::set<uint32_t> canvasColours;
            const canvas::Bitmap picture = Picture(dlg);
            for (int y = 0; y < CanvasHeight(dlg); ++y)
                for (int x = 0; x < CanvasWidth(dlg); ++x)
                    canvasColours.insert(picture.PixelAt(x, y) & 0xFFFFFFu);
            Pump(500);
            const QImage shot = Screenshot();
            const QPoint corner = ClientCorner(top);
            int stray = 0;
            for (int y = 2; y < std::lround(CanvasHeight(dlg) * scale) - 2; ++y)
                for (int x = 2; x < std::lround(CanvasWidth(dlg) * scale) - 2; ++x)
                    stray += canvasColours.count(shot.pixel(corner + QPoint(x, y)) & 0xFFFFFFu) == 0;
            EXPECT_EQ(stray, 0) << "screen pixels in colours the canvas does not have";
        }
        Screenshot("openbox-" + std::to_string(std::lround(scale * 100)) + "-scaled");
    });
}

}  // namespace
}  // namespace lumvex::testing

int main(int argc, char** argv)
{
    const char* out = std::getenv("LUMVEX_REAL_OUT");
    if (out == nullptr) {
        std::fprintf(stderr, "run through real_display.sh (LUMVEX_REAL_OUT is not set)\n");
        return 2;
    }
    lumvex::testing::g_out = out;
    fs::create_directories(lumvex::testing::g_out);
    lumvex::platform::qt::PrepareEnvironment();
    QApplication qapp(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
