// The real Qt window under Qt's offscreen platform (a 1920 x 1080 screen):
// menu actions are triggered, file choices injected, and each picture of the
// client area must equal the headless backend's picture of the same state.
#include <gtest/gtest.h>

#include <QAbstractButton>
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
#include <string>
#include <unistd.h>

#include "app/lumvex_app.h"
#include "platform/qt/qt_backend.h"
#include "res/menu.h"
#include "tests/app/scenario.h"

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
