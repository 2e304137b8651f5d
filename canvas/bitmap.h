// canvas/bitmap.h - the pixels the program draws on and shows: the canvas the
// plot is rendered onto, a window's client area, the export tool's picture.
//
// LAYOUT
//   One pixel type, Color: a uint32_t holding 0xFFRRGGBB (alpha always 0xFF,
//   then red, green, blue), the layout of QImage::Format_RGB32 and of a
//   32-bit top-down Windows DIB, so a backend shows the pixels as they are.
//   Colours given to the drawing calls (canvas/painter.h) are the same type:
//   one encoding in and out.
//
// ORIGIN AND STRIDE
//   Pixel (0, 0) is the top-left corner; x grows to the right, y downward.
//   Rows are stored top row first, each Stride() = Width() pixels long (no
//   padding): pixel (x, y) is Bits()[y * Stride() + x].
//
// USAGE
//   canvas::Bitmap canvas(714, 530);          // white
//   {
//       canvas::Painter dc(canvas);           // fresh drawing state for one pass
//       dc.SelectPen({2, canvas::Rgb(0, 0, 223)});
//       dc.MoveTo(0, 0);
//       dc.LineTo(100, 50);
//   }
//   canvas::Color c = canvas.PixelAt(10, 5);  // what was drawn
//   canvas::WritePng(canvas, "plot.png");
//
// A bitmap holds no drawing state: the pen, the font, the origin and the
// background belong to the Painter of one pass.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/big_block.h"

namespace lumvex::canvas {

using Color = uint32_t;  // 0xFFRRGGBB

constexpr Color Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

inline constexpr Color kWhite = Rgb(255, 255, 255);
inline constexpr Color kBlack = Rgb(0, 0, 0);

struct Point { int x = 0; int y = 0; friend bool operator==(Point, Point) = default; };
struct Size { int cx = 0; int cy = 0; friend bool operator==(Size, Size) = default; };
// A rectangle of pixels: its top-left corner and its size.
struct Rect {
    int x = 0, y = 0, cx = 0, cy = 0;
    friend bool operator==(Rect, Rect) = default;
    constexpr bool Empty() const { return cx <= 0 || cy <= 0; }
    constexpr bool Contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + cx && p.y < y + cy; }
};

class Bitmap {
public:
    // A new bitmap is white. A negative size is taken as 0.
    Bitmap(int width, int height)
        : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(size_t(width_) * size_t(height_), kWhite)
    {
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Stride() const { return width_; }  // in pixels
    Color* Bits() { return pixels_.data(); }
    const Color* Bits() const { return pixels_.data(); }
    // Pixel (x, y); out of range gives 0, which no pixel holds.
    Color PixelAt(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return 0;
        return pixels_[size_t(y) * size_t(width_) + size_t(x)];
    }

    friend bool operator==(const Bitmap&, const Bitmap&) = default;

private:
    int width_;
    int height_;
    // The one large block of a canvas: on huge pages where the system has them.
    std::vector<Color, BigBlockAllocator<Color>> pixels_;
};

// Writes the bitmap as an 8-bit PNG: a palette image when it has at most 256
// colours, RGB otherwise. Same pixels, same bytes.
// Returns false (and leaves no partial file) when the file cannot be written.
bool WritePng(const Bitmap& bitmap, const char* path, int width = -1, int height = -1);
// The same, by a path of the system's own kind: on Windows a wide path, so
// that any folder name works.
bool WritePng(const Bitmap& bitmap, const std::filesystem::path& path, int width, int height);
// The same PNG bytes into `out` (replaced); for tests and pipes. The region is
// the bitmap's top-left width x height pixels (-1: all of it).
bool EncodePng(const Bitmap& bitmap, std::vector<uint8_t>& out, int width = -1, int height = -1);

}  // namespace lumvex::canvas
