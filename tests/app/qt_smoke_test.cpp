// The real Qt window under Qt's offscreen platform (a 1920 x 1080 screen):
// menu actions are triggered, file choices injected, and each picture of the
// client area must equal the headless backend's picture of the same state.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <string>
#include <unistd.h>

#include "app/lumvex_app.h"
#include "app/lumvex_dlg.h"
#include "platform/qt/qt_backend.h"
#include "res/menu.h"
#include "res/resource.h"
#include "tests/app/scenario.h"
#include "tests/common/recordings.h"

namespace fs = std::filesystem;

namespace lumvex::testing {
namespace {

fs::path g_work;

void Settle()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

QWidget* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == platform::qt::kMainWindowName && w->isVisible())
            return w;
    return nullptr;
}

QAction* Action(QWidget* top, uint32_t id)
{
    return top->findChild<QAction*>(QStringLiteral("command-%1").arg(id));
}

// Runs `check` on the next modal dialog that opens while `act` runs.
void WithModal(const std::function<void()>& act, const std::function<void(QWidget*)>& check)
{
    bool seen = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || seen || !modal->isVisible())
            return;
        seen = true;
        check(modal);
    });
    timer.start();
    act();
    timer.stop();
    EXPECT_TRUE(seen) << "no modal dialog opened";
}

// Counts differing pixels, reporting the first.
int Differences(const QImage& a, const QImage& b, std::string& first)
{
    if (a.size() != b.size()) {
        first = "sizes " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
                std::to_string(b.width()) + "x" + std::to_string(b.height());
        return -1;
    }
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && n++ == 0)
                first = "first at " + std::to_string(x) + "," + std::to_string(y);
    return n;
}

void PlayScenario(QWidget* top, const fs::path& expectedDir)
{
    std::map<std::string, std::array<int, 4>> frames;
    {
        std::ifstream in(expectedDir / "frames.txt");
        std::string name;
        std::array<int, 4> f{};
        while (in >> name >> f[0] >> f[1] >> f[2] >> f[3])
            frames[name] = f;
    }
    QWidget* client = top->findChild<QWidget*>(platform::qt::kClientName);
    ASSERT_NE(client, nullptr);
    const fs::path samples = fs::path(LUMVEX_SOURCE_DIR) / "samples";
    for (const Step& s : SmokeScenario()) {
        SCOPED_TRACE(s.picture.empty() ? s.file : s.picture);
        switch (s.kind) {
        case Step::Kind::Add:
            platform::qt::SetFileChooser([path = samples / s.file](QWidget*, const auto&) {
                return std::optional<platform::FileChoice>(platform::FileChoice{path, path.filename().u16string()});
            });
            Action(top, ID_ADD_GRAPH)->trigger();
            break;
        case Step::Kind::Command:
            if (s.id != 0)
                Action(top, s.id)->trigger();
            break;
        case Step::Kind::Press:
        case Step::Kind::Release: {
            const bool press = s.kind == Step::Kind::Press;
            QMouseEvent e(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, QPointF(s.x, s.y),
                          client->mapToGlobal(QPointF(s.x, s.y)), Qt::LeftButton,
                          press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(client, &e);
            break;
        }
        }
        Settle();
        if (s.picture.empty())
            continue;
        const QImage expected = QImage(QString::fromStdString((expectedDir / (s.picture + ".png")).string()))
                                    .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull());
        const QImage shown = client->grab().toImage().convertToFormat(QImage::Format_RGB32);
        std::string first;
        EXPECT_EQ(Differences(shown, expected, first), 0) << first;
        const auto f = frames.at(s.picture);
        // The whole window, frame included, where and as large as the viewer put it.
        EXPECT_EQ(top->frameGeometry(), QRect(f[0], f[1], f[2], f[3]));
        if (const char* dump = std::getenv("LUMVEX_SMOKE_DUMP"))
            shown.save(QString::fromStdString((fs::path(dump) / (s.picture + "-qt.png")).string()));
    }
}

