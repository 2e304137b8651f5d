// A software raster surface with the drawing rules the plot and the window rely on.
//
// Pixel layout: 32 bits a pixel, one uint32_t holding 0xFFRRGGBB (the layout of
// QImage::Format_RGB32 and of a 32-bit top-down DIB). Row-major, top row first,
// origin (0, 0) at the top-left, stride = width pixels (no padding).
//
// Colours passed in are Windows-style COLORREF values 0x00BBGGRR (red in the low
// byte), made with Rgb(); pixels read back are 0xFFRRGGBB, made with Pixel().
//
// Coordinates are integer pixels, x right, y down. A logical point (x, y) lands
// on pixel (x + ox, y + oy), (ox, oy) being the viewport origin. Everything
// outside the surface is clipped; nothing is ever an error.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace lumvex::canvas {

using ColorRef = uint32_t;  // 0x00BBGGRR
using Pixel32 = uint32_t;   // 0xFFRRGGBB

constexpr ColorRef Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}
constexpr Pixel32 Pixel(uint8_t r, uint8_t g, uint8_t b)
{
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
constexpr Pixel32 ToPixel(ColorRef c)
{
    return Pixel(uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF));
}

inline constexpr Pixel32 kWhite = Pixel(255, 255, 255);
inline constexpr Pixel32 kBlack = Pixel(0, 0, 0);

struct Point { int x = 0; int y = 0; friend bool operator==(Point, Point) = default; };
struct Size { int cx = 0; int cy = 0; friend bool operator==(Size, Size) = default; };

enum class BkMode { Opaque, Transparent };

struct Pen {
    int width = 1;             // pixels; 0 draws like 1
    ColorRef color = Rgb(0, 0, 0);
};

// A font: measures and draws UTF-16 text. Built by CreateFont (FreeType on
// Linux, the system's text drawing on Windows).
class Font {
public:
    virtual ~Font() = default;
    // Width and cell height of the text, in pixels.
    virtual Size Extent(std::u16string_view text) const = 0;
    // Draws black glyphs with the top-left of the first cell at pixel (x, y)
    // (device coordinates, already offset by the viewport origin), blended
    // onto what is there. Clipped to the surface.
    virtual void Draw(class Surface& target, int x, int y, std::u16string_view text) const = 0;
    virtual int CellHeight() const = 0;
};

// A font the way the window asks for one: face name, cell height in pixels
// (ascent + descent), weight (0 = don't care, 400 normal, 700 bold).
// Returns nullptr when no face can be had; text calls then draw nothing.
std::shared_ptr<const Font> CreateFont(std::u16string_view face, int cellHeight, int weight);

class Surface {
public:
    // The new surface is white.
    Surface(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Stride() const { return width_; }  // in pixels
    Pixel32* Bits() { return pixels_.data(); }
    const Pixel32* Bits() const { return pixels_.data(); }
    // Device pixel (x, y), ignoring the viewport origin; out of range gives 0.
    Pixel32 PixelAt(int x, int y) const;

    void SetViewportOrg(int ox, int oy) { origin_ = {ox, oy}; }
    Point ViewportOrg() const { return origin_; }

    // Fills the rectangle with the surface's brush, which is always white.
    void PatBlt(int x, int y, int w, int h);
    // Fills the rectangle with any colour (the window's dialog background).
    void FillRect(int x, int y, int w, int h, Pixel32 color);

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
    void LineTo(int x, int y);

    void SelectFont(std::shared_ptr<const Font> font) { font_ = std::move(font); }
    void SetBkMode(BkMode mode) { bkMode_ = mode; }
    void SetBkColor(ColorRef color) { bkColor_ = color; }
    // Text extent in the selected font; {0, 0} without a font.
    Size GetTextExtent(std::u16string_view text) const;
    // Text with the top-left of its first cell at logical (x, y), in black; in
    // opaque mode its cells are first filled with the background colour.
    void TextOut(int x, int y, std::u16string_view text);

    // Copies w x h pixels from `src`, whose corner (sx, sy) is in src's logical
    // coordinates (its viewport origin applies), to logical (x, y) here.
    void BitBlt(int x, int y, int w, int h, const Surface& src, int sx, int sy);

private:
    // Device-coordinate workers (64-bit so logical + origin cannot overflow).
    void FillDevice(int64_t x, int64_t y, int64_t w, int64_t h, Pixel32 color);
    void ThinLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Pixel32 color);
    void WideLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int width, Pixel32 color);

    int width_;
    int height_;
    std::vector<Pixel32> pixels_;
    Point origin_{};
    Point pos_{};
    Pen pen_{};
    std::shared_ptr<const Font> font_;
    BkMode bkMode_ = BkMode::Opaque;
    ColorRef bkColor_ = Rgb(255, 255, 255);
};

// Writes the surface as an 8-bit PNG: a palette image when it has at most 256
// colours, RGB otherwise. Same pixels, same bytes.
// Returns false (and leaves no partial file) when the file cannot be written.
bool WritePng(const Surface& surface, const char* path, int width = -1, int height = -1);
// The same PNG bytes into `out` (replaced); for tests and pipes. The region is
// the surface's top-left width x height pixels (-1: all of it).
bool EncodePng(const Surface& surface, std::vector<uint8_t>& out, int width = -1, int height = -1);

}  // namespace lumvex::canvas
