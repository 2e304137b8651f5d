// The face RenderPlot draws every text of the plot in, as it asks for it.
#pragma once

#include <string_view>

namespace lumvex {

inline constexpr std::u16string_view kPlotFace = u"Arial";
inline constexpr int kPlotFaceHeight = 16;
inline constexpr int kPlotFaceWeight = 500;  // below 600: the regular face
inline constexpr bool kPlotFaceBold = kPlotFaceWeight >= 600;

}  // namespace lumvex
