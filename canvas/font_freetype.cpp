// CreateFont for Linux: fontconfig picks the face, FreeType hints and renders.
//
// The size follows Windows' rule for a positive cell height: the em is the cell
// height scaled by unitsPerEm / (winAscent + winDescent), rounded to whole
// pixels, and the baseline lies at the rounded winAscent at that size. Widths
// are sums of hinted integer advances, without kerning, as GDI measures them.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>

#include "base/utf.h"
#include "canvas/painter.h"

namespace lumvex::canvas {

namespace {

struct Glyph {
    int advance = 0;  // whole pixels
    int left = 0;     // bitmap offset from the pen position
    int top = 0;      // bitmap top above the baseline
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;  // rows x width, 0..255
};

// One face file at one pixel size, with its rendered glyphs.
struct SizedFace {
    FT_Face face = nullptr;
    int ascent = 0;
    // Code points below this are looked up in a flat table (Latin, Cyrillic,
    // the punctuation the labels use); the rest through the map.
    static constexpr char32_t kFlat = 0x500;
    std::vector<const Glyph*> flat = std::vector<const Glyph*>(kFlat, nullptr);
    std::unordered_map<char32_t, const Glyph*> byChar;
    std::unordered_map<FT_UInt, Glyph> byIndex;
};

// Code points of UTF-16 text; a lone surrogate becomes a code point no face
// maps, so it shows the face's missing-glyph box.
template <class F>
void ForEachGlyphCode(std::u16string_view text, F&& f)
{
    ForEachCodePoint(text, [&f](char32_t c) { f(IsSurrogate(c) ? char32_t{0xFFFF} : c); });
}

class FontEngine;

class FreeTypeFont final : public Font {
public:
    FreeTypeFont(FontEngine& engine, SizedFace& face, int cellHeight)
        : engine_(engine), face_(face), cellHeight_(cellHeight)
    {
    }
    Size Extent(std::u16string_view text) const override;
    void Draw(Bitmap& target, int x, int y, std::u16string_view text) const override;
    int CellHeight() const override { return cellHeight_; }

private:
    FontEngine& engine_;
    SizedFace& face_;
    int cellHeight_;
};

// Process-wide: the FreeType library, the faces by file and size, and the
// fonts by request, so that asking for the same font again costs a lookup.
class FontEngine {
public:
    static FontEngine& Instance()
    {
        static FontEngine* engine = new FontEngine;  // lives to the end, never torn down mid-draw
        return *engine;
    }

    std::shared_ptr<const Font> Get(std::u16string_view face, int cellHeight, int weight)
    {
        std::lock_guard lock(mutex_);
        if (!library_) return nullptr;
        bool bold = weight >= 600;
        auto key = std::make_tuple(std::u16string(face), cellHeight, bold);
        if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
        std::shared_ptr<const Font> font = Make(face, cellHeight, bold);
        fonts_.emplace(std::move(key), font);  // a failure is remembered too
        return font;
    }

    std::mutex& Mutex() { return mutex_; }

    // Caller holds the mutex.
    const Glyph& GlyphFor(SizedFace& sf, char32_t c)
    {
        const Glyph** slot;
        if (c < SizedFace::kFlat) {
            slot = &sf.flat[c];
        } else {
            slot = &sf.byChar[c];
        }
        if (!*slot) *slot = &Render(sf, FT_Get_Char_Index(sf.face, FT_ULong(c)));
        return **slot;
    }

private:
    FontEngine()
    {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return;
        }
        // The v40 interpreter (FreeType's default) gives the widths the layout
        // was measured with; pinned so FREETYPE_PROPERTIES cannot change them.
        FT_UInt version = TT_INTERPRETER_VERSION_40;
        FT_Property_Set(library_, "truetype", "interpreter-version", &version);
    }

