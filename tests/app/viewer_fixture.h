// Drives the viewer through the headless backend, as a user would.
#pragma once

#include <gtest/gtest.h>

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
        dlg_ = std::make_unique<CLumvexDlg>();
        app_.m_pMainWnd = dlg_.get();
        session_ = std::make_unique<Session>(*dlg_);
    }

    CLumvexDlg& dlg() { return *dlg_; }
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

    CLumvexApp app_;  // owns the About box and the file dialog, as in the program
    std::unique_ptr<CLumvexDlg> dlg_;
    std::unique_ptr<Session> session_;
    fs::path dir_;
};

}  // namespace lumvex::testing
