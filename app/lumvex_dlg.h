// The main window: the one record of the running program's state, its
// painting and readout, the menu commands and the Add-graph load.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "canvas/painter.h"
#include "graphs/graph_store.h"
#include "platform/dialog.h"
#include "plot/curve_reading.h"
#include "plot/mapping.h"

namespace lumvex {

class CLumvexDlg : public platform::Dialog {
public:
    CLumvexDlg();
    ~CLumvexDlg() override;

    bool OnInitDialog() override;
    const platform::MessageMap* GetMessageMap() const override;
    static const platform::MessageMap* StaticMessageMap();

    // Message handlers.
    void OnPaint();
    platform::IconHandle OnQueryDragIcon();
    void OnLButtonDown(uint32_t flags, canvas::Point point);
    void OnLButtonUp(uint32_t flags, canvas::Point point);
    void OnSettingChange();
    void OnCancel() override { platform::Dialog::OnCancel(); }

    // Beyond the menu: inputs the window of old ignored. The right button
    // held shows the curve cursor; files named on the command line or dropped
    // on the window load as "Добавить график" loads a chosen one; Ctrl+S saves
    // and Ctrl+C copies the picture on show.
    void OnRButtonDown(uint32_t flags, canvas::Point point);
    void OnRButtonDrag(uint32_t flags, canvas::Point point);
    void OnRButtonUp(uint32_t flags, canvas::Point point);
    void OnOpenFiles(std::span<const std::filesystem::path> files);
    void OnSavePicture();
    void OnCopyPicture();

    // Menu commands.
    void OnAddGraph();
    void OnDeleteAll();
    void OnDeleteGraph1() { DeleteGraph(1); }
    void OnDeleteGraph2() { DeleteGraph(2); }
    void OnDeleteGraph3() { DeleteGraph(3); }
    void OnDeleteGraph4() { DeleteGraph(4); }
    void OnDeleteGraph5() { DeleteGraph(5); }
    void OnLineWidth1() { SetLineWidth(1); }
    void OnLineWidth2() { SetLineWidth(2); }
    void OnLineWidth3() { SetLineWidth(3); }
    void OnAbout();

    // Redraws the canvas from the store and asks for a repaint.
    void RenderPlot();

    // State. The canvas is its bitmap alone: each rendering pass and each
    // paint draws through a painter of its own, so no drawing state outlives a
    // pass. The file, its length, the read buffer and the line belong to the
    // reader (graphs/recording_reader). The graph store and the scales of the
    // last rendering pass are objects of their own; the fields that name their
    // parts are read-only views of them, declared after them.
    platform::IconHandle m_hIcon;
    std::u16string m_text;
    std::unique_ptr<canvas::Bitmap> m_canvasBitmap;
    std::u16string m_fileName;
    int32_t m_cursorX = 0;
    int32_t m_cursorY = 0;
    int32_t m_canvasWidth = 0;
    int32_t m_plotWidth = 0;
    int32_t m_cursorShown = 0;
    int32_t m_frameWidth = 0;
    int32_t m_frameHeight = 0;
    int32_t m_captionHeight = 0;
    int32_t m_menuHeight = 0;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    int32_t m_canvasHeight = kEmptyCanvasHeight;
    int32_t m_maxPlotHeight = 0;
    int32_t m_lineWidth = 2;
    // The graph store, and views of it under the names the window has always
    // read it by: the five slots, their count and the unit values are shown in.
    GraphStore m_store;
    const GraphSlots& m_graphs = m_store.Slots();
    const int32_t& m_graphCount = m_store.Count();
    const int32_t& m_valueResolution = m_store.Unit();

    // What the canvas's pixels stand for, from the last rendering pass, and
    // views of its scales.
    PlotMapping m_plot;
    const int32_t& m_maxTime = m_plot.value.maxTime;
    const int32_t& m_valueStep = m_plot.value.valueStep;
    const int32_t& m_divisionHeight = m_plot.value.divisionHeight;
    const int32_t& m_plotHeight = m_plot.value.plotHeight;
    const int32_t& m_minDivision = m_plot.value.minDivision;
    const int32_t& m_maxDivision = m_plot.value.maxDivision;
    const int32_t& m_secondsPerPixel = m_plot.time.secondsPerPixel;
    const std::u16string_view& m_timeUnitLabel = m_plot.time.unitLabel;

    // The curve cursor while the right button is held: a vertical line at the
    // pointer's time across the plot and a box with that time and each
    // graph's recorded voltage then. Drawn by the paint over the copied
    // canvas, which it never changes; `line` and `box` are where it is drawn
    // (client pixels), so that a move repaints only those.
    struct CurveCursor {
        bool shown = false;
        canvas::Point pointer;
        platform::PixelRect line{}, box{};
        std::u16string time;
        std::vector<std::u16string> readings;  // one per graph on show, slot 1 first
    };
    CurveCursor m_curveCursor;
    // Each graph's samples in time order, made by each rendering pass.
    std::vector<CurveTimeIndex> m_curveIndex;
    // A load, a file dialog or a message box of these commands is running:
    // files dropped meanwhile are not taken.
    bool m_busy = false;

private:
    void ReadMetrics();
    PlotGeometry Geometry() const { return {m_plotWidth, m_canvasWidth, m_maxPlotHeight}; }
    // The canvas is as tall as the tallest plot, and never less than the empty window.
    int32_t CanvasHeightNeeded() const { return std::max(Geometry().MaxCanvasHeight(), kEmptyCanvasHeight); }
    void DeleteGraph(int n);
    void SetLineWidth(int32_t width);
    void Carry(FollowUp followUp);
    void DrawReadout(canvas::Painter& dc);
    // The Add-graph load of a file already chosen, with its messages.
    void LoadGraph(const std::filesystem::path& path, std::u16string name);
    void LayoutCurveCursor(canvas::Point pointer);
    void InvalidateCurveCursor();
    void DrawCurveCursor(canvas::Painter& dc);
};

}  // namespace lumvex