void CheckMenuBar(QWidget* top)
{
    auto* bar = top->findChild<QMenuBar*>(platform::qt::kMenuBarName);
    ASSERT_NE(bar, nullptr);
    const auto items = res::kMainMenu.Items();
    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        const QAction* a = actions[static_cast<qsizetype>(i)];
        EXPECT_EQ(a->text().toStdU16String(), items[i].text);
        // Commands on the bar have no menu; the two submenus hold their items in order.
        ASSERT_EQ(a->menu() != nullptr, items[i].IsPopup());
        if (a->menu() != nullptr) {
            const QList<QAction*> sub = a->menu()->actions();
            ASSERT_EQ(sub.size(), static_cast<qsizetype>(items[i].Submenu().size()));
            for (size_t j = 0; j < items[i].Submenu().size(); ++j) {
                EXPECT_EQ(sub[static_cast<qsizetype>(j)]->text().toStdU16String(), items[i].Submenu()[j].text);
                EXPECT_FALSE(sub[static_cast<qsizetype>(j)]->isCheckable());
            }
        }
    }
    // The metric the window is sized by is the real bar's own height, with its Cyrillic texts.
    EXPECT_EQ(bar->sizeHint().height(), platform::GetSystemMetrics(platform::Metric::MenuHeight));
    EXPECT_EQ(bar->height(), bar->sizeHint().height());
}

// The frame the platform draws around a shown window (the offscreen platform
// draws one of its own).
std::string FrameOfAShownWindow()
{
    QWidget probe;
    probe.resize(100, 100);
    probe.show();
    Settle();
    const QRect outer = probe.frameGeometry();
    const QRect inner = probe.geometry();
    return std::to_string(inner.left() - outer.left()) + "," + std::to_string(inner.top() - outer.top()) + "," +
           std::to_string(outer.right() - inner.right()) + "," + std::to_string(outer.bottom() - inner.bottom());
}

TEST(QtSmoke, RealWindowMatchesHeadlessPictures)
{
    const fs::path expected = g_work / "expected";
    const std::string cmd = std::string("'") + LUMVEX_HEADLESS_SNAPSHOT + "' '" + LUMVEX_SOURCE_DIR + "/samples' '" +
                            expected.string() + "' " + FrameOfAShownWindow();
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    CLumvexApp app;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        Settle();
        QWidget* top = MainWindow();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->windowTitle().toStdU16String(), u"Lumvex - Версия 3.0");
        CheckMenuBar(top);
        PlayScenario(top, expected);

        // A file that cannot be opened: the message box, without icons.
        platform::qt::SetFileChooser([&](QWidget*, const auto& filters) {
            EXPECT_EQ(filters.size(), 2u);
            return std::optional<platform::FileChoice>(platform::FileChoice{g_work / "missing.raz", u"missing.raz"});
        });
        WithModal([&] { Action(top, ID_ADD_GRAPH)->trigger(); },
                  [](QWidget* modal) {
                      auto* box = qobject_cast<QMessageBox*>(modal);
                      ASSERT_NE(box, nullptr);
                      EXPECT_EQ(box->text().toStdU16String(), u"Не удалось открыть файл.");
                      EXPECT_EQ(box->windowTitle().toStdU16String(), u"Ошибка!");
                      EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
                      ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
                      EXPECT_TRUE(box->button(QMessageBox::Ok)->icon().isNull());
                      EXPECT_EQ(box->buttons().size(), 1);
                      box->button(QMessageBox::Ok)->click();
                  });
        Settle();

        // The About box: its caption, controls, and OK closes it.
        WithModal([&] { Action(top, ID_APP_ABOUT)->trigger(); },
                  [](QWidget* modal) {
                      EXPECT_EQ(modal->windowTitle().toStdU16String(), u"О програме");
                      const auto labels = modal->findChildren<QLabel*>();
                      EXPECT_EQ(labels.size(), 5);
                      QStringList texts;
                      for (QLabel* l : labels)
                          texts << l->text();
                      EXPECT_TRUE(texts.contains(QStringLiteral("Версия 3.0")));
                      EXPECT_TRUE(texts.contains(QStringLiteral("11.07.2019")));
                      EXPECT_TRUE(texts.contains(QStringLiteral("Lumvex - просмотр сохраненных графиков")));
                      auto* ok = modal->findChild<QPushButton*>();
                      ASSERT_NE(ok, nullptr);
                      EXPECT_EQ(ok->text(), QStringLiteral("OK"));
                      EXPECT_TRUE(ok->isDefault());
                      ok->click();
                  });
        Settle();
        EXPECT_TRUE(top->isVisible());

        // The close box ends the program.
        top->close();
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(ran);
    platform::qt::SetFileChooser({});
}

