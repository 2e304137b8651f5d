// Window geometry derived from the screen, shared by the viewer and the export
// tool, and the canvas's layout around the plot.
#pragma once

#include <cstdint>

namespace lumvex {

// The canvas around the plot: the plot's top-left corner lies kPlotLeft pixels
// from the canvas's left edge and kPlotTop from its top. The value labels take
// the left margin, the time unit label the right one, the time labels the
// bottom one.
inline constexpr int32_t kPlotLeft = 50;
inline constexpr int32_t kPlotRight = 64;
inline constexpr int32_t kPlotTop = 10;
inline constexpr int32_t kPlotBottom = 20;
inline constexpr int32_t kCanvasMarginWidth = kPlotLeft + kPlotRight;
inline constexpr int32_t kCanvasMarginHeight = kPlotTop + kPlotBottom;

// The height of the window's client area while no graph is on show.
inline constexpr int32_t kEmptyCanvasHeight = 50;

// The screen as the window sees it. On Linux the window manager draws frame
// and caption outside the client area, so those are 0 there.
struct ScreenMetrics {
    int32_t frameWidth = 0;     // dialog frame, each side
    int32_t frameHeight = 0;
    int32_t captionHeight = 0;
    int32_t menuHeight = 19;    // one-line menu bar
    int32_t screenWidth = 1920;
    int32_t screenHeight = 1080;  // client height of a full-screen window
};

struct PlotGeometry {
    int32_t plotWidth;      // widest multiple of 600 leaving the canvas margins; never below 600
    int32_t canvasWidth;    // plotWidth and the margins
    int32_t maxPlotHeight;  // tallest plot that fits the screen

    // The canvas a rendering pass needs: as tall as the tallest plot can ask for.
    int32_t MaxCanvasHeight() const { return maxPlotHeight + kCanvasMarginHeight; }
};

inline PlotGeometry ComputeGeometry(const ScreenMetrics& m)
{
    PlotGeometry g{};
    g.maxPlotHeight = m.screenHeight - 2 * m.frameHeight - kCanvasMarginHeight - m.menuHeight;
    // The side borders count as the frame's top and bottom do: the whole
    // window fits the screen's width. Windows' 3-pixel dialog frames leave
    // the common widths as they were (1920 still gives 1800); a window
    // manager's thicker borders (5 pixels) give a narrower plot.
    g.plotWidth = 600 * ((m.screenWidth - 2 * m.frameWidth - kCanvasMarginWidth) / 600);
    if (g.plotWidth < 600)
        g.plotWidth = 600;  // a narrow screen still gets a usable plot
    g.canvasWidth = g.plotWidth + kCanvasMarginWidth;
    return g;
}

}  // namespace lumvex
