// canvas::CreateFont on Windows: the system's own fonts and text drawing.
// Widths come from GetTextExtentPoint32W, the same call placement uses, and the
// glyphs are drawn by TextOutW onto the canvas's own pixels, so labels look
// exactly as the system draws text; lines and fills stay the canvas's own.
#include "canvas/windows_api.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "base/utf.h"
#include "canvas/painter.h"

namespace lumvex::canvas {

namespace {

class GdiFont final : public Font {
public:
    GdiFont(HFONT font, HDC dc, int cellHeight) : font_(font), dc_(dc), cellHeight_(cellHeight) {}
    ~GdiFont() override
    {
        DeleteDC(dc_);
        DeleteObject(font_);
    }
    GdiFont(const GdiFont&) = delete;
    GdiFont& operator=(const GdiFont&) = delete;

    Size Extent(std::u16string_view text) const override
    {
        const std::wstring w = Wide(text);
        SIZE size{};
        if (!GetTextExtentPoint32W(dc_, w.c_str(), static_cast<int>(w.size()), &size))
            return {0, cellHeight_};
        return {size.cx, size.cy};
    }

    int CellHeight() const override { return cellHeight_; }

    FaceSpec Face() const override
    {
        FaceSpec spec;
        wchar_t name[LF_FACESIZE] = {};
        if (GetTextFaceW(dc_, LF_FACESIZE, name) > 0)
            spec.family = Utf8(FromWide(std::wstring_view(name, wcsnlen(name, LF_FACESIZE))));
        TEXTMETRICW metrics{};
        if (GetTextMetricsW(dc_, &metrics)) {
            spec.emPixels = static_cast<int>(metrics.tmHeight - metrics.tmInternalLeading);
            spec.ascent = static_cast<int>(metrics.tmAscent);
            spec.bold = metrics.tmWeight >= FW_SEMIBOLD;
        }
        return spec;
    }

    // The pen positions are the system's own partial extents, so each
    // character stands where TextOutW draws it.
    std::vector<PlacedGlyph> Place(std::u16string_view text) const override
    {
        std::vector<PlacedGlyph> placed;
        if (text.empty())
            return placed;
        const std::wstring w = Wide(text);
        std::vector<INT> ends(w.size(), 0);
        SIZE size{};
        if (!GetTextExtentExPointW(dc_, w.c_str(), static_cast<int>(w.size()), 0, nullptr, ends.data(), &size))
            std::fill(ends.begin(), ends.end(), 0);
        std::vector<WORD> glyphs(w.size(), 0);
        if (GetGlyphIndicesW(dc_, w.c_str(), static_cast<int>(w.size()), glyphs.data(), 0) == GDI_ERROR)
            std::fill(glyphs.begin(), glyphs.end(), 0);
        size_t unit = 0;
        ForEachCodePoint(text, [&](char32_t c) {
            placed.push_back({IsSurrogate(c) ? char32_t{0xFFFD} : c, glyphs[unit], unit == 0 ? 0 : ends[unit - 1]});
            unit += c > 0xFFFF ? 2 : 1;
        });
        return placed;
    }

    void Draw(Bitmap& target, int x, int y, std::u16string_view text) const override
    {
        if (text.empty())
            return;
        const std::wstring w = Wide(text);
        const Size extent = Extent(text);
        // Glyphs may overhang their cells (italic corners, "j", "f"): leave room.
        const int margin = cellHeight_;
        const int left = std::max(0, x - margin);
        const int top = std::max(0, y);
        const int right = std::min(target.Width(), x + extent.cx + margin);
        const int bottom = std::min(target.Height(), y + std::max(extent.cy, cellHeight_));
        if (left >= right || top >= bottom)
            return;
        const int width = right - left;
        const int height = bottom - top;

        // A 32-bit top-down DIB section holding the target's pixels under the
        // text: the system draws onto exactly what the canvas shows there, then
        // the pixels go back.
        BITMAPINFO info = TopDownBitmap(width, height);
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dib == nullptr || bits == nullptr)
            return;
        auto* pixels = static_cast<Color*>(bits);
        for (int row = 0; row < height; ++row) {
            const Color* src = target.Bits() + static_cast<size_t>(top + row) * target.Stride() + left;
            std::copy(src, src + width, pixels + static_cast<size_t>(row) * width);
        }

        HGDIOBJ oldBitmap = SelectObject(dc_, dib);
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, RGB(0, 0, 0));
        TextOutW(dc_, x - left, y - top, w.c_str(), static_cast<int>(w.size()));
        GdiFlush();
        SelectObject(dc_, oldBitmap);

        // The system leaves the alpha byte of the pixels it wrote at 0; the
        // canvas keeps every pixel opaque (0xFFRRGGBB).
        for (int row = 0; row < height; ++row) {
            const Color* src = pixels + static_cast<size_t>(row) * width;
            Color* dst = target.Bits() + static_cast<size_t>(top + row) * target.Stride() + left;
            for (int col = 0; col < width; ++col)
                dst[col] = src[col] | 0xFF000000u;
        }
        DeleteObject(dib);
    }

private:
    HFONT font_;
    HDC dc_;  // memory context with the font selected, for measuring and drawing
    int cellHeight_;
};

}  // namespace

std::shared_ptr<const Font> CreateFont(std::u16string_view face, int cellHeight, int weight)
{
    const std::wstring name = Wide(face.substr(0, LF_FACESIZE - 1));
    HFONT font = CreateFontW(cellHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             name.c_str());
    if (font == nullptr)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        DeleteObject(font);
        return nullptr;
    }
    SelectObject(dc, font);
    TEXTMETRICW metrics{};
    const int cell = GetTextMetricsW(dc, &metrics) ? static_cast<int>(metrics.tmHeight) : cellHeight;
    return std::make_shared<GdiFont>(font, dc, cell);
}

}  // namespace lumvex::canvas
