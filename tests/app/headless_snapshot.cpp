// Plays the smoke scenario on the headless backend and writes the client area
// after each marked step as <folder>/<name>.png, for the Qt window to match.
// An optional third argument LEFT,TOP,RIGHT,BOTTOM is the frame the Qt
// platform draws around the window, taken into the metrics as the Qt backend
// takes it.
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <memory>

#include "app/lumvex_app.h"
#include "app/lumvex_dlg.h"
#include "platform/headless/headless.h"
#include "tests/app/scenario.h"

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    using namespace lumvex;
    using platform::headless::Environment;
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s SAMPLES_DIR OUT_DIR [LEFT,TOP,RIGHT,BOTTOM]\n", argv[0]);
        return 2;
    }
    const fs::path samples = argv[1];
    const fs::path out = argv[2];
    fs::create_directories(out);
    Environment::Get().Reset();
    if (argc == 4) {
        platform::FrameExtents e;
        if (std::sscanf(argv[3], "%d,%d,%d,%d", &e.left, &e.top, &e.right, &e.bottom) != 4) {
            std::fprintf(stderr, "bad frame %s\n", argv[3]);
            return 2;
        }
        const platform::FrameMetrics m = platform::FrameMetricsFromExtents(e);
        auto& metrics = Environment::Get().metrics;
        metrics[platform::Metric::DialogFrameWidth] = m.frameWidth;
        metrics[platform::Metric::DialogFrameHeight] = m.frameHeight;
        metrics[platform::Metric::CaptionHeight] = m.captionHeight;
        metrics[platform::Metric::FullScreenHeight] -= m.captionHeight;
    }
    CLumvexApp app;
    auto dlg = std::make_unique<CLumvexDlg>();
    app.m_pMainWnd = dlg.get();
    platform::headless::Session session(*dlg);
    auto& w = session.window();
    // Outer window rectangle at each picture: name x y width height.
    std::ofstream frames(out / "frames.txt");
    for (const testing::Step& s : testing::SmokeScenario()) {
        switch (s.kind) {
        case testing::Step::Kind::Add:
            Environment::Get().fileAnswers.push_back(platform::FileChoice{samples / s.file, {}});
            w.Command(ID_ADD_GRAPH);
            break;
        case testing::Step::Kind::Command:
            if (s.id != 0)
                w.Command(s.id);
            break;
        case testing::Step::Kind::Press:
            w.Press(s.x, s.y);
            break;
        case testing::Step::Kind::Release:
            w.Release(s.x, s.y);
            break;
        }
        if (!s.picture.empty() && !canvas::WritePng(w.Client(), (out / (s.picture + ".png")).c_str())) {
            std::fprintf(stderr, "cannot write %s\n", s.picture.c_str());
            return 1;
        }
        if (!s.picture.empty())
            frames << s.picture << ' ' << w.Frame().x << ' ' << w.Frame().y << ' ' << w.Frame().width << ' '
                   << w.Frame().height << '\n';
    }
    app.m_pMainWnd = nullptr;
    return 0;
}
