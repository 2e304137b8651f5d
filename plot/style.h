// How the plot and the window's own texts look: the colours of the graph
// slots and the fonts asked for.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "canvas/painter.h"
#include "graphs/graph_record.h"

namespace lumvex {

// A graph's curve, start mark and legend line take its slot's colour: slot 1
// blue, 2 red, 3 green, 4 cyan, 5 yellow, each component at 223.
inline constexpr std::array<canvas::Color, kSlotCount> kSlotColors = {
    canvas::Rgb(0, 0, 223), canvas::Rgb(223, 0, 0), canvas::Rgb(0, 223, 0), canvas::Rgb(0, 223, 223),
    canvas::Rgb(223, 223, 0),
};

// The A/B markers: dashed vertical lines, kMarkerDash pixels drawn and
// kMarkerGap left out, in a colour no grid line or curve has.
inline constexpr canvas::Color kMarkerColor = canvas::Rgb(160, 0, 160);
inline constexpr int kMarkerDash = 4;
inline constexpr int kMarkerGap = 3;

// A font as the plot and the window ask for one: face name, cell height in
// pixels, weight (0: don't care).
struct FontRequest {
    std::u16string_view face;
    int cellHeight;
    int weight;
};

// The plot's labels and legend names: "Arial" in a 16-pixel cell, weight 500.
// lumvex-plot also names this face's file when it is built (resolve_face.cpp).
inline constexpr FontRequest kLabelFont{u"Arial", 16, 500};
// The window's own texts, made by each paint: the empty-state text and the
// readout. The same face and cell, the weight left to the font.
inline constexpr FontRequest kWindowFont{u"Arial", 16, 0};

inline std::shared_ptr<const canvas::Font> MakeFont(const FontRequest& r)
{
    return canvas::CreateFont(r.face, r.cellHeight, r.weight);
}
inline std::shared_ptr<const canvas::Font> LabelFont() { return MakeFont(kLabelFont); }
inline std::shared_ptr<const canvas::Font> WindowFont() { return MakeFont(kWindowFont); }

}  // namespace lumvex
