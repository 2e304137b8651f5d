// The main window: the one record of the running program's state, its
// painting and readout, the menu commands and the Add-graph load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "canvas/surface.h"
#include "graphs/graph_record.h"
#include "graphs/recording_reader.h"
#include "platform/dialog.h"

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

    // The readout's two lines for the press point and the scales on show.
    std::u16string ReadoutTime() const;
    std::u16string ReadoutVoltage() const;

    // State, in the window's declaration order. The canvas surface stands for
    // the memory drawing context with its bitmap; the file, its length, the
    // read buffer and the line belong to the reader (graphs/recording_reader).
    platform::IconHandle m_hIcon;
    std::u16string m_text;
    std::u16string m_timeUnitLabel;
    std::unique_ptr<canvas::Surface> m_memDC;
    std::u16string m_fileName;
    int32_t m_cursorX = 0;
    int32_t m_cursorY = 0;
    int32_t m_maxTime = 0;
    int32_t m_valueResolution = kThousandths;
    int32_t m_secondsPerPixel = 0;
    int32_t m_canvasWidth = 0;
    int32_t m_plotWidth = 0;
    int32_t m_cursorShown = 0;
    int32_t m_valueStep = 10;
    int32_t m_divisionHeight = 20;
    int32_t m_plotHeight = 20;
    int32_t m_minDivision = 0;
    int32_t m_maxDivision = 1;
    int32_t m_frameWidth = 0;
    int32_t m_frameHeight = 0;
    int32_t m_captionHeight = 0;
    int32_t m_menuHeight = 0;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    int32_t m_canvasHeight = 50;
    int32_t m_maxPlotHeight = 0;
    int32_t m_lineWidth = 2;
    GraphSlots m_graphs;
    int32_t m_graphCount = 0;

private:
    void ReadMetrics();
    void DeleteGraph(int n);
    void SetLineWidth(int32_t width);
    void Carry(FollowUp followUp);
    void DrawReadout(canvas::Surface& dc);
};

}  // namespace lumvex
