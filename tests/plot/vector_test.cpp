// The vector pictures against the raster pass. Every scene of the golden
// table (scenes.h) is drawn once through a Painter that notes what the pass
// draws, and once through a VectorPainter written as SVG and PDF, which the
// tools a user would open them with read back:
//   - the SVG parsed by Python's XML parser (svg_dump.py): the same lines
//     with the same points, pens and clips, the same fills, the same texts
//     where the raster sets them, in the same order;
//   - the SVG rendered by rsvg-convert and the PDF by pdftoppm at 96 dpi: the
//     PNG's grid lines, curves, markers and boxes on the same pixels, within
//     a pixel, text aside;
//   - the PDF: its page the pixels at 96 an inch, its face embedded as a
//     subset with its characters mapped (pdffonts), its texts found by
//     pdftotext, and no date or other changing bytes.
// LUMVEX_VECTOR_DUMP=DIR keeps each scene's PNG, SVG, PDF and their
// renderings there, to look at.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "base/utf.h"
#include "canvas/painter.h"
#include "canvas/vector.h"
#include "plot/render.h"
#include "plot/style.h"
#include "plot/view.h"
#include "res/messages.h"
#include "tests/plot/scenes.h"

namespace lumvex {
namespace {

namespace fs = std::filesystem;
using canvas::Color;
using canvas::Rect;
using canvas::VectorPoint;

// ---------------------------------------------------------------------------
// What the raster pass draws, noted call by call in device pixels.

struct Drawn {
    enum class Kind { Line, Fill, Text } kind = Kind::Line;
    Color colour = 0;
    int width = 0;                // a line's pen
    std::optional<Rect> clip;     // a line's clip
    VectorPoint from, to;         // a line's ends
    Rect rect;                    // a fill; a text's cells
    std::u16string text;
};

// Draws what it is given onto a bitmap, and notes it.
class Noting final : public canvas::Surface {
public:
    Noting(canvas::Bitmap& bitmap, int pageWidth, int pageHeight) : dc_(bitmap), page_{0, 0, pageWidth, pageHeight} {}
    std::vector<Drawn> drawn;

    void SetViewportOrg(int ox, int oy) override { dc_.SetViewportOrg(ox, oy); }
    canvas::Point ViewportOrg() const override { return dc_.ViewportOrg(); }
    void PatBlt(int x, int y, int w, int h) override
    {
        Note(x, y, w, h, canvas::kWhite);
        dc_.PatBlt(x, y, w, h);
    }
    void FillRect(int x, int y, int w, int h, Color color) override
    {
        Note(x, y, w, h, color);
        dc_.FillRect(x, y, w, h, color);
    }
    void SelectPen(const canvas::Pen& pen) override { dc_.SelectPen(pen); }
    const canvas::Pen& CurrentPen() const override { return dc_.CurrentPen(); }
    void MoveTo(int x, int y) override { dc_.MoveTo(x, y); }
    canvas::Point CurrentPosition() const override { return dc_.CurrentPosition(); }
    void LineTo(int x, int y) override
    {
        const canvas::Point o = dc_.ViewportOrg(), at = dc_.CurrentPosition();
        Drawn d;
        d.kind = Drawn::Kind::Line;
        d.colour = dc_.CurrentPen().color;
        d.width = std::max(dc_.CurrentPen().width, 1);
        d.clip = clip_;
        d.from = {int64_t(at.x) + o.x, int64_t(at.y) + o.y};
        d.to = {int64_t(x) + o.x, int64_t(y) + o.y};
        drawn.push_back(d);
        dc_.LineTo(x, y);
    }
    void SetLineClip(std::optional<Rect> clip) override
    {
        clip_ = clip;
        dc_.SetLineClip(clip);
    }
    void SelectFont(std::shared_ptr<const canvas::Font> font) override
    {
        font_ = font;
        dc_.SelectFont(std::move(font));
    }
    void SetBkMode(canvas::BkMode mode) override
    {
        opaque_ = mode == canvas::BkMode::Opaque;
        dc_.SetBkMode(mode);
    }
    void SetBkColor(Color color) override
    {
        bk_ = color;
        dc_.SetBkColor(color);
    }
    canvas::Size GetTextExtent(std::u16string_view text) const override { return dc_.GetTextExtent(text); }
    void TextOut(int x, int y, std::u16string_view text) override
    {
        const canvas::Point o = dc_.ViewportOrg();
        const canvas::Size e = dc_.GetTextExtent(text);
        if (font_ && opaque_)
            Note(x, y, e.cx, e.cy, bk_, false);
        if (font_) {
            Drawn d;
        d.kind = Drawn::Kind::Text;
            d.rect = {x + o.x, y + o.y, e.cx, e.cy};
            d.text = std::u16string(text);
            drawn.push_back(d);
        }
        dc_.TextOut(x, y, text);
    }

private:
    // A fill from its corner, cut to the page unless it is a text's cells
    // (which a viewer cuts).
    void Note(int x, int y, int w, int h, Color colour, bool cut = true)
    {
        const canvas::Point o = dc_.ViewportOrg();
        int64_t left = int64_t(x) + o.x, top = int64_t(y) + o.y, cx = w, cy = h;
        if (cx < 0) {
            left += cx;
            cx = -cx;
        }
        if (cy < 0) {
            top += cy;
            cy = -cy;
        }
        int64_t right = left + cx, bottom = top + cy;
        if (cut) {
            right = std::min<int64_t>(right, page_.cx);
            bottom = std::min<int64_t>(bottom, page_.cy);
            left = std::max<int64_t>(left, 0);
            top = std::max<int64_t>(top, 0);
        }
        if (left >= right || top >= bottom)
            return;
        Drawn d;
        d.kind = Drawn::Kind::Fill;
        d.rect = {int(left), int(top), int(right - left), int(bottom - top)};
        d.colour = colour;
        drawn.push_back(d);
    }

