// Drives the viewer through the headless backend, as a user would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/lumvex_app.h"
#include "app/lumvex_dlg.h"
#include "platform/headless/headless.h"
#include "res/resource.h"
#include "tests/common/recordings.h"

namespace lumvex::testing {

namespace fs = std::filesystem;
using platform::headless::Environment;
using platform::headless::Session;
using platform::headless::Window;

inline fs::path SamplesDir() { return fs::path(LUMVEX_SOURCE_DIR) / "samples"; }

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Environment::Get().Reset();
        dir_ = fs::temp_directory_path() /
               ("lumvex-app-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        session_.reset();
        dlg_.reset();
        app_.m_pMainWnd = nullptr;
        std::error_code ec;
        fs::remove_all(dir_, ec);
        Environment::Get().Reset();
    }

    // Starts the viewer (the window object is large: always on the heap).
    void Start()
    {
        dlg_ = std::make_unique<CLumvexDlg>(app_.FollowsRecordings());
        app_.m_pMainWnd = dlg_.get();
        session_ = std::make_unique<Session>(*dlg_);
    }

    CLumvexDlg& dlg() { return *dlg_; }
    const PlotView& view() { return dlg_->View(); }
    const PlotMapping& map() { return dlg_->View().Mapping(); }
    int GraphCount() { return static_cast<int>(view().Graphs().size()); }
    Window& win() { return session_->window(); }
    Environment& env() { return Environment::Get(); }
    fs::path Dir() const { return dir_; }

    // "Добавить график" answered with `path` (nullopt: the dialog is cancelled).
    void AddGraph(const std::optional<fs::path>& path)
    {
        if (path)
            env().fileAnswers.push_back(platform::FileChoice{*path, path->filename().u16string()});
        else
            env().fileAnswers.push_back(std::nullopt);
        win().Command(ID_ADD_GRAPH);
    }

    // The picture the view on show renders, as the window's canvas holds it.
    static canvas::Bitmap Picture(const PlotView& v)
    {
        canvas::Bitmap b(v.Geometry().canvasWidth, std::max(v.Geometry().MaxCanvasHeight(), kEmptyCanvasHeight));
        v.Render(b);
        return b;
    }
    // The pixels of `client` that differ from `picture`, outside `except`.
    static int ChangedOutside(const canvas::Bitmap& picture, const canvas::Bitmap& client,
                              const std::vector<canvas::Rect>& except = {})
    {
        int changed = 0;
        for (int y = 0; y < client.Height(); ++y)
            for (int x = 0; x < client.Width(); ++x) {
                const bool excepted = std::any_of(except.begin(), except.end(),
                                                  [&](const canvas::Rect& r) { return r.Contains({x, y}); });
                if (!excepted && client.PixelAt(x, y) != picture.PixelAt(x, y))
                    ++changed;
            }
        return changed;
    }
    // The client shows the view's picture, its size, and nothing over it.
    bool ShowsPicture()
    {
        return win().Client().Width() == view().Geometry().canvasWidth &&
               win().Client().Height() == view().CanvasHeight() && ChangedOutside(Picture(view()), win().Client()) == 0;
    }

    CLumvexApp app_;  // owns the About box and the file dialog, as in the program
    std::unique_ptr<CLumvexDlg> dlg_;
    std::unique_ptr<Session> session_;
    fs::path dir_;
};

}  // namespace lumvex::testing
