// Window geometry derived from the screen, shared by the viewer and the export tool.
#pragma once

#include <cstdint>

namespace lumvex {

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
    int32_t plotWidth;      // widest multiple of 600 leaving 114 pixels; never below 600
    int32_t canvasWidth;    // plotWidth + 114
    int32_t maxPlotHeight;  // tallest plot that fits the screen
};

inline PlotGeometry ComputeGeometry(const ScreenMetrics& m)
{
    PlotGeometry g{};
    g.maxPlotHeight = m.screenHeight - 2 * m.frameHeight - 30 - m.menuHeight;
    g.plotWidth = 600 * ((m.screenWidth - 114) / 600);
    if (g.plotWidth < 600)
        g.plotWidth = 600;  // a narrow screen still gets a usable plot
    g.canvasWidth = g.plotWidth + 114;
    return g;
}

}  // namespace lumvex
