// The words the plot and its boxes show beyond the original's own labels (the
// scales' unit labels, plot/scales.h): the unit of a view zoomed to seconds,
// the curve cursor's and the A/B markers' words. Their one home is the
// program's messages (res/messages.h, kPlotTexts); plot/ is handed them.
#pragma once

#include <string_view>

namespace lumvex {

struct PlotTexts {
    // The time axis of a view zoomed in to seconds, eight characters as the
    // other unit labels are; short, as the margin right of the plot is.
    std::u16string_view secondsLabel;
    // A graph read at a time it has no voltage for.
    std::u16string_view curveNotStarted;
    std::u16string_view curveEnded;
    std::u16string_view curveNoPoints;
    // The markers' letters, and the box that compares the graphs between them.
    std::u16string_view markerA;
    std::u16string_view markerB;
    std::u16string_view deltaTime;        // before the time between the markers
    std::u16string_view difference;       // before a graph's voltage difference
    std::u16string_view millivoltsPerMinute;  // after its rate
    std::u16string_view noRate;           // the rate when both markers stand at one time
};

}  // namespace lumvex
