// The vector picture a pass draws, and its SVG. Platform-free: the PDF is
// cairo's (pdf_cairo.cpp), where there is cairo.
#include "canvas/vector.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "base/replace_target.h"
#include "base/utf.h"

namespace lumvex::canvas {

namespace {

// Lines reaching farther than this off the page are cut to it first: the
// part that can show is the same, and every writer's numbers stay small
// (cairo's are 24.8 fixed point).
constexpr int64_t kReach = int64_t{1} << 22;

bool InReach(VectorPoint p) { return std::llabs(p.x) <= kReach && std::llabs(p.y) <= kReach; }

// The part of a segment inside the reach (Liang-Barsky), its ends rounded to
// whole pixels; false when none is.
bool CutToReach(VectorPoint& a, VectorPoint& b)
{
    const double ax = double(a.x), ay = double(a.y), dx = double(b.x - a.x), dy = double(b.y - a.y);
    const double lo = -double(kReach), hi = double(kReach);
    double t0 = 0.0, t1 = 1.0;
    auto edge = [&](double p, double q) {
        if (p == 0.0)
            return q >= 0.0;
        const double r = q / p;
        if (p < 0.0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!edge(-dx, ax - lo) || !edge(dx, hi - ax) || !edge(-dy, ay - lo) || !edge(dy, hi - ay))
        return false;
    b = {std::llround(ax + t1 * dx), std::llround(ay + t1 * dy)};
    a = {std::llround(ax + t0 * dx), std::llround(ay + t0 * dy)};
    return true;
}

}  // namespace

VectorPainter::VectorPainter(int width, int height)
{
    picture_.width = std::max(width, 0);
    picture_.height = std::max(height, 0);
}

void VectorPainter::FillRect(int x, int y, int w, int h, Color color)
{
    int64_t left = int64_t(x) + origin_.x, top = int64_t(y) + origin_.y;
    int64_t cx = w, cy = h;
    // A negative extent reaches back from the corner, as the raster's fills do.
    if (cx < 0) {
        left += cx;
        cx = -cx;
    }
    if (cy < 0) {
        top += cy;
        cy = -cy;
    }
    // Only the page shows.
    const int64_t right = std::min<int64_t>(left + cx, picture_.width), bottom = std::min<int64_t>(top + cy, picture_.height);
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    if (left >= right || top >= bottom)
        return;
    picture_.items.emplace_back(VectorFill{Rect{int(left), int(top), int(right - left), int(bottom - top)}, color});
}

void VectorPainter::SetLineClip(std::optional<Rect> clip)
{
    if (!clip) {
        clip_ = -1;
        return;
    }
    const auto found = std::find(picture_.clips.begin(), picture_.clips.end(), *clip);
    clip_ = int(found - picture_.clips.begin());
    if (found == picture_.clips.end())
        picture_.clips.push_back(*clip);
}

void VectorPainter::LineTo(int x, int y)
{
    VectorPoint from{int64_t(pos_.x) + origin_.x, int64_t(pos_.y) + origin_.y};
    VectorPoint to{int64_t(x) + origin_.x, int64_t(y) + origin_.y};
    pos_ = {x, y};
    const bool whole = InReach(from) && InReach(to);
    if (!whole && !CutToReach(from, to))
        return;
    // The line goes on where the last one ended, in the same pen and clip.
    if (!picture_.items.empty()) {
        if (auto* last = std::get_if<VectorLine>(&picture_.items.back());
            last && last->pen.width == pen_.width && last->pen.color == pen_.color && last->clip == clip_ &&
            last->points.back() == from) {
            last->points.push_back(to);
            return;
        }
    }
    picture_.items.emplace_back(VectorLine{pen_, clip_, {from, to}});
}

Size VectorPainter::GetTextExtent(std::u16string_view text) const
{
    if (!font_)
        return {0, 0};
    return font_->Extent(text);
}

int VectorPainter::FaceIndex(const Font& font)
{
    for (const auto& [known, index] : fontFaces_)
        if (known == &font)
            return index;
    const FaceSpec spec = font.Face();
    int index = 0;
    auto same = [&spec](const FaceSpec& f) {
        return f.family == spec.family && f.file == spec.file && f.index == spec.index &&
               f.emPixels == spec.emPixels && f.ascent == spec.ascent && f.bold == spec.bold;
    };
    const auto found = std::find_if(picture_.faces.begin(), picture_.faces.end(), same);
    index = int(found - picture_.faces.begin());
    if (found == picture_.faces.end())
        picture_.faces.push_back(spec);
    fontFaces_.emplace_back(&font, index);
    return index;
}

void VectorPainter::TextOut(int x, int y, std::u16string_view text)
{
    if (!font_)
        return;
    const int64_t dx = int64_t(x) + origin_.x, dy = int64_t(y) + origin_.y;
    // Far-off text cannot reach the page (the raster's limit).
    constexpr int64_t kTextReach = int64_t{1} << 20;
    if (std::llabs(dx) > kTextReach || std::llabs(dy) > kTextReach)
        return;
    VectorText item;
    item.x = int(dx);
    item.y = int(dy);
    item.extent = font_->Extent(text);
    item.face = FaceIndex(*font_);
    if (bkMode_ == BkMode::Opaque)
        item.background = bkColor_;
    item.text = std::u16string(text);
    item.glyphs = font_->Place(text);
    picture_.items.emplace_back(std::move(item));
}

// ---------------------------------------------------------------------------
// SVG

namespace {

class SvgOut {
public:
    explicit SvgOut(std::string& out) : out_(out) {}

