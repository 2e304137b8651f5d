// CreateFont for Linux: fontconfig picks the face (or the program names it
// beforehand, see font_lookup.h), FreeType hints and renders.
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

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/utf.h"
#include "canvas/font_lookup.h"
#include "canvas/fontconfig_symbol.h"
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
    int ppem = 0;
    std::string file;
    int index = 0;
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

// fontconfig, opened the first time a face must be looked up: a program that
// names its face beforehand (font_lookup.h) starts without loading it and the
// library it parses its configuration with (fontconfig_symbol.h).
struct Fontconfig {
    decltype(&::FcPatternCreate) PatternCreate;
    decltype(&::FcPatternAddString) PatternAddString;
    decltype(&::FcPatternAddInteger) PatternAddInteger;
    decltype(&::FcPatternAddBool) PatternAddBool;
    decltype(&::FcConfigSubstitute) ConfigSubstitute;
    decltype(&::FcDefaultSubstitute) DefaultSubstitute;
    decltype(&::FcFontMatch) FontMatch;
    decltype(&::FcPatternDestroy) PatternDestroy;
    decltype(&::FcPatternGetString) PatternGetString;
    decltype(&::FcPatternGetInteger) PatternGetInteger;

    // nullptr when the library cannot be had or does not start.
    static const Fontconfig* Get()
    {
        static const Fontconfig* loaded = Load();
        return loaded;
    }

private:
    static const Fontconfig* Load()
    {
        if (!FontconfigSymbol("FcInit")) return nullptr;
        auto* fc = new Fontconfig;  // lives to the end, as the library stays loaded
        bool found = true;
        auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(FontconfigSymbol(name));
            found = found && function;
        };
        bind(fc->PatternCreate, "FcPatternCreate");
        bind(fc->PatternAddString, "FcPatternAddString");
        bind(fc->PatternAddInteger, "FcPatternAddInteger");
        bind(fc->PatternAddBool, "FcPatternAddBool");
        bind(fc->ConfigSubstitute, "FcConfigSubstitute");
        bind(fc->DefaultSubstitute, "FcDefaultSubstitute");
        bind(fc->FontMatch, "FcFontMatch");
        bind(fc->PatternDestroy, "FcPatternDestroy");
        bind(fc->PatternGetString, "FcPatternGetString");
        bind(fc->PatternGetInteger, "FcPatternGetInteger");
        decltype(&::FcInit) init = nullptr;
        bind(init, "FcInit");
        if (!found || !init()) {
            delete fc;
            return nullptr;
        }
        return fc;
    }
};

class FontEngine;