    canvas::Painter dc_;
    Rect page_;
    std::optional<Rect> clip_;
    std::shared_ptr<const canvas::Font> font_;
    bool opaque_ = true;
    Color bk_ = canvas::kWhite;
};

// ---------------------------------------------------------------------------
// A scene drawn both ways.

struct Drawing {
    int width = 0, height = 0;  // the page
    canvas::Bitmap raster{0, 0};
    std::vector<Drawn> drawn;
    canvas::VectorPicture picture;
};

Drawing Draw(const Scene& scene)
{
    Store store;
    scene.fill(store);
    PlotView view(res::kPlotTexts);
    ShowScene(scene, store, view);
    Drawing d;
    d.width = view.Geometry().canvasWidth;
    d.height = view.Mapping().value.canvasHeight;
    d.raster = canvas::Bitmap(d.width, view.Geometry().MaxCanvasHeight());
    Noting noting(d.raster, d.width, d.height);
    view.Render(noting);
    d.drawn = std::move(noting.drawn);
    canvas::VectorPainter vector(d.width, d.height);
    view.Render(vector);
    d.picture = vector.Picture();
    return d;
}

// Where a test writes its files; each test's Cleanup removes it.
fs::path WorkDir()
{
    const char* keep = std::getenv("LUMVEX_VECTOR_DUMP");
    const fs::path dir = keep ? fs::path(keep) : fs::temp_directory_path() / ("lumvex-vector-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

struct Cleanup {
    ~Cleanup()
    {
        if (!std::getenv("LUMVEX_VECTOR_DUMP"))
            fs::remove_all(WorkDir());
    }
};

// Standard output of a command, and whether it exited 0.
bool RunCommand(const std::string& command, std::string& out)
{
    out.clear();
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    return ::pclose(pipe) == 0;
}

std::string Quoted(const fs::path& p)
{
    std::string quoted(1, '\'');
    quoted += p.string();
    quoted += '\'';
    return quoted;
}

// The parser's command, files to follow.
std::string SvgDump()
{
    std::string command = "python3 ";
    command += Quoted(fs::path(LUMVEX_SOURCE_DIR) / "tests/plot/svg_dump.py");
    return command;
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c > 0xFFFF) {
        out += char16_t(0xD800 + ((c - 0x10000) >> 10));
        out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        out += char16_t(c);
    }
}

std::string Hex(Color c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", c & 0xFFFFFFu);
    return text;
}

// ---------------------------------------------------------------------------
// The SVG read back, as the raster pass would have drawn it.

std::vector<Drawn> ReadBack(std::istream& in, int ascent, std::string& problems)
{
    std::vector<Drawn> out;
    std::string kind;
    auto problem = [&problems](const std::string& what) { problems += what + "\n"; };
    while (in >> kind) {
        if (kind == "file") {
            std::string rest;
            std::getline(in, rest);
        } else if (kind == "page") {
            std::string w, h, box1, box2, box3, box4;
            in >> w >> h >> box1 >> box2 >> box3 >> box4;
        } else if (kind == "L") {
            std::string colour, cap, join, clip;
            int width = 0, n = 0;
            double dx = 0, dy = 0;
            in >> colour >> width >> cap >> join >> dx >> dy >> clip >> n;
            // Odd pens through pixel centres, even ones along their corners;
            // wide pens with round ends, thin ones flat; joins round.
            const double offset = width % 2 == 1 ? 0.5 : 0.0;
            if (dx != offset || dy != offset)
                problem("a width " + std::to_string(width) + " line offset by " + std::to_string(dx));
            if (cap != (width > 1 ? "round" : "butt") || join != "round")
                problem("a width " + std::to_string(width) + " line with " + cap + " ends and " + join + " joins");
            std::optional<Rect> clipRect;
            if (clip != "none") {
                Rect r;
                std::sscanf(clip.c_str(), "%d,%d,%d,%d", &r.x, &r.y, &r.cx, &r.cy);
                clipRect = r;
            }
            std::vector<VectorPoint> points(size_t(std::max(n, 0)));
            for (VectorPoint& p : points)
                in >> p.x >> p.y;
            if (n < 2)
                problem("a polyline of " + std::to_string(n) + " points");
            for (size_t i = 1; i < points.size(); ++i) {
                Drawn d;
        d.kind = Drawn::Kind::Line;
                d.colour = uint32_t(std::stoul(colour.substr(1), nullptr, 16)) | 0xFF000000u;
                d.width = width;
                d.clip = clipRect;
                d.from = points[i - 1];
                d.to = points[i];
                out.push_back(d);
            }
        } else if (kind == "F") {
            Drawn d;
        d.kind = Drawn::Kind::Fill;
            std::string colour;
            in >> d.rect.x >> d.rect.y >> d.rect.cx >> d.rect.cy >> colour;
            d.colour = uint32_t(std::stoul(colour.substr(1), nullptr, 16)) | 0xFF000000u;
            out.push_back(d);
        } else if (kind == "T") {
            Drawn d;
        d.kind = Drawn::Kind::Text;
            int baseline = 0, xCount = 0, codeCount = 0;
            std::string size, family;
            in >> baseline >> size >> family >> xCount;
            std::vector<int> xs(size_t(std::max(xCount, 0)));
            for (int& x : xs)
                in >> x;
            in >> codeCount;
            for (int i = 0; i < codeCount; ++i) {
                std::string code;
                in >> code;
                const char32_t c = char32_t(std::stoul(code, nullptr, 16));
                AppendUtf16(d.text, c);
            }
            if (xs.size() != d.text.size())
                problem("a text of " + std::to_string(d.text.size()) + " units with " + std::to_string(xs.size()) +
                        " places");
            if (!std::is_sorted(xs.begin(), xs.end()))
                problem("a text whose characters go back");
            d.rect.x = xs.empty() ? 0 : xs.front();
            d.rect.y = baseline - ascent;
            out.push_back(d);
        } else {
            problem("unknown item " + kind);
            break;
        }
    }
    return out;
}

// The notes, as an SVG shows them: a text without characters draws only its
// cells, and a text's cells are no part of its item.
std::vector<Drawn> AsShown(std::vector<Drawn> drawn)
{
    std::erase_if(drawn, [](const Drawn& d) { return d.kind == Drawn::Kind::Text && d.text.empty(); });
    for (Drawn& d : drawn)
        if (d.kind == Drawn::Kind::Text)
            d.rect.cx = d.rect.cy = 0;
    return drawn;
}

std::string Describe(const Drawn& d)
{
    std::ostringstream s;
    switch (d.kind) {
    case Drawn::Kind::Line:
        s << "line " << Hex(d.colour) << " w" << d.width << " (" << d.from.x << "," << d.from.y << ")-(" << d.to.x
          << "," << d.to.y << ")" << (d.clip ? " clipped" : "");
        break;
    case Drawn::Kind::Fill:
        s << "fill " << Hex(d.colour) << " " << d.rect.x << "," << d.rect.y << " " << d.rect.cx << "x" << d.rect.cy;
        break;
    case Drawn::Kind::Text: s << "text '" << Utf8(d.text) << "' at " << d.rect.x << "," << d.rect.y; break;
    }
    return s.str();
}

bool Same(const Drawn& a, const Drawn& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Drawn::Kind::Line:
        return a.colour == b.colour && a.width == b.width && a.clip == b.clip && a.from == b.from && a.to == b.to;
    case Drawn::Kind::Fill: return a.colour == b.colour && a.rect == b.rect;
    case Drawn::Kind::Text: return a.text == b.text && a.rect.x == b.rect.x && a.rect.y == b.rect.y;
    }
    return false;
}

TEST(VectorPicture, SvgReadBackDrawsWhatTheRasterPassDrew)
{
    Cleanup cleanup;
    const auto font = LabelFont();
    ASSERT_NE(font, nullptr);
    const int ascent = font->Face().ascent;
    std::string files;
    std::vector<Drawing> drawings;
    for (const Scene& scene : kScenes) {
        drawings.push_back(Draw(scene));
        const fs::path svg = WorkDir() / (std::string(scene.name) + ".svg");
        WriteBytes(svg, canvas::EncodeSvg(drawings.back().picture));
        files += ' ';
        files += Quoted(svg);
    }
    // One parser run for every scene.
    std::string dumped;
    ASSERT_TRUE(RunCommand(SvgDump() + files, dumped))
        << dumped;
    std::istringstream in(dumped);
    std::string line;
    std::map<std::string, std::string> perFile;
    std::string current;
    while (std::getline(in, line)) {
        if (line.rfind("file ", 0) == 0) {
            current = fs::path(line.substr(5)).stem().string();
            continue;
        }
        perFile[current] += line + "\n";
    }
    for (size_t i = 0; i < std::size(kScenes); ++i) {
        const Scene& scene = kScenes[i];
        const Drawing& d = drawings[i];
        SCOPED_TRACE(scene.name);
        std::istringstream items(perFile[scene.name]);
        std::string page;
        std::getline(items, page);
        EXPECT_EQ(page, "page " + std::to_string(d.width) + "px " + std::to_string(d.height) + "px 0 0 " +
                            std::to_string(d.width) + " " + std::to_string(d.height));
        std::string problems;
        const std::vector<Drawn> read = ReadBack(items, ascent, problems);
        EXPECT_EQ(problems, "");
        const std::vector<Drawn> want = AsShown(d.drawn);
        size_t lines = 0;
        for (const Drawn& w : want)
            lines += w.kind == Drawn::Kind::Line;
        EXPECT_GT(lines, 4u);  // a grid at least
        ASSERT_EQ(read.size(), want.size());
        for (size_t k = 0; k < want.size(); ++k)
            ASSERT_TRUE(Same(read[k], want[k])) << "item " << k << ": " << Describe(read[k]) << ", drawn "
                                                << Describe(want[k]);
    }
}

// ---------------------------------------------------------------------------
// The pictures as viewers show them.

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xFFRRGGBB
    Color At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

std::optional<Image> ReadPng(const fs::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return std::nullopt;
    image.format = PNG_FORMAT_BGRA;
    Image out;
    out.width = int(image.width);
    out.height = int(image.height);
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    // Transparent areas (none are expected) read as white.
    png_color white{255, 255, 255};
    if (!png_image_finish_read(&image, &white, out.pixels.data(), 0, nullptr))
        return std::nullopt;
    for (uint32_t& p : out.pixels)
        p |= 0xFF000000u;
    return out;
}

// Which of the picture's inks a pixel shows: the reference colour it is a
// blend of with white, within `fit` (how much of it in `strength`), or -1
// for the white page and for what blends no one ink (antialiased crossings,
// text).
int InkOf(Color p, const std::vector<Color>& inks, double& strength, double fit)
{
    const double r = double((p >> 16) & 0xFF), g = double((p >> 8) & 0xFF), b = double(p & 0xFF);
    int best = -1;
    double bestResidual = 1e9;
    for (size_t i = 0; i < inks.size(); ++i) {
        const double ir = double((inks[i] >> 16) & 0xFF), ig = double((inks[i] >> 8) & 0xFF),
                     ib = double(inks[i] & 0xFF);
        // p = white - a (white - ink): the a that fits best, and what is left.
        const double dr = 255 - ir, dg = 255 - ig, db = 255 - ib;
        const double a = ((255 - r) * dr + (255 - g) * dg + (255 - b) * db) / (dr * dr + dg * dg + db * db);
        const double er = 255 - a * dr - r, eg = 255 - a * dg - g, eb = 255 - a * db - b;
        const double residual = std::sqrt(er * er + eg * eg + eb * eb);
        if (a >= 0.3 && residual < fit && residual < bestResidual) {
            best = int(i);
            bestResidual = residual;
            strength = std::min(a, 1.0);
        }
    }
    return best;
}

// How much of `ink` a pixel holds where two inks meet on it, antialiased:
// the pixel as white less some of `ink` and some of one other ink (least
// squares, neither negative), when that fits it closely.
double Share(Color p, Color ink, const std::vector<Color>& inks)
{
    auto away = [](Color c, double out[3]) {
        out[0] = 255.0 - double((c >> 16) & 0xFF);
        out[1] = 255.0 - double((c >> 8) & 0xFF);
        out[2] = 255.0 - double(c & 0xFF);
    };
    double u[3], a[3];
    away(p, u);
    away(ink, a);
    double best = 0;
    for (const Color other : inks) {
        if (other == ink)
            continue;
        double b[3];
        away(other, b);
        // u = s a + t b
        const double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2], bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
        const double ab = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        const double ua = u[0] * a[0] + u[1] * a[1] + u[2] * a[2], ub = u[0] * b[0] + u[1] * b[1] + u[2] * b[2];
        const double det = aa * bb - ab * ab;
        double sa = det != 0 ? (ua * bb - ub * ab) / det : ua / aa, tb = det != 0 ? (ub * aa - ua * ab) / det : 0;
        if (tb < 0) {
            tb = 0;
            sa = ua / aa;
        }
        if (sa < 0)
            continue;
        double residual = 0;
        for (int k = 0; k < 3; ++k)
            residual += (u[k] - sa * a[k] - tb * b[k]) * (u[k] - sa * a[k] - tb * b[k]);
        if (std::sqrt(residual) < 40)
            best = std::max(best, std::min(sa, 1.0));
    }
    return best;
}

// Pixels of the raster's inks with no pixel holding that ink within one
// pixel in the rendering, and strong ones of the rendering with none in the
// raster; outside the texts' cells (and a pixel round them).
int Strays(const Drawing& d, const Image& shown, std::string& first)
{
    std::vector<Color> inks = {canvas::kBlack, kMarkerColor};
    inks.insert(inks.end(), kSlotColors.begin(), kSlotColors.end());
    std::vector<uint8_t> masked(size_t(d.width) * size_t(d.height), 0);
    for (const Drawn& t : d.drawn) {
        if (t.kind != Drawn::Kind::Text)
            continue;
        for (int y = std::max(0, t.rect.y - 2); y < std::min(d.height, t.rect.y + t.rect.cy + 2); ++y)
            for (int x = std::max(0, t.rect.x - 2); x < std::min(d.width, t.rect.x + t.rect.cx + 2); ++x)
                masked[size_t(y) * size_t(d.width) + size_t(x)] = 1;
    }
    auto inkMap = [&](auto at, double least, double fit) {
        std::vector<int8_t> map(size_t(d.width) * size_t(d.height), -1);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                double strength = 0;
                const int ink = InkOf(at(x, y), inks, strength, fit);
                map[size_t(y) * size_t(d.width) + size_t(x)] = int8_t(ink >= 0 && strength >= least ? ink : -1);
            }
        return map;
    };
    // The raster's inks are exact; a rendering's a little of one, or much of
    // one and of nothing else.
    const auto raster = inkMap([&](int x, int y) { return d.raster.PixelAt(x, y); }, 0.9, 10);
    const auto weak = inkMap([&](int x, int y) { return shown.At(x, y); }, 0.3, 40);
    const auto strong = inkMap([&](int x, int y) { return shown.At(x, y); }, 0.7, 20);
    auto near = [&](const std::vector<int8_t>& map, int x, int y, int ink) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < d.width && ny < d.height &&
                    map[size_t(ny) * size_t(d.width) + size_t(nx)] == ink)
                    return true;
            }
        return false;
    };
    int strays = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            const size_t i = size_t(y) * size_t(d.width) + size_t(x);
            if (masked[i])
                continue;
            // Where a curve crosses a grid line the rendering blends their
            // edges: an ink counts when it is a good share of a pixel near.
            const auto holds = [&](int ink) {
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < d.width && ny < d.height &&
                            Share(shown.At(nx, ny), inks[size_t(ink)], inks) >= 0.3)
                            return true;
                    }
                return false;
            };
            const bool lost = raster[i] >= 0 && !near(weak, x, y, raster[i]) && !holds(raster[i]);
            // ... and a pixel of two inks the raster has there can look
            // like a third (red over blue like the markers' purple).
            const auto blended = [&] {
                std::vector<Color> there;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= d.width || ny >= d.height)
                            continue;
                        const int8_t ink = raster[size_t(ny) * size_t(d.width) + size_t(nx)];
                        if (ink >= 0 && std::find(there.begin(), there.end(), inks[size_t(ink)]) == there.end())
                            there.push_back(inks[size_t(ink)]);
                    }
                for (const Color ink : there)
                    if (there.size() > 1 && Share(shown.At(x, y), ink, there) >= 0.3)
                        return true;
                return false;
            };
            const bool added = strong[i] >= 0 && !near(raster, x, y, strong[i]) && !blended();
            if (lost || added) {
                if (strays++ == 0)
                    first = std::string(lost ? "lost " : "added ") + Hex(inks[size_t(lost ? raster[i] : strong[i])]) +
                            " at " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    return strays;
}