// The start-up probe's seam: called once, when the window has taken the size
// its paint asks for and nothing more is to be painted (the window is laid out
// before it is shown, so that is its first paint).
TEST(QtSmoke, FirstSettledPaintHookSeesTheFinishedWindowOnce)
{
    CLumvexApp app;
    int calls = 0;
    QSize clientAtHook;
    platform::qt::SetFirstSettledPaintHook([&](QWidget* window) {
        if (++calls > 1)
            return;
        EXPECT_EQ(window, MainWindow());
        clientAtHook = window->findChild<QWidget*>(platform::qt::kClientName)->size();
        QTimer::singleShot(0, window, [&, window] {
            Settle();
            QWidget* client = window->findChild<QWidget*>(platform::qt::kClientName);
            EXPECT_EQ(client->size(), clientAtHook) << "the window was still changing";
            client->update();  // another paint calls nothing
            Settle();
            window->close();
        });
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(calls, 1);
    // Empty, on a 1920-pixel screen: a plot width of 1800 with its margins, 50 high.
    EXPECT_EQ(std::pair(clientAtHook.width(), clientAtHook.height()), std::pair(1914, 50));
    platform::qt::SetFirstSettledPaintHook({});
}

// A recording that takes long to read and costs little disk: a keyed line
// every 120 KiB of a sparse file, the holes between them NULs. Each line is
// within the line bound, so the whole file is read.
void WriteSlowRecording(const fs::path& path, uint64_t size)
{
    const std::vector<uint8_t> line = Utf16Le(u"U_0=1\r\n");
    WriteRecording(path, u"");  // the byte-order mark
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    constexpr uint64_t kStep = 120 * 1024;
    for (uint64_t at = 2; at + line.size() <= size; at += kStep) {
        out.seekp(static_cast<std::streamoff>(at));
        out.write(reinterpret_cast<const char*>(line.data()), static_cast<std::streamsize>(line.size()));
    }
    out.close();
    fs::resize_file(path, size);
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// A slow load through the real window: its progress window appears, modal
// over the window, the window keeps painting, and Escape cancels the load,
// leaving the window as it was.
TEST(QtSmoke, EscapeCancelsASlowLoad)
{
    const fs::path slow = g_work / "slow.raz";
    WriteSlowRecording(slow, uint64_t{2} << 30);
    CLumvexApp app;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        Settle();
        QWidget* top = MainWindow();
        ASSERT_NE(top, nullptr);
        QWidget* client = top->findChild<QWidget*>(platform::qt::kClientName);
        ASSERT_NE(client, nullptr);
        auto choose = [](const fs::path& path) {
            platform::qt::SetFileChooser([path](QWidget*, const auto&) {
                return std::optional<platform::FileChoice>(platform::FileChoice{path, path.filename().u16string()});
            });
        };
        choose(fs::path(LUMVEX_SOURCE_DIR) / "samples" / "li-ion-discharge.raz");
        Action(top, ID_ADD_GRAPH)->trigger();
        Settle();
        const QImage before = client->grab().toImage();
        const QSize size = top->size();

        PaintCounter paints(client);
        bool seen = false, modal = false, boxShown = false;
        int paintsBefore = 0, paintsWhileShown = 0;
        QString caption, text, cancel;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxShown = true;  // none is expected; closed so that the test goes on
                box->button(QMessageBox::Ok)->click();
                return;
            }
            auto* progress = top->findChild<QDialog*>(platform::qt::kProgressName);
            if (progress == nullptr || !progress->isVisible())
                return;
            if (!seen) {
                // First sight: note what it shows, uncover the window and
                // activate it, as a click on it does.
                seen = true;
                modal = QApplication::activeModalWidget() == progress;
                caption = progress->windowTitle();
                if (auto* label = progress->findChild<QLabel*>())
                    text = label->text();
                if (auto* button = progress->findChild<QPushButton*>(platform::qt::kProgressCancelName))
                    cancel = button->text();
                paintsBefore = paints.count;
                client->update();
                top->activateWindow();
                return;
            }
            // Escape goes to the active window: the progress window once it took
            // the activation back, and only after the window has repainted.
            if (paints.count == paintsBefore || QApplication::activeWindow() != progress)
                return;
            paintsWhileShown = paints.count - paintsBefore;
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : progress, &escape);
            poll.stop();
        });
        poll.start();
        choose(slow);
        Action(top, ID_ADD_GRAPH)->trigger();  // returns when the load is over
        poll.stop();
        Settle();

        EXPECT_TRUE(seen) << "no progress window";
        EXPECT_TRUE(modal);
        EXPECT_EQ(caption, QStringLiteral("Загрузка графика"));
        EXPECT_EQ(text, QStringLiteral("Чтение файла «slow.raz»"));
        EXPECT_EQ(cancel, QStringLiteral("Отмена"));
        EXPECT_GE(paintsWhileShown, 1);
        EXPECT_FALSE(boxShown);
        EXPECT_EQ(top->findChild<QDialog*>(platform::qt::kProgressName), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(top->size(), size);
        std::string first;
        EXPECT_EQ(Differences(client->grab().toImage(), before, first), 0) << first;
        top->close();
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(ran);
    platform::qt::SetFileChooser({});
    fs::remove(slow);
}

