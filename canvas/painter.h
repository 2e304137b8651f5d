// The drawing state of one pass and the drawing rules the plot and the window
// rely on. A Surface (a Painter over a bitmap, or the VectorPainter of a
// vector picture) is made fresh for each pass (a paint, a rendering pass)
// and holds what a device context holds on Windows: the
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
#include <string>
#include <string_view>
#include <vector>

#include "canvas/bitmap.h"

namespace lumvex::canvas {

enum class BkMode { Opaque, Transparent };

struct Pen {
    int width = 1;  // pixels; 0 draws like 1
    Color color = kBlack;
};

// A face a font draws with, as pictures that keep text as text name it
// (canvas/vector.h).
struct FaceSpec {
    std::string family;    // as the face names itself, UTF-8 ("Liberation Sans")
    std::string file;      // its font file, where the system has one to name; else empty
    int index = 0;         // the face's index in that file
    int emPixels = 0;      // the em square the glyphs are scaled to
    int ascent = 0;        // the baseline's depth below the top of the cell
    bool bold = false;
};

// A character of a text as the font sets it: its code point, its glyph in the
// face (0 where the font cannot say), and its pen position from the text's
// left edge, in the whole pixels Draw places it at.
struct PlacedGlyph {
    char32_t code;
    uint32_t glyph;
    int x;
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
    // The face and size, and each code point of `text` where Draw puts it
    // (a lone surrogate stands as U+FFFD): a vector picture sets its text
    // at the raster's places.
    virtual FaceSpec Face() const = 0;
    virtual std::vector<PlacedGlyph> Place(std::u16string_view text) const = 0;
};

// A font the way the window asks for one: face name, cell height in pixels
// (ascent + descent), weight (0 = don't care, 400 normal, 700 bold).
// Returns nullptr when no face can be had; text calls then draw nothing.
std::shared_ptr<const Font> CreateFont(std::u16string_view face, int cellHeight, int weight);

// The drawing calls of one pass with the state they work in, as a device
// context holds it on Windows: the viewport origin, the pen and its current
// position, the line clip, the font, and the background colour and mode. The
// rendering pass draws through this, so one pass makes every kind of
// picture: Painter below lights a bitmap's pixels, canvas::VectorPainter
// (canvas/vector.h) keeps the lines, fills and texts for an SVG or a PDF.
// Each implementation keeps the state the same way; only what the calls
// leave behind differs.
class Surface {
public:
    virtual ~Surface() = default;

    virtual void SetViewportOrg(int ox, int oy) = 0;
    virtual Point ViewportOrg() const = 0;

    // Fills the rectangle with the brush, which is always white.
    virtual void PatBlt(int x, int y, int w, int h) = 0;
    // Fills the rectangle with any colour (the window's dialog background).
    virtual void FillRect(int x, int y, int w, int h, Color color) = 0;

    virtual void SelectPen(const Pen& pen) = 0;
    virtual const Pen& CurrentPen() const = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual Point CurrentPosition() const = 0;
    // A line from the current position to (x, y), which becomes current; the
    // pixels it lights are Painter::LineTo's.
    virtual void LineTo(int x, int y) = 0;
    // Lines light only pixels inside `clip` (device pixels, the origin not
    // applied). Text, fills and copies are not clipped. nullopt: everything.
    virtual void SetLineClip(std::optional<Rect> clip) = 0;

    virtual void SelectFont(std::shared_ptr<const Font> font) = 0;
    virtual void SetBkMode(BkMode mode) = 0;
    virtual void SetBkColor(Color color) = 0;
    // Text extent in the selected font; {0, 0} without a font.
    virtual Size GetTextExtent(std::u16string_view text) const = 0;
    // Text with the top-left of its first cell at logical (x, y), in black; in
    // opaque mode its cells are first filled with the background colour.
    virtual void TextOut(int x, int y, std::u16string_view text) = 0;
};

// A Surface over a bitmap's pixels.
class Painter final : public Surface {
public:
    // A new pass starts with the origin at (0, 0), a black one-pixel pen at
    // (0, 0), no font, and an opaque white background.
    explicit Painter(Bitmap& target) : target_(target) {}
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    Bitmap& Target() { return target_; }
    const Bitmap& Target() const { return target_; }

    void SetViewportOrg(int ox, int oy) override { origin_ = {ox, oy}; }
    Point ViewportOrg() const override { return origin_; }

    void PatBlt(int x, int y, int w, int h) override;
    void FillRect(int x, int y, int w, int h, Color color) override;

    void SelectPen(const Pen& pen) override { pen_ = pen; }
    const Pen& CurrentPen() const override { return pen_; }
    void MoveTo(int x, int y) override { pos_ = {x, y}; }
    Point CurrentPosition() const override { return pos_; }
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
    void LineTo(int x, int y) override;
    // Each clipped line lights exactly the pixels of the unclipped line that
    // lie inside the clip.
    void SetLineClip(std::optional<Rect> clip) override { lineClip_ = clip; }

    void SelectFont(std::shared_ptr<const Font> font) override { font_ = std::move(font); }
    void SetBkMode(BkMode mode) override { bkMode_ = mode; }
    void SetBkColor(Color color) override { bkColor_ = color; }
    Size GetTextExtent(std::u16string_view text) const override;
    void TextOut(int x, int y, std::u16string_view text) override;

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