    std::shared_ptr<const Font> Make(std::u16string_view face, int cellHeight, bool bold)
    {
        std::string file;
        int index = 0;
        if (!Match(face, bold, file, index)) return nullptr;
        auto [it, fresh] = files_.try_emplace({file, index}, nullptr);
        if (fresh && FT_New_Face(library_, file.c_str(), index, &it->second) != 0) it->second = nullptr;
        FT_Face ftFace = it->second;
        if (!ftFace || !FT_IS_SCALABLE(ftFace)) return nullptr;

        int upem = ftFace->units_per_EM;
        int winAscent = ftFace->ascender, winDescent = -ftFace->descender;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ftFace, FT_SFNT_OS2));
            os2 && os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        }
        if (upem <= 0 || winAscent + winDescent <= 0) return nullptr;
        // 0 asks for a default size; a negative height is an em height, as in GDI.
        int ppem, cell;
        if (cellHeight == 0) cellHeight = 16;
        if (cellHeight > 0) {
            ppem = int(std::lround(double(cellHeight) * upem / (winAscent + winDescent)));
            cell = cellHeight;
        } else {
            ppem = -cellHeight;
            cell = int(std::lround(double(winAscent) * ppem / upem) +
                       std::lround(double(winDescent) * ppem / upem));
        }
        if (ppem <= 0 || ppem > 2000) return nullptr;

        auto& sized = sizes_[{file, index, ppem}];
        if (!sized) {
            // FreeType keeps one active size per face object, so each pixel
            // size gets its own face object.
            FT_Face own = nullptr;
            if (FT_New_Face(library_, file.c_str(), index, &own) != 0) return nullptr;
            if (FT_Set_Pixel_Sizes(own, 0, FT_UInt(ppem)) != 0) {
                FT_Done_Face(own);
                return nullptr;
            }
            sized = std::make_unique<SizedFace>();
            sized->face = own;
            sized->ascent = int(std::lround(double(winAscent) * ppem / upem));
        }
        return std::make_shared<FreeTypeFont>(*this, *sized, cell);
    }

    static bool Match(std::u16string_view face, bool bold, std::string& file, int& index)
    {
        static bool ready = FcInit();
        if (!ready) return false;
        const std::string name = Utf8(face);
        FcPattern* pattern = FcPatternCreate();
        if (!name.empty())
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return false;
        FcChar8* path = nullptr;
        bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
        if (ok) {
            file = reinterpret_cast<const char*>(path);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        }
        FcPatternDestroy(match);
        return ok;
    }

    const Glyph& Render(SizedFace& sf, FT_UInt glyphIndex)
    {
        auto [it, fresh] = sf.byIndex.try_emplace(glyphIndex);
        Glyph& g = it->second;
        if (!fresh) return g;
        FT_GlyphSlot slot = sf.face->glyph;
        if (FT_Load_Glyph(sf.face, glyphIndex, FT_LOAD_DEFAULT) != 0) return g;
        g.advance = int((slot->advance.x + 32) >> 6);
        if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
            FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return g;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.num_grays != 256) return g;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(bm.width);
        g.rows = int(bm.rows);
        g.coverage.resize(size_t(g.width) * size_t(g.rows));
        for (int r = 0; r < g.rows; ++r) {
            const unsigned char* src = bm.buffer + ptrdiff_t(r) * bm.pitch;
            std::copy(src, src + g.width, g.coverage.begin() + ptrdiff_t(r) * g.width);
        }
        return g;
    }

    std::mutex mutex_;
    FT_Library library_ = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> files_;
    std::map<std::tuple<std::string, int, int>, std::unique_ptr<SizedFace>> sizes_;
    std::map<std::tuple<std::u16string, int, bool>, std::shared_ptr<const Font>> fonts_;
};

Size FreeTypeFont::Extent(std::u16string_view text) const
{
    std::lock_guard lock(engine_.Mutex());
    int width = 0;
    ForEachGlyphCode(text, [&](char32_t c) { width += engine_.GlyphFor(face_, c).advance; });
    return {width, cellHeight_};
}

void FreeTypeFont::Draw(Bitmap& target, int x, int y, std::u16string_view text) const
{
    std::lock_guard lock(engine_.Mutex());
    const int width = target.Width(), height = target.Height();
    Color* bits = target.Bits();
    const int64_t baseline = int64_t(y) + face_.ascent;
    int64_t pen = x;
    ForEachGlyphCode(text, [&](char32_t c) {
        const Glyph& g = engine_.GlyphFor(face_, c);
        const int64_t gx = pen + g.left, gy = baseline - g.top;
        pen += g.advance;
        // Rows and columns of the glyph that land on the bitmap.
        const int64_t c0 = std::max<int64_t>(0, -gx), c1 = std::min<int64_t>(g.width, width - gx);
        const int64_t r0 = std::max<int64_t>(0, -gy), r1 = std::min<int64_t>(g.rows, height - gy);
        for (int64_t r = r0; r < r1; ++r) {
            const uint8_t* cov = g.coverage.data() + r * g.width;
            Color* row = bits + (gy + r) * width;
            for (int64_t col = c0; col < c1; ++col) {
                unsigned a = cov[col];
                if (a == 0) continue;
                // Black over the pixel: each channel keeps (255 - a) / 255 of itself.
                Color& p = row[gx + col];
                unsigned keep = 255 - a;
                unsigned rr = (((p >> 16) & 0xFF) * keep + 127) / 255;
                unsigned gg = (((p >> 8) & 0xFF) * keep + 127) / 255;
                unsigned bb = ((p & 0xFF) * keep + 127) / 255;
                p = 0xFF000000u | (rr << 16) | (gg << 8) | bb;
            }
        }
    });
}

}  // namespace

std::shared_ptr<const Font> CreateFont(std::u16string_view face, int cellHeight, int weight)
{
    return FontEngine::Instance().Get(face, cellHeight, weight);
}

}  // namespace lumvex::canvas
