// The drawing state of one pass over a bitmap and the drawing rules the plot
// and the window rely on. A Painter is made fresh for each pass (a paint, a
// rendering pass) and holds what a device context holds on Windows: the
// viewport origin, the pen and its current position, the font, and the
// background colour and mode. Its target's pixels outlive it; its state does
// not, so no pass inherits the state another one left.
//
// Coordinates are integer pixels, x right, y down. A logical point (x, y)
// lands on pixel (x + ox, y + oy), (ox, oy) being the viewport origin.
// Everything outside the bitmap is clipped; nothing is ever an error.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "canvas/bitmap.h"

namespace lumvex::canvas {

enum class BkMode { Opaque, Transparent };

struct Pen {
    int width = 1;  // pixels; 0 draws like 1
    Color color = kBlack;
};

// A font: measures and draws UTF-16 text. Built by CreateFont (FreeType on
// Linux, the system's text drawing on Windows).
class Font {
public:
    virtual ~Font() = default;
    // Width and cell height of the text, in pixels.
    virtual Size Extent(std::u16string_view text) const = 0;
    // Draws black glyphs with the top-left of the first cell at pixel (x, y)
    // (already offset by the viewport origin), blended onto what is there.
    // Clipped to the bitmap.
    virtual void Draw(Bitmap& target, int x, int y, std::u16string_view text) const = 0;
    virtual int CellHeight() const = 0;
};

// A font the way the window asks for one: face name, cell height in pixels
// (ascent + descent), weight (0 = don't care, 400 normal, 700 bold).
// Returns nullptr when no face can be had; text calls then draw nothing.
std::shared_ptr<const Font> CreateFont(std::u16string_view face, int cellHeight, int weight);

class Painter {
public:
    // A new pass starts with the origin at (0, 0), a black one-pixel pen at
    // (0, 0), no font, and an opaque white background.
    explicit Painter(Bitmap& target) : target_(target) {}
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    Bitmap& Target() { return target_; }
    const Bitmap& Target() const { return target_; }

    void SetViewportOrg(int ox, int oy) { origin_ = {ox, oy}; }
    Point ViewportOrg() const { return origin_; }

    // Fills the rectangle with the brush, which is always white.
    void PatBlt(int x, int y, int w, int h);
    // Fills the rectangle with any colour (the window's dialog background).
    void FillRect(int x, int y, int w, int h, Color color);

    void SelectPen(const Pen& pen) { pen_ = pen; }
    const Pen& CurrentPen() const { return pen_; }
    void MoveTo(int x, int y) { pos_ = {x, y}; }
    Point CurrentPosition() const { return pos_; }
    // A line from the current position to (x, y), which becomes current.
    // Width 1: a Bresenham line without its end pixel; where the ideal line
    // passes half-way between two pixels, the upper one (x-major lines) or the
    // left one (y-major) is lit, as in GDI's cosmetic lines. Wider: every pixel whose
    // centre lies within width/2 of the segment (round ends). Odd widths centre
    // on the pixels the line passes through; even ones on the pixel corners
    // half a pixel up and left of them (width 2 lights the line's row and the
    // row above), so both are symmetric about the pen's path.
    // A zero-length segment (to the current position) lights nothing at
    // width 1; wider, the round dot of the pen there, which is part of the
    // round end of a segment just drawn to that point with the same pen:
    // after such a segment it changes no pixel (painter.cpp says why).
    void LineTo(int x, int y);
    // Lines light only pixels inside `clip` (device pixels, the origin not
    // applied); each lights exactly the pixels of the unclipped line that lie
    // there. Text, fills and copies are not clipped. nullopt: the whole bitmap.
    void SetLineClip(std::optional<Rect> clip) { lineClip_ = clip; }

    void SelectFont(std::shared_ptr<const Font> font) { font_ = std::move(font); }
    void SetBkMode(BkMode mode) { bkMode_ = mode; }
    void SetBkColor(Color color) { bkColor_ = color; }
    // Text extent in the selected font; {0, 0} without a font.
    Size GetTextExtent(std::u16string_view text) const;
    // Text with the top-left of its first cell at logical (x, y), in black; in
    // opaque mode its cells are first filled with the background colour.
    void TextOut(int x, int y, std::u16string_view text);

    // Copies w x h pixels of `src`, from its pixel (sx, sy), to logical (x, y)
    // here. The source may be the target itself; overlapping rows are copied
    // so that no row is overwritten before it is read.
    void BitBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy);

private:
    Bitmap& target_;
    Point origin_{};
    Point pos_{};
    Pen pen_{};
    std::shared_ptr<const Font> font_;
    std::optional<Rect> lineClip_;
    BkMode bkMode_ = BkMode::Opaque;
    Color bkColor_ = kWhite;
};

}  // namespace lumvex::canvas