    SvgOut& operator<<(std::string_view s)
    {
        out_ += s;
        return *this;
    }
    SvgOut& operator<<(int64_t v)
    {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        out_.append(buffer, end);
        return *this;
    }
    SvgOut& operator<<(int v) { return *this << int64_t{v}; }
    SvgOut& operator<<(char c)
    {
        out_ += c;
        return *this;
    }

    void Colour(Color c)
    {
        static constexpr char kHex[] = "0123456789abcdef";
        out_ += '#';
        for (int shift = 20; shift >= 0; shift -= 4)
            out_ += kHex[(c >> shift) & 0xF];
    }

    // A text's characters as XML character data. What XML 1.0 cannot hold
    // (most control characters, U+FFFE, U+FFFF, a lone surrogate) becomes
    // U+FFFD, one for one, so each character keeps its place; tab and line
    // ends are written as references, which no parser folds.
    void Text(std::u16string_view text)
    {
        ForEachCodePoint(text, [this](char32_t c) {
            switch (c) {
            case U'&': out_ += "&amp;"; return;
            case U'<': out_ += "&lt;"; return;
            case U'>': out_ += "&gt;"; return;
            case U'\t': out_ += "&#9;"; return;
            case U'\n': out_ += "&#10;"; return;
            case U'\r': out_ += "&#13;"; return;
            default: break;
            }
            if (c < 0x20 || c == 0xFFFE || c == 0xFFFF || IsSurrogate(c))
                c = kReplacementCharacter;
            AppendUtf8(out_, c);
        });
    }

