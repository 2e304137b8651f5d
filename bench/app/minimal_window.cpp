// The floor of a Qt program's start: a QApplication and one plain widget of
// the viewer's width shown, built against the same Qt as the viewer. The
// viewer's start on a real X server is measured against it (startup-time).
//   minimal-window            the plain widget
//   minimal-window --menu     the same with the viewer's menu bar over it (its
//                             texts from the viewer's menu table): what any
//                             program that shows text pays for Qt's fonts
#include <QApplication>
#include <QMenuBar>
#include <QString>
#include <QWidget>

#include <cstring>

#include "res/menu.h"

namespace {

QString ToQ(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    const bool menu = argc > 1 && std::strcmp(argv[1], "--menu") == 0;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QWidget window;
    if (menu) {
        auto* bar = new QMenuBar(&window);
        bar->setNativeMenuBar(false);
        for (const lumvex::platform::MenuItem& item : lumvex::res::kMainMenu.Items()) {
            if (!item.IsPopup()) {
                bar->addAction(ToQ(item.text));
                continue;
            }
            QMenu* sub = bar->addMenu(ToQ(item.text));
            for (const lumvex::platform::MenuItem& child : item.Submenu())
                sub->addAction(ToQ(child.text));
        }
    }
    window.resize(1914, 1000);
    window.show();
    return app.exec();
}