// One scene a test, so that the scenes' renderings run side by side.
class RenderedVector : public ::testing::TestWithParam<size_t> {};

TEST_P(RenderedVector, SvgAndPdfOnThePngsPixels)
{
    Cleanup cleanup;
    std::string why;
    ASSERT_TRUE(canvas::PdfAvailable(&why)) << why;
    const Scene& scene = kScenes[GetParam()];
    const Drawing d = Draw(scene);
    const fs::path base = WorkDir() / scene.name;
    const fs::path svg = base.string() + ".svg", pdf = base.string() + ".pdf";
    WriteBytes(svg, canvas::EncodeSvg(d.picture));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(canvas::EncodePdf(d.picture, bytes, why)) << why;
    WriteBytes(pdf, bytes);
    if (std::getenv("LUMVEX_VECTOR_DUMP"))
        canvas::WritePng(d.raster, (base.string() + ".png").c_str(), d.width, d.height);
    std::string out;
    const fs::path fromSvg = base.string() + "-rsvg.png", fromPdf = base.string() + "-pdftoppm";
    ASSERT_TRUE(RunCommand("rsvg-convert -o " + Quoted(fromSvg) + " " + Quoted(svg) + " 2>&1", out)) << out;
    ASSERT_TRUE(RunCommand("pdftoppm -r 96 -png -singlefile " + Quoted(pdf) + " " + Quoted(fromPdf) + " 2>&1", out))
        << out;
    for (const fs::path& shown : {fromSvg, fs::path(fromPdf.string() + ".png")}) {
        SCOPED_TRACE(shown.filename().string());
        const std::optional<Image> image = ReadPng(shown);
        ASSERT_TRUE(image.has_value());
        ASSERT_EQ(image->width, d.width);
        ASSERT_EQ(image->height, d.height);
        std::string first;
        EXPECT_EQ(Strays(d, *image, first), 0) << first;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, RenderedVector, ::testing::Range(size_t{0}, std::size(kScenes)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kScenes[info.param].name); });

