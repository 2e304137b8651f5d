// EncodePdf for Linux: the vector picture through cairo's PDF surface.
//
// cairo is opened the first time a PDF is written, not linked (cairo_symbol.h):
// the programs start without loading it and the dozen libraries it needs,
// which every PNG export and every start of the viewer would otherwise pay
// for. Its faces
// come from the font files the raster drew with (cairo opens them with its
// own FreeType), and each text is shown as glyphs at the raster's pen
// positions with the characters they stand for, so the PDF's text is
// selectable and searchable and its subset fonts are embedded.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <string>
#include <vector>
#include <type_traits>

#include "base/utf.h"
#include "canvas/cairo_symbol.h"
#include "canvas/vector.h"

namespace lumvex::canvas {

namespace {

struct Cairo {
#define LUMVEX_CAIRO_POINTER(name) decltype(&::name) name = nullptr;
    LUMVEX_CAIRO_FUNCTIONS(LUMVEX_CAIRO_POINTER)
#undef LUMVEX_CAIRO_POINTER

    // nullptr when the library or one of its functions cannot be had.
    static const Cairo* Get()
    {
        static const Cairo* loaded = Load();
        return loaded;
    }

private:
    static const Cairo* Load()
    {
        if (!CairoSymbol("cairo_create"))
            return nullptr;
        auto* cairo = new Cairo;  // lives to the end, as the library stays loaded
        bool found = true;
        auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(CairoSymbol(name));
            found = found && function;
        };
#define LUMVEX_CAIRO_BIND(name) bind(cairo->name, #name);
        LUMVEX_CAIRO_FUNCTIONS(LUMVEX_CAIRO_BIND)
#undef LUMVEX_CAIRO_BIND
        if (!found) {
            delete cairo;
            return nullptr;
        }
        return cairo;
    }
};

// The page is the picture's pixels at 96 per inch; PDF measures in points,
// 72 per inch.
constexpr double kPointsPerPixel = 72.0 / 96.0;

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

void SetColour(const Cairo& c, cairo_t* cr, Color colour)
{
    c.cairo_set_source_rgb(cr, double((colour >> 16) & 0xFF) / 255.0, double((colour >> 8) & 0xFF) / 255.0,
                           double(colour & 0xFF) / 255.0);
}

// cairo's face for a face of the picture: its font file when it names one,
// else whatever fontconfig gives for its family.
cairo_font_face_t* MakeFace(const Cairo& c, const FaceSpec& spec)
{
    if (spec.file.empty())
        return c.cairo_toy_font_face_create(spec.family.c_str(), CAIRO_FONT_SLANT_NORMAL,
                                            spec.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    FcPattern* pattern = c.FcPatternCreate();
    if (!pattern)
        return nullptr;
    c.FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(spec.file.c_str()));
    c.FcPatternAddInteger(pattern, FC_INDEX, spec.index);
    cairo_font_face_t* face = c.cairo_ft_font_face_create_for_pattern(pattern);
    c.FcPatternDestroy(pattern);  // cairo keeps a copy
    return face;
}

// The points of a polyline less the segments that go back over the two just
// drawn: A B A B becomes A B wherever a point comes before it and another
// after it. A recording's last-digit jitter draws the same step to and fro,
// which is most of a long curve's points (about 70 % of five full
// recordings), and every one of them costs cairo a printed, compressed
// line. The stroke is the same: its segments cover the same set, each
// vertex that is dropped stays a vertex in between (so its round join is
// still there), and the ends are untouched, whatever the caps.
std::vector<VectorPoint> WithoutRetracing(const std::vector<VectorPoint>& points)
{
    std::vector<VectorPoint> out;
    out.reserve(points.size());
    for (const VectorPoint& p : points) {
        // A point follows: the last A B A B may lose its second A B, so long
        // as something came before it.
        while (out.size() >= 5) {
            const size_t n = out.size();
            if (!(out[n - 1] == out[n - 3] && out[n - 2] == out[n - 4]))
                break;
            out.resize(n - 2);
        }
        out.push_back(p);
    }
    return out;
}

void DrawLine(const Cairo& c, cairo_t* cr, const VectorPicture& picture, const VectorLine& line)
{
    c.cairo_save(cr);
    if (line.clip >= 0) {
        const Rect& r = picture.clips[size_t(line.clip)];
        c.cairo_rectangle(cr, r.x, r.y, std::max(r.cx, 0), std::max(r.cy, 0));
        c.cairo_clip(cr);
    }
    const int width = std::max(line.pen.width, 1);
    // Odd pens run through pixel centres, even ones along pixel corners.
    if (width % 2 == 1)
        c.cairo_translate(cr, 0.5, 0.5);
    c.cairo_set_line_width(cr, width);
    c.cairo_set_line_cap(cr, width > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    c.cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColour(c, cr, line.pen.color);
    const std::vector<VectorPoint> path = WithoutRetracing(line.points);
    c.cairo_move_to(cr, double(path.front().x), double(path.front().y));
    for (size_t i = 1; i < path.size(); ++i)
        c.cairo_line_to(cr, double(path[i].x), double(path[i].y));
    c.cairo_stroke(cr);
    c.cairo_restore(cr);
}

void DrawText(const Cairo& c, cairo_t* cr, const VectorPicture& picture, const VectorText& text,
              const std::vector<cairo_font_face_t*>& faces)
{
    if (text.background) {
        SetColour(c, cr, *text.background);
        c.cairo_rectangle(cr, text.x, text.y, text.extent.cx, text.extent.cy);
        c.cairo_fill(cr);
    }
    cairo_font_face_t* face = faces[size_t(text.face)];
    if (text.glyphs.empty() || face == nullptr)
        return;
    const FaceSpec& spec = picture.faces[size_t(text.face)];
    // One glyph for each character, each a cluster of its own: the PDF maps
    // every glyph back to the character it shows.
    std::string utf8;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    const double baseline = double(text.y) + spec.ascent;
    for (const PlacedGlyph& g : text.glyphs) {
        const size_t before = utf8.size();
        AppendUtf8(utf8, g.code);
        glyphs.push_back({g.glyph, double(text.x) + g.x, baseline});
        clusters.push_back({int(utf8.size() - before), 1});
    }
    c.cairo_set_font_face(cr, face);
    c.cairo_set_font_size(cr, spec.emPixels);
    SetColour(c, cr, kBlack);
    c.cairo_show_text_glyphs(cr, utf8.data(), int(utf8.size()), glyphs.data(), int(glyphs.size()), clusters.data(),
                             int(clusters.size()), cairo_text_cluster_flags_t(0));
}

}  // namespace

bool PdfAvailable(std::string* why)
{
    if (Cairo::Get())
        return true;
    if (why)
        *why = std::string("cairo (") + kCairoLibraryName + ") cannot be loaded";
    return false;
}

bool EncodePdf(const VectorPicture& picture, std::vector<uint8_t>& out, std::string& why)
{
    out.clear();
    const Cairo* loaded = Cairo::Get();
    if (!loaded) {
        PdfAvailable(&why);
        return false;
    }
    const Cairo& c = *loaded;
    cairo_surface_t* surface = c.cairo_pdf_surface_create_for_stream(
        &Append, &out, picture.width * kPointsPerPixel, picture.height * kPointsPerPixel);
    // The same picture gives the same bytes: cairo dates a document unless
    // told a date, and one it cannot read leaves the date out.
    c.cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
    c.cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Lumvex");
    cairo_t* cr = c.cairo_create(surface);
    c.cairo_scale(cr, kPointsPerPixel, kPointsPerPixel);

    std::vector<cairo_font_face_t*> faces;
    for (const FaceSpec& spec : picture.faces) {
        cairo_font_face_t* face = MakeFace(c, spec);
        if (face && c.cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
            c.cairo_font_face_destroy(face);
            face = nullptr;
        }
        faces.push_back(face);
    }
    for (const auto& item : picture.items) {
        if (const auto* fill = std::get_if<VectorFill>(&item)) {
            SetColour(c, cr, fill->color);
            c.cairo_rectangle(cr, fill->rect.x, fill->rect.y, fill->rect.cx, fill->rect.cy);
            c.cairo_fill(cr);
        } else if (const auto* line = std::get_if<VectorLine>(&item)) {
            DrawLine(c, cr, picture, *line);
        } else if (const auto* text = std::get_if<VectorText>(&item)) {
            DrawText(c, cr, picture, *text, faces);
        }
    }
    const cairo_status_t drawn = c.cairo_status(cr);
    c.cairo_destroy(cr);
    c.cairo_surface_finish(surface);
    const cairo_status_t written = c.cairo_surface_status(surface);
    c.cairo_surface_destroy(surface);
    for (cairo_font_face_t* face : faces)
        if (face)
            c.cairo_font_face_destroy(face);
    if (drawn != CAIRO_STATUS_SUCCESS || written != CAIRO_STATUS_SUCCESS) {
        why = "cairo could not draw the picture";
        out.clear();
        return false;
    }
    return true;
}

}  // namespace lumvex::canvas