// The command line's file opens once the window is shown; files dropped from
// a file manager (real drag-and-drop events) join it; the right button shows
// the curve cursor; Ctrl+C puts the plot on the clipboard and Ctrl+S saves it.
TEST(QtSmoke, CommandLineDropCursorCopyAndSave)
{
    const fs::path samples = fs::path(LUMVEX_SOURCE_DIR) / "samples";
    // A dropped name need not be UTF-8: Windows-1251 "й" here.
    const fs::path strange = g_work / "\xE9.raz";
    fs::copy_file(samples / "nimh-cell.raz", strange, fs::copy_options::overwrite_existing);
    const fs::path saved = g_work / "saved.png";
    CLumvexApp app;
    const std::vector<fs::path> args = {samples / "li-ion-discharge.raz"};
    ASSERT_FALSE(app.ParseCommandLine(args).has_value());
    platform::qt::SetSaveFileChooser([&](QWidget*, const auto& filters) {
        // PNG, SVG and PDF; the first chosen.
        EXPECT_EQ(filters.size(), 3u);
        return std::optional<platform::FileChoice>(platform::FileChoice{saved, u"saved.png"});
    });
    bool ran = false;
    QTimer::singleShot(0, [&] {
        Settle();
        QWidget* top = MainWindow();
        ASSERT_NE(top, nullptr);
        auto& dlg = *static_cast<CLumvexDlg*>(app.m_pMainWnd);
        QWidget* client = top->findChild<QWidget*>(platform::qt::kClientName);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(dlg.View().Graphs().size(), 1u);

        // As a file manager offers them: file URLs of the names' bytes.
        QByteArray list;
        for (const fs::path& f : {samples / "pack-48v.zar", strange})
            list += "file://" + QByteArray(f.c_str()).toPercentEncoding("/") + "\r\n";
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), list);
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(top, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(top, &drop);
        Settle();
        ASSERT_EQ(dlg.View().Graphs().size(), 3u);
        EXPECT_EQ(dlg.View().Graphs()[1].name, u"pack-48v.zar");
        EXPECT_EQ(dlg.View().Graphs()[2].name, u"\uFFFD.raz");
        const QImage plot = client->grab().toImage().convertToFormat(QImage::Format_RGB32);

        // Right button held: something drawn; released outside: all gone.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(600, 300), client->mapToGlobal(QPointF(600, 300)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(client, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(640, 320), client->mapToGlobal(QPointF(640, 320)), Qt::NoButton,
                         Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(client, &move);
        Settle();
        std::string first;
        EXPECT_GT(Differences(client->grab().toImage().convertToFormat(QImage::Format_RGB32), plot, first), 100);
        EXPECT_EQ(dlg.View().Cursor().line.x, 640);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-30, -30), client->mapToGlobal(QPointF(-30, -30)),
                            Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(client, &release);
        Settle();
        EXPECT_EQ(Differences(client->grab().toImage().convertToFormat(QImage::Format_RGB32), plot, first), 0)
            << first;

        // The chords, as the keyboard sends them (through the shortcut map).
        top->activateWindow();
        Settle();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(top, Qt::Key_C, Qt::ControlModifier);
        Settle();
        const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(Differences(copied, plot, first), 0) << first;
        QTest::keyClick(top, Qt::Key_S, Qt::ControlModifier);
        Settle();
        std::vector<uint8_t> expected;
        const PlotGeometry& g = dlg.View().Geometry();
        canvas::Bitmap picture(g.canvasWidth, g.MaxCanvasHeight());
        dlg.View().Render(picture);
        ASSERT_TRUE(canvas::EncodePng(picture, expected, g.canvasWidth, dlg.View().CanvasHeight()));
        std::ifstream in(saved, std::ios::binary);
        const std::vector<uint8_t> written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(written == expected) << written.size() << " bytes written";
        ran = true;
        top->close();
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(ran);
    platform::qt::SetSaveFileChooser({});
}