class FreeTypeFont final : public Font {
public:
    FreeTypeFont(FontEngine& engine, SizedFace& face, int cellHeight, bool bold)
        : engine_(engine), face_(face), cellHeight_(cellHeight), bold_(bold)
    {
    }
    Size Extent(std::u16string_view text) const override;
    void Draw(Bitmap& target, int x, int y, std::u16string_view text) const override;
    int CellHeight() const override { return cellHeight_; }
    FaceSpec Face() const override;
    std::vector<PlacedGlyph> Place(std::u16string_view text) const override;

private:
    FontEngine& engine_;
    SizedFace& face_;
    int cellHeight_;
    bool bold_;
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
        const bool bold = IsBoldWeight(weight);
        auto key = std::make_tuple(std::u16string(face), cellHeight, bold);
        if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
        std::shared_ptr<const Font> font = Make(face, cellHeight, bold);
        fonts_.emplace(std::move(key), font);  // a failure is remembered too
        return font;
    }

    std::mutex& Mutex() { return mutex_; }

    friend std::optional<FaceFile> lumvex::canvas::LookUpFace(std::u16string_view family, bool bold);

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

    // Caller holds the mutex.
    static FT_UInt GlyphIndex(SizedFace& sf, char32_t c) { return FT_Get_Char_Index(sf.face, FT_ULong(c)); }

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
        const std::optional<FaceFile> found = ResolveFace(face, bold);
        if (!found) return nullptr;
        const std::string& file = found->path;
        const int index = found->index;
        auto [it, fresh] = files_.try_emplace({file, index});
        if (fresh && FT_New_Face(library_, file.c_str(), index, &it->second.face) != 0) it->second.face = nullptr;
        FT_Face ftFace = it->second.face;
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
            // size gets its own face object; the first takes the one opened
            // above (the metrics read from it do not depend on its size).
            FT_Face own = nullptr;
            if (!it->second.sized) {
                own = ftFace;
                it->second.sized = true;
            } else if (FT_New_Face(library_, file.c_str(), index, &own) != 0) {
                return nullptr;
            }
            if (FT_Set_Pixel_Sizes(own, 0, FT_UInt(ppem)) != 0) {
                if (own != ftFace) FT_Done_Face(own);
                return nullptr;
            }
            sized = std::make_unique<SizedFace>();
            sized->face = own;
            sized->ascent = int(std::lround(double(winAscent) * ppem / upem));
            sized->ppem = ppem;
            sized->file = file;
            sized->index = index;
        }
        return std::make_shared<FreeTypeFont>(*this, *sized, cell, bold);
    }

    static bool Match(std::u16string_view face, bool bold, std::string& file, int& index)
    {
        const Fontconfig* fc = Fontconfig::Get();
        if (!fc) return false;
        const std::string name = Utf8(face);
        FcPattern* pattern = fc->PatternCreate();
        if (!name.empty())
            fc->PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        fc->PatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        fc->PatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        fc->PatternAddBool(pattern, FC_SCALABLE, FcTrue);
        fc->ConfigSubstitute(nullptr, pattern, FcMatchPattern);
        fc->DefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = fc->FontMatch(nullptr, pattern, &result);
        fc->PatternDestroy(pattern);
        if (!match) return false;
        FcChar8* path = nullptr;
        bool ok = fc->PatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
        if (ok) {
            file = reinterpret_cast<const char*>(path);
            if (fc->PatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        }
        fc->PatternDestroy(match);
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
    // A face file opened once for its metrics; its face object then serves
    // the first pixel size asked of it.
    struct FileFace {
        FT_Face face = nullptr;
        bool sized = false;
    };
    std::map<std::pair<std::string, int>, FileFace> files_;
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

FaceSpec FreeTypeFont::Face() const
{
    std::lock_guard lock(engine_.Mutex());
    FaceSpec spec;
    spec.family = face_.face->family_name ? face_.face->family_name : "";
    spec.file = face_.file;
    spec.index = face_.index;
    spec.emPixels = face_.ppem;
    spec.ascent = face_.ascent;
    spec.bold = bold_;
    return spec;
}

std::vector<PlacedGlyph> FreeTypeFont::Place(std::u16string_view text) const
{
    std::lock_guard lock(engine_.Mutex());
    std::vector<PlacedGlyph> placed;
    int pen = 0;
    ForEachGlyphCode(text, [&](char32_t c) {
        const Glyph& g = engine_.GlyphFor(face_, c);
        placed.push_back({c == 0xFFFF ? char32_t{0xFFFD} : c, FontEngine::GlyphIndex(face_, c), pen});
        pen += g.advance;
    });
    return placed;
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

// Faces named beforehand, with the size their file had then.
struct Known {
    std::u16string family;
    bool bold;
    FaceFile file;
    uint64_t size;
};

std::mutex knownMutex;
std::vector<Known>& KnownFaces()
{
    static std::vector<Known>* faces = new std::vector<Known>;  // outlives every drawing thread
    return *faces;
}

}  // namespace

std::optional<FaceFile> LookUpFace(std::u16string_view family, bool bold)
{
    FaceFile found;
    if (!FontEngine::Match(family, bold, found.path, found.index)) return std::nullopt;
    return found;
}

bool ReadFontConfiguration() { return Fontconfig::Get() != nullptr; }

void SetKnownFace(const KnownFace& face)
{
    std::lock_guard lock(knownMutex);
    Known entry{std::u16string(face.family), face.bold, {std::string(face.path), face.index}, face.size};
    for (Known& k : KnownFaces())
        if (k.family == entry.family && k.bold == entry.bold) {
            k = std::move(entry);
            return;
        }
    KnownFaces().push_back(std::move(entry));
}

std::optional<FaceFile> ResolveFace(std::u16string_view family, bool bold)
{
    {
        std::lock_guard lock(knownMutex);
        for (const Known& k : KnownFaces()) {
            if (k.family != family || k.bold != bold) continue;
            // The file as it was named: still there, still a regular file, still
            // of that size (an updated font package rarely keeps the size).
            struct stat st;
            if (::stat(k.file.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == k.size)
                return k.file;
            break;
        }
    }
    return LookUpFace(family, bold);
}

std::shared_ptr<const Font> CreateFont(std::u16string_view face, int cellHeight, int weight)
{
    return FontEngine::Instance().Get(face, cellHeight, weight);
}

}  // namespace lumvex::canvas