    // An attribute's value, quoted with double quotes.
    void Attribute(std::string_view value)
    {
        for (char c : value) {
            switch (c) {
            case '&': out_ += "&amp;"; break;
            case '<': out_ += "&lt;"; break;
            case '"': out_ += "&quot;"; break;
            default: out_ += static_cast<unsigned char>(c) < 0x20 ? ' ' : c; break;
            }
        }
    }

private:
    std::string& out_;
};

// The family a text asks for, with the generic family after it for a
// viewer that lacks the face.
std::string FontFamily(const FaceSpec& face)
{
    std::string family;
    if (!face.family.empty()) {
        family += '\'';
        for (char c : face.family)
            if (c != '\'' && c != '\\')
                family += c;
        family += "', ";
    }
    return family + "sans-serif";
}

}  // namespace

std::string EncodeSvg(const VectorPicture& picture)
{
    std::string text;
    size_t points = 0;
    for (const auto& item : picture.items)
        if (const auto* line = std::get_if<VectorLine>(&item))
            points += line->points.size();
    text.reserve(4096 + points * 9);
    SvgOut out(text);

    // The page is the picture's pixels, 96 to the inch (CSS pixels).
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << picture.width << "px\" height=\""
        << picture.height << "px\" viewBox=\"0 0 " << picture.width << ' ' << picture.height
        << "\" xml:space=\"preserve\">\n";
    if (!picture.clips.empty()) {
        out << "<defs>\n";
        for (size_t i = 0; i < picture.clips.size(); ++i) {
            const Rect& r = picture.clips[i];
            out << "<clipPath id=\"clip" << int64_t(i + 1) << "\"><rect x=\"" << r.x << "\" y=\"" << r.y
                << "\" width=\"" << std::max(r.cx, 0) << "\" height=\"" << std::max(r.cy, 0) << "\"/></clipPath>\n";
        }
        out << "</defs>\n";
    }

    int openClip = -1;
    for (const auto& item : picture.items) {
        const auto* line = std::get_if<VectorLine>(&item);
        // A clip holds around the lines that have it, one group for a run of them.
        const int clip = line ? line->clip : -1;
        if (clip != openClip) {
            if (openClip >= 0)
                out << "</g>\n";
            if (clip >= 0)
                out << "<g clip-path=\"url(#clip" << int64_t(clip + 1) << ")\">\n";
            openClip = clip;
        }
        if (const auto* fill = std::get_if<VectorFill>(&item)) {
            out << "<rect x=\"" << fill->rect.x << "\" y=\"" << fill->rect.y << "\" width=\"" << fill->rect.cx
                << "\" height=\"" << fill->rect.cy << "\" fill=\"";
            out.Colour(fill->color);
            out << "\"/>\n";
        } else if (line) {
            const int width = std::max(line->pen.width, 1);
            out << "<polyline fill=\"none\" stroke=\"";
            out.Colour(line->pen.color);
            out << "\" stroke-width=\"" << width << "\" stroke-linejoin=\"round\" stroke-linecap=\""
                << (width > 1 ? "round" : "butt") << '"';
            // Odd pens run through pixel centres.
            if (width % 2 == 1)
                out << " transform=\"translate(0.5 0.5)\"";
            out << " points=\"";
            bool first = true;
            for (const VectorPoint& p : line->points) {
                if (!first)
                    out << " ";
                first = false;
                out << p.x << "," << p.y;
            }
            out << "\"/>\n";
        } else if (const auto* t = std::get_if<VectorText>(&item)) {
            if (t->background) {
                out << "<rect x=\"" << t->x << "\" y=\"" << t->y << "\" width=\"" << t->extent.cx << "\" height=\""
                    << t->extent.cy << "\" fill=\"";
                out.Colour(*t->background);
                out << "\"/>\n";
            }
            if (t->glyphs.empty())
                continue;
            const FaceSpec& face = picture.faces[size_t(t->face)];
            out << "<text font-family=\"";
            out.Attribute(FontFamily(face));
            out << "\" font-size=\"" << face.emPixels << '"';
            if (face.bold)
                out << " font-weight=\"bold\"";
            // Each character where the raster draws it: one position for
            // each UTF-16 unit, as SVG counts characters.
            out << " x=\"";
            for (size_t i = 0; i < t->glyphs.size(); ++i) {
                const int64_t x = int64_t(t->x) + t->glyphs[i].x;
                out << (i ? " " : "") << x;
                if (t->glyphs[i].code > 0xFFFF)
                    out << " " << x;
            }
            out << "\" y=\"" << int64_t(t->y) + face.ascent << "\">";
            out.Text(t->text);
            out << "</text>\n";
        }
    }
    if (openClip >= 0)
        out << "</g>\n";
    out << "</svg>\n";
    return text;
}

// ---------------------------------------------------------------------------

#ifdef _WIN32
// No cairo for Windows: its pictures are PNG and SVG.
constexpr const char* kNoPdf = "PDF pictures are not made on Windows";

bool PdfAvailable(std::string* why)
{
    if (why)
        *why = kNoPdf;
    return false;
}

bool EncodePdf(const VectorPicture&, std::vector<uint8_t>& out, std::string& why)
{
    out.clear();
    why = kNoPdf;
    return false;
}
#endif

bool PictureFormatAvailable(PictureFormat format) { return format != PictureFormat::Pdf || PdfAvailable(); }

bool EncodeVectorPicture(PictureFormat format, int width, int height, const std::function<void(Surface&)>& draw,
                         std::vector<uint8_t>& out, std::string& why)
{
    out.clear();
    if (format == PictureFormat::Png) {
        why = "a PNG is no vector picture";
        return false;
    }
    VectorPainter dc(width, height);
    draw(dc);
    if (format == PictureFormat::Pdf)
        return EncodePdf(dc.Picture(), out, why);
    const std::string svg = EncodeSvg(dc.Picture());
    out.assign(svg.begin(), svg.end());
    return true;
}

bool WriteFileBytes(const std::filesystem::path& target, const std::vector<uint8_t>& bytes)
{
    // The PNG's way (png.cpp): a fresh file beside the target, renamed over it.
    FileBeside out(target);
    return out.File() && std::fwrite(bytes.data(), 1, bytes.size(), out.File()) == bytes.size() && out.Commit();
}

bool WritePicture(PictureFormat format, const std::filesystem::path& target, const Bitmap* raster, int width,
                  int height, const std::function<void(Surface&)>& draw, std::string& why)
{
    if (format == PictureFormat::Png)
        return raster != nullptr && WritePng(*raster, target, width, height);
    std::vector<uint8_t> bytes;
    return EncodeVectorPicture(format, width, height, draw, bytes, why) && WriteFileBytes(target, bytes);
}

std::optional<PictureFormat> PictureFormatNamed(std::string_view name)
{
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (lower == "png")
        return PictureFormat::Png;
    if (lower == "svg")
        return PictureFormat::Svg;
    if (lower == "pdf")
        return PictureFormat::Pdf;
    return std::nullopt;
}

std::optional<PictureFormat> PictureFormatOf(const std::filesystem::path& name)
{
    // In the system's own units (bytes, or UTF-16 on Windows): nothing to
    // convert, so no name can fail here.
    const std::filesystem::path::string_type extension = name.extension().native();
    if (extension.size() != 4 || extension[0] != '.')
        return std::nullopt;
    std::string ascii;
    for (size_t i = 1; i < extension.size(); ++i) {
        const auto c = static_cast<std::make_unsigned_t<std::filesystem::path::value_type>>(extension[i]);
        if (c > 0x7F)
            return std::nullopt;
        ascii += char(c);
    }
    return PictureFormatNamed(ascii);
}

}  // namespace lumvex::canvas
