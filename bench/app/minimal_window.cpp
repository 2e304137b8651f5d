// The floor of a Qt program's start: a QApplication and one plain widget of
// the viewer's width shown, built against the same Qt as the viewer. The
// viewer's start on a real X server is measured against it (startup-time).
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1914, 1000);
    window.show();
    return app.exec();
}
