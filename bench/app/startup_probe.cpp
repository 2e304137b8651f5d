// The viewer as it ships (same objects, same icon), timed: at its first
// finished paint it prints the time since the program's start and closes.
// Run by bench/app/startup-time.
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

#include "app/lumvex_app.h"
#include "platform/qt/qt_backend.h"

namespace {
// Taken while the program's statics are made, before main.
const auto g_started = std::chrono::steady_clock::now();
lumvex::CLumvexApp theApp;
}  // namespace

int main(int argc, char** argv)
{
    lumvex::platform::qt::SetFirstSettledPaintHook([](QWidget* window) {
        const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_started);
        std::fprintf(stderr, "first painted window after %.1f ms\n", ms.count());
        QTimer::singleShot(0, window, [window] { window->close(); });
    });
    return lumvex::platform::RunApp(theApp, argc, argv);
}
