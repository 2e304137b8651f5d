// canvas/vector.h - the picture a rendering pass draws, kept as lines, fills
// and texts instead of pixels, and written as SVG or PDF.
//
// A VectorPainter is the Surface (canvas/painter.h) that keeps what a pass
// draws: the same calls that light a Painter's pixels become a
// VectorPicture, in the same device pixels, so a vector picture and the PNG
// show one plot laid out once.
//   - Consecutive lines in one pen and clip, each from where the last ended,
//     are one polyline with the points the pass gave. Odd widths run through
//     pixel centres and even ones along pixel corners, as the raster's pens
//     do; wide pens have round ends, thin ones end flat as the raster's end
//     pixel does; joins are round.
//   - Text keeps its characters, its face and size, and the pen position the
//     raster draws each character at; an opaque text first fills its cells.
//
// USAGE
//   canvas::VectorPainter dc(714, 530);     // the page, in pixels
//   DrawPlot(dc, map, graphs, lineWidth);    // any pass that draws on a Surface
//   std::string svg = canvas::EncodeSvg(dc.Picture());
//
// The SVG writer is ours and serves every platform; the PDF comes from cairo,
// opened when the first PDF is written (Linux). Both give the page the
// picture's pixels at 96 per inch, and the same picture gives the same bytes:
// no dates, no generated names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "canvas/painter.h"

namespace lumvex::canvas {

// A point of a vector picture, in device pixels.
struct VectorPoint {
    int64_t x = 0, y = 0;
    friend bool operator==(VectorPoint, VectorPoint) = default;
};

struct VectorLine {
    Pen pen;
    int clip = -1;  // index into VectorPicture::clips; -1: not clipped
    std::vector<VectorPoint> points;
};

struct VectorFill {
    Rect rect;  // device pixels, of positive extent
    Color color;
};

struct VectorText {
    int x = 0, y = 0;  // device pixel of the first cell's top-left corner
    Size extent;       // the cells, as the font measures them
    int face = 0;      // index into VectorPicture::faces
    std::optional<Color> background;  // opaque text: its cells' fill
    std::u16string text;
    std::vector<PlacedGlyph> glyphs;
};

struct VectorPicture {
    int width = 0, height = 0;  // the page, in pixels
    std::vector<FaceSpec> faces;
    std::vector<Rect> clips;
    std::vector<std::variant<VectorFill, VectorLine, VectorText>> items;  // in drawing order
};

class VectorPainter final : public Surface {
public:
    // A page of width x height pixels with nothing drawn on it.
    VectorPainter(int width, int height);
    VectorPainter(const VectorPainter&) = delete;
    VectorPainter& operator=(const VectorPainter&) = delete;

    const VectorPicture& Picture() const { return picture_; }

    void SetViewportOrg(int ox, int oy) override { origin_ = {ox, oy}; }
    Point ViewportOrg() const override { return origin_; }
    void PatBlt(int x, int y, int w, int h) override { FillRect(x, y, w, h, kWhite); }
    void FillRect(int x, int y, int w, int h, Color color) override;
    void SelectPen(const Pen& pen) override { pen_ = pen; }
    const Pen& CurrentPen() const override { return pen_; }
    void MoveTo(int x, int y) override { pos_ = {x, y}; }
    Point CurrentPosition() const override { return pos_; }
    void LineTo(int x, int y) override;
    void SetLineClip(std::optional<Rect> clip) override;
    void SelectFont(std::shared_ptr<const Font> font) override { font_ = std::move(font); }
    void SetBkMode(BkMode mode) override { bkMode_ = mode; }
    void SetBkColor(Color color) override { bkColor_ = color; }
    Size GetTextExtent(std::u16string_view text) const override;
    void TextOut(int x, int y, std::u16string_view text) override;

private:
    int FaceIndex(const Font& font);

    VectorPicture picture_;
    Point origin_{};
    Point pos_{};
    Pen pen_{};
    std::shared_ptr<const Font> font_;
    int clip_ = -1;
    BkMode bkMode_ = BkMode::Opaque;
    Color bkColor_ = kWhite;
    std::vector<std::pair<const Font*, int>> fontFaces_;
};

// The picture as an SVG 1.1 document (UTF-8).
std::string EncodeSvg(const VectorPicture& picture);

// Whether PDFs can be written here: cairo is there to be opened (Linux).
// When not, `why` (if given) says why, in English.
bool PdfAvailable(std::string* why = nullptr);
// The picture as a PDF of one page, its text in its own faces embedded as
// subsets. False (and `why` in English) when cairo cannot be had or fails.
bool EncodePdf(const VectorPicture& picture, std::vector<uint8_t>& out, std::string& why);

// The kinds of picture the programs write, and the one a file name's
// extension names (".png", ".svg", ".pdf", in any case).
enum class PictureFormat : uint8_t { Png, Svg, Pdf };
std::optional<PictureFormat> PictureFormatOf(const std::filesystem::path& name);
std::optional<PictureFormat> PictureFormatNamed(std::string_view name);  // "png", "svg", "pdf"
// Whether this build and system write the format.
bool PictureFormatAvailable(PictureFormat format);

// What `draw` draws on a page of width x height pixels as an SVG or a PDF:
// the one way both programs make them, so the same view gives the same
// bytes. False with `why` (English) when it cannot be made.
bool EncodeVectorPicture(PictureFormat format, int width, int height, const std::function<void(Surface&)>& draw,
                         std::vector<uint8_t>& out, std::string& why);

// Writes `bytes` in place of `target` (a name ReplaceTarget gave,
// base/replace_target.h) as the PNG is written: into a fresh file beside it
// (FileBeside), then renamed over it, so no reader sees half a picture and a
// failure leaves what was there.
bool WriteFileBytes(const std::filesystem::path& target, const std::vector<uint8_t>& bytes);

// The picture both programs write in place of `target` (ReplaceTarget's
// answer): the PNG of `raster`'s top-left width x height pixels, drawn
// already, or the SVG or PDF of what `draw` draws on a page of that size
// (`raster` may then be null). False, with `why` when it can say, when
// nothing was written.
bool WritePicture(PictureFormat format, const std::filesystem::path& target, const Bitmap* raster, int width,
                  int height, const std::function<void(Surface&)>& draw, std::string& why);

}  // namespace lumvex::canvas