// ---------------------------------------------------------------------------
// The PDF as a document.

const Scene& SceneNamed(std::string_view name)
{
    for (const Scene& s : kScenes)
        if (name == s.name)
            return s;
    ADD_FAILURE() << "no scene " << name;
    return kScenes[0];
}

TEST(VectorPicture, PdfPageFontAndText)
{
    Cleanup cleanup;
    std::string why;
    ASSERT_TRUE(canvas::PdfAvailable(&why)) << why;
    struct Case {
        const char* scene;
        std::vector<std::string> texts;  // found by pdftotext
    };
    const Case cases[] = {
        // The name runs past the page's edge, as it does past the canvas's.
        {"long_name", {"очень-длинное-имя-файла", "Минуты", "3.50V"}},
        {"markers_compare_three", {"li-ion-discharge.raz", "nimh-cell.raz", "Минуты", "Δt 0ч 47м 30с", "мВ/мин"}},
        {"zoomed_to_seconds_and_millivolts", {"Сек.", "lead-acid-10h.raz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const Drawing d = Draw(SceneNamed(c.scene));
        std::vector<uint8_t> bytes, again;
        ASSERT_TRUE(canvas::EncodePdf(d.picture, bytes, why)) << why;
        ASSERT_TRUE(canvas::EncodePdf(d.picture, again, why)) << why;
        EXPECT_TRUE(bytes == again);
        const std::string text(bytes.begin(), bytes.end());
        // Nothing that changes from one writing to the next.
        for (const char* changing : {"/CreationDate", "/ModDate", "/ID"})
            EXPECT_EQ(text.find(changing), std::string::npos) << changing;
        const fs::path pdf = WorkDir() / (std::string(c.scene) + ".pdf");
        WriteBytes(pdf, bytes);

        std::string info;
        ASSERT_TRUE(RunCommand("pdfinfo " + Quoted(pdf), info)) << info;
        char size[64];
        std::snprintf(size, sizeof size, "Page size:       %g x %g pts", d.width * 0.75, d.height * 0.75);
        EXPECT_NE(info.find(size), std::string::npos) << info;
        EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;

        // Every face embedded, as a subset, its characters mapped back.
        std::string fonts;
        ASSERT_TRUE(RunCommand("pdffonts " + Quoted(pdf), fonts)) << fonts;
        std::istringstream rows(fonts);
        std::string row;
        int faces = 0;
        while (std::getline(rows, row)) {
            if (row.find("LiberationSans") == std::string::npos)
                continue;
            ++faces;
            EXPECT_EQ(row.substr(0, 7).find('+'), 6u) << row;  // ABCDEF+LiberationSans: a subset
            std::istringstream fields(row.substr(row.find_first_of(' ')));
            std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
            ASSERT_GE(f.size(), 5u) << row;
            // ... emb sub uni object ID
            EXPECT_EQ(f[f.size() - 5], "yes") << row;
            EXPECT_EQ(f[f.size() - 4], "yes") << row;
            EXPECT_EQ(f[f.size() - 3], "yes") << row;
        }
        EXPECT_GE(faces, 1) << fonts;
        EXPECT_EQ(fonts.find(" no "), std::string::npos) << fonts;

        std::string found;
        ASSERT_TRUE(RunCommand("pdftotext -layout " + Quoted(pdf) + " -", found)) << found;
        for (const std::string& t : c.texts)
            EXPECT_NE(found.find(t), std::string::npos) << t << " in:\n" << found;
    }
}

// ---------------------------------------------------------------------------
// The vector painter's own rules, on small drawings.

TEST(VectorPainter, LinesGoOnWhileEachStartsWhereTheLastEnded)
{
    struct Case {
        const char* what;
        void (*draw)(canvas::Surface&);
        std::vector<size_t> polylines;  // the points of each
    };
    const Case cases[] = {
        {"one path", [](canvas::Surface& dc) { dc.MoveTo(0, 0); dc.LineTo(5, 0); dc.LineTo(5, 5); dc.LineTo(0, 5); },
         {4}},
        {"moved away", [](canvas::Surface& dc) { dc.MoveTo(0, 0); dc.LineTo(5, 0); dc.MoveTo(9, 9); dc.LineTo(1, 1); },
         {2, 2}},
        {"moved to where it was", [](canvas::Surface& dc) { dc.MoveTo(0, 0); dc.LineTo(5, 0); dc.MoveTo(5, 0); dc.LineTo(5, 5); },
         {3}},
        {"another pen", [](canvas::Surface& dc) {
             dc.MoveTo(0, 0);
             dc.LineTo(5, 0);
             dc.SelectPen({2, kSlotColors[0]});
             dc.LineTo(5, 5);
         },
         {2, 2}},
        {"a clip between", [](canvas::Surface& dc) {
             dc.MoveTo(0, 0);
             dc.LineTo(5, 0);
             dc.SetLineClip(Rect{0, 0, 3, 3});
             dc.LineTo(5, 5);
         },
         {2, 2}},
        {"a fill between", [](canvas::Surface& dc) {
             dc.MoveTo(0, 0);
             dc.LineTo(5, 0);
             dc.FillRect(1, 1, 1, 1, canvas::kBlack);
             dc.LineTo(5, 5);
         },
         {2, 2}},
        {"the origin moved under it", [](canvas::Surface& dc) {
             dc.MoveTo(0, 0);
             dc.LineTo(5, 0);
             dc.SetViewportOrg(-5, 0);
             dc.LineTo(5, 5);  // from device (0, 0), not from the last end
         },
         {2, 2}},
        {"the same point", [](canvas::Surface& dc) { dc.MoveTo(3, 3); dc.LineTo(3, 3); }, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas::VectorPainter dc(20, 20);
        c.draw(dc);
        std::vector<size_t> got;
        for (const auto& item : dc.Picture().items)
            if (const auto* line = std::get_if<canvas::VectorLine>(&item))
                got.push_back(line->points.size());
        EXPECT_EQ(got, c.polylines);
    }
}

TEST(VectorPainter, FillsAndFarLinesAsThePageShowsThem)
{
    canvas::VectorPainter dc(100, 50);
    dc.SetViewportOrg(10, 10);
    dc.FillRect(5, 5, -10, -20, canvas::kBlack);  // back from its corner: device (5, -5)..(15, 15)
    dc.PatBlt(-50, -50, 10, 10);                  // off the page: nothing
    dc.FillRect(80, 30, 100, 100, kSlotColors[1]);  // cut at the page's edges
    dc.MoveTo(-(1 << 30), 0);
    dc.LineTo(1 << 30, 0);  // cut to a reach far beyond the page, on the same line
    const auto& items = dc.Picture().items;
    ASSERT_EQ(items.size(), 3u);
    const auto& black = std::get<canvas::VectorFill>(items[0]);
    EXPECT_EQ(black.rect, (Rect{5, 0, 10, 15}));
    const auto& red = std::get<canvas::VectorFill>(items[1]);
    EXPECT_EQ(red.rect, (Rect{90, 40, 10, 10}));
    const auto& line = std::get<canvas::VectorLine>(items[2]);
    ASSERT_EQ(line.points.size(), 2u);
    EXPECT_EQ(line.points[0].y, 10);
    EXPECT_EQ(line.points[1].y, 10);
    EXPECT_LT(line.points[0].x, -1000000);
    EXPECT_GT(line.points[1].x, 1000000);
    EXPECT_LE(line.points[1].x, int64_t{1} << 22);
}

// Names are the user's: what XML cannot hold stands as U+FFFD, one for
// one, so every character keeps the place the raster gives it; the rest
// reads back as it was.
TEST(VectorPainter, SvgTextReadsBackAsDrawn)
{
    Cleanup cleanup;
    const auto font = LabelFont();
    ASSERT_NE(font, nullptr);
    struct Case {
        const char* what;
        std::u16string text;
        std::u16string read;  // what a parser gives back
    };
    const Case cases[] = {
        {"markup", u"a<b>&\"c\"'d'.raz", u"a<b>&\"c\"'d'.raz"},
        {"spaces kept", u"  two  spaces ", u"  two  spaces "},
        {"line ends and a tab", u"a\nb\r\nc\td", u"a\nb\r\nc\td"},
        {"control characters", u"a\u0001b\u001Fc", u"a\uFFFDb\uFFFDc"},
        {"a lone surrogate", std::u16string(u"x") + char16_t(0xD800) + u"y", u"x\uFFFDy"},
        {"beyond the first plane", u"n\U0001F50Bo.raz", u"n\U0001F50Bo.raz"},
        {"Cyrillic and №", u"Разряд №5.raz", u"Разряд №5.raz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas::VectorPainter dc(400, 40);
        dc.SelectFont(font);
        dc.TextOut(10, 5, c.text);
        const fs::path svg = WorkDir() / "text.svg";
        WriteBytes(svg, canvas::EncodeSvg(dc.Picture()));
        std::string dumped;
        ASSERT_TRUE(RunCommand(SvgDump() + ' ' + Quoted(svg), dumped))
            << dumped;
        std::istringstream in(dumped);
        std::string problems;
        const std::vector<Drawn> read = ReadBack(in, font->Face().ascent, problems);
        ASSERT_EQ(read.size(), 2u);  // its cells, then its characters
        EXPECT_EQ(read[0].kind, Drawn::Kind::Fill);
        EXPECT_EQ(read[0].rect, (Rect{10, 5, font->Extent(c.text).cx, font->CellHeight()}));
        ASSERT_EQ(read[1].kind, Drawn::Kind::Text);
        EXPECT_EQ(read[1].text, c.read);
        EXPECT_EQ(read[1].rect.x, 10);
        EXPECT_EQ(read[1].rect.y, 5);
        EXPECT_EQ(problems, "");
    }
}

TEST(PictureFormat, NamedByTheExtensionInAnyCase)
{
    using canvas::PictureFormat;
    struct Case {
        const char* name;
        std::optional<PictureFormat> format;
    };
    const Case cases[] = {
        {"plot.png", PictureFormat::Png}, {"plot.SVG", PictureFormat::Svg},  {"a.b/report.Pdf", PictureFormat::Pdf},
        {"plot", std::nullopt},           {"plot.svgz", std::nullopt},       {".svg", std::nullopt},
        {"plot.pdf.txt", std::nullopt},   {"plot.p\xC3\xA4" "f", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canvas::PictureFormatOf(c.name), c.format) << c.name;
    EXPECT_EQ(canvas::PictureFormatNamed("PDF"), PictureFormat::Pdf);
    EXPECT_EQ(canvas::PictureFormatNamed("jpeg"), std::nullopt);
}

}  // namespace
}  // namespace lumvex
