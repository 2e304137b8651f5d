// The main window: its place and size on the screen, the menu commands with
// the Add-graph load, the recordings followed as they are written, and the
// picture saved and copied. What the plot shows and how it answers the
// pointer and the keys is the plot view's (plot/view.h): the window forwards
// its events there and paints what it draws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <span>
#include <string>

#include "app/recording_watch.h"
#include "canvas/painter.h"
#include "graphs/graph_store.h"
#include "platform/dialog.h"
#include "plot/view.h"

namespace lumvex {

class CLumvexDlg : public platform::Dialog {
public:
    // With `follow`, each recording loaded is followed as its file grows;
    // without, the picture stays as it was loaded.
    explicit CLumvexDlg(bool follow = true);
    ~CLumvexDlg() override;

    // The plot on show, as the window's gestures have left it.
    const PlotView& View() const { return m_view; }

    // The window's events.
    bool OnInitDialog() override;
    bool PaintsItself() const override { return true; }
    void OnPaint() override;
    void OnMouse(const platform::MouseEvent& event) override;
    void OnWheel(const platform::WheelEvent& event) override;
    bool OnKey(const platform::KeyEvent& event) override;
    bool OnCommand(uint32_t id) override;
    void OnFiles(platform::FilesFrom from, std::span<const std::filesystem::path> files) override;
    void OnSettingChange() override;
    void OnTimer(uint32_t id) override;
    platform::IconHandle OnQueryDragIcon() override { return m_hIcon; }

private:
    // The mouse, forwarded: the left button held shows the readout. Beyond
    // the window of old: the right button held shows the curve cursor, a
    // drag with the middle button or Shift and the left one pans, one with
    // Ctrl and the left button draws the rectangle to zoom to.
    void OnLButtonDown(uint32_t flags, canvas::Point point);
    void OnLButtonUp(uint32_t flags, canvas::Point point);
    void OnMButtonDown(uint32_t flags, canvas::Point point);
    void OnMButtonUp(uint32_t flags, canvas::Point point);
    void OnRButtonDown(uint32_t flags, canvas::Point point);
    void OnMouseMove(uint32_t flags, canvas::Point point);
    void OnRButtonUp(uint32_t flags, canvas::Point point);
    // Zoom, pan and the markers: the picture is drawn anew when the view
    // changed.
    void Explored(bool changed);
    // Whether the plot takes the user's gestures now: graphs on show and no
    // load, dialog or box of the window's own running.
    bool Explorable() const;
    // Files named on the command line or dropped on the window load as
    // "Добавить график" loads a chosen one; Ctrl+S saves and Ctrl+C copies
    // the picture on show.
    void OnOpenFiles(std::span<const std::filesystem::path> files);
    void OnSavePicture();
    void OnCopyPicture();

    // Menu commands.
    void OnAddGraph();
    void OnDeleteAll();
    void OnDeleteGraph(int n);
    void OnLineWidth(int32_t width);
    void OnAbout();

    // Draws the canvas anew from the view and asks for a repaint; while the
    // files of one batch load, the paint draws it (m_renderDeferred).
    void RenderPlot();
    // The rendering pass itself.
    void DrawCanvas();
    // The canvas the screen's metrics ask for.
    canvas::Size CanvasSize() const;
    void ReadMetrics();
    // The store changed: the view shows what it holds now.
    void Carry(FollowUp followUp);
    // The Add-graph load of a file already chosen, with its messages.
    void LoadGraph(const std::filesystem::path& path, const std::u16string& name);
    // What the followed files' loggers wrote since the last look, read into
    // the plot, with the loads' warnings; the timer runs while any is followed.
    void OnFollow();
    void KeepWatching();

    platform::IconHandle m_hIcon;
    // The canvas: the picture on show, drawn by each rendering pass and copied
    // by each paint, each through a painter of its own. As tall as the
    // tallest plot the screen allows; made by the first rendering pass.
    std::unique_ptr<canvas::Bitmap> m_canvasBitmap;
    std::future<std::unique_ptr<canvas::Bitmap>> m_canvasAhead;  // being made beside the first loads
    bool m_metricsRead = false;  // OnInitDialog has read the screen's metrics
    // The screen's metrics the window is placed and sized by.
    int32_t m_frameWidth = 0;
    int32_t m_frameHeight = 0;
    int32_t m_captionHeight = 0;
    int32_t m_menuHeight = 0;
    int32_t m_screenWidth = 0;
    // The graph store (about 900 KB inline: this object lives on the heap).
    GraphStore m_store;
    PlotView m_view;
    // The loaded recordings whose files are followed, slot for slot.
    bool m_follow;
    RecordingWatch m_watch;
    // A load, a file dialog or a message box of these commands is running:
    // files dropped meanwhile are not taken, and the plot is not explored.
    bool m_busy = false;
    // Files of one batch are loading: the picture is drawn once, after the
    // last of them, or by a paint that comes sooner.
    bool m_renderDeferred = false;
    bool m_renderPending = false;
    // The button whose drag pans the view or draws its zoom rectangle.
    platform::MouseButton m_dragButton = platform::MouseButton::None;
};

}  // namespace lumvex