TEST(QtSmoke, EscapeEndsTheProgram)
{
    CLumvexApp app;
    QTimer::singleShot(0, [&] {
        Settle();
        QWidget* top = MainWindow();
        ASSERT_NE(top, nullptr);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(top, &key);
    });
    EXPECT_FALSE(app.InitInstance());
}

// The icon is scaled while building and embedded as plain pixels: it must be
// the picture Qt makes of res/lumvex.png at LoadIcon's size, every pixel and
// its alpha, and it is what the window shows.
TEST(QtSmoke, WindowIconIsTheProgramIconScaledByQt)
{
    const platform::IconHandle icon = platform::LoadAppIcon(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    const QImage expected = QImage(QStringLiteral(LUMVEX_SOURCE_DIR "/res/lumvex.png"))
                                .scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(std::pair(icon->width, icon->height), std::pair(32, 32));
    ASSERT_EQ(icon->argb.size(), size_t(32 * 32));
    int differing = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            differing += icon->argb[size_t(y) * 32 + x] != expected.pixel(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(platform::LoadAppIcon(IDR_MAINFRAME + 1), nullptr) << "no other icon is embedded";

    CLumvexApp app;
    QTimer::singleShot(0, [&] {
        Settle();
        QWidget* top = MainWindow();
        ASSERT_NE(top, nullptr);
        const QImage shown = top->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, expected);
        top->close();
    });
    EXPECT_FALSE(app.InitInstance());
}

}  // namespace
}  // namespace lumvex::testing

int main(int argc, char** argv)
{
    using lumvex::testing::g_work;
    g_work = fs::temp_directory_path() / ("lumvex-qt-smoke-" + std::to_string(::getpid()));
    fs::create_directories(g_work);
    // Qt's offscreen platform with a 1920 x 1080 screen at 96 dpi.
    const fs::path screens = g_work / "screens.json";
    std::ofstream(screens) << R"({"screens":[{"name":"s","x":0,"y":0,"width":1920,"height":1080,)"
                              R"("logicalDpi":96,"logicalDpiScaleFactor":1.0,"dpr":1}]})";
    const std::string platform = "offscreen:configfile=" + screens.string();
    ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    const fs::path runtime = g_work / "xdg";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    lumvex::platform::qt::PrepareEnvironment();
    QApplication qapp(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::error_code ec;
    fs::remove_all(g_work, ec);
    return rc;
}
