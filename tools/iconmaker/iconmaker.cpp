// Draws the application icon, a battery with a falling discharge curve, and
// writes it as a Windows icon (48, 32 and 16 pixels at 4, 8 and 24 bits per
// pixel, each with a 1-bit mask) and as a 48-pixel RGBA PNG for the Qt window,
// or as RGBA PNGs of any sizes for the desktop's icon theme.
//
//   iconmaker ICO_PATH PNG_PATH
//   iconmaker --png SIZE PATH [SIZE PATH]...
//
// The output is a pure function of this file: the committed res/lumvex.ico and
// res/lumvex.png must stay byte-identical to what it writes; the theme's sizes
// are drawn at build time.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

struct Image {
    int size;
    std::vector<Rgb> color;       // composed over nothing: meaningful where covered
    std::vector<double> coverage;  // 0 transparent .. 1 opaque
};

constexpr Rgb kOutline{40, 44, 52};
constexpr Rgb kBody{250, 250, 244};
constexpr Rgb kGrid{196, 206, 220};
constexpr Rgb kCurve{214, 32, 32};
constexpr Rgb kCharge{64, 170, 72};

// The discharge curve in body coordinates: t and v both run 0..1, v falls
// quickly at first, then slowly along a plateau and steeply after the knee.
double Discharge(double t)
{
    double v = 0.80 - 0.10 * (1.0 - std::exp(-t * 18.0)) - 0.22 * t;
    if (t > 0.72) {
        double k = (t - 0.72) / 0.28;
        v -= 0.50 * k * k;
    }
    return v;
}

double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    double ex = ax + t * dx - px, ey = ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

constexpr int kCurveSteps = 64;

struct Point {
    double x, y;
};

// The corner points of the discharge curve in the body's plot area of an icon
// `size` wide, kCurveSteps segments. Computed once per size: the large theme
// sizes would otherwise spend seconds on the same exponentials.
std::vector<Point> CurvePoints(int size)
{
    const double s = size;
    const double right = s - std::round(s / 8.0);
    const double top = std::round(s * 0.17), bottom = s - top;
    const double border = std::max(1.0, std::round(s / 16.0));
    const double il = border, ir = right - border, it = top + border, ib = bottom - border;
    const double w = ir - il, h = ib - it;
    std::vector<Point> points;
    for (int i = 0; i <= kCurveSteps; ++i) {
        const double t = double(i) / kCurveSteps;
        points.push_back({il + t * w, ib - Discharge(t) * h});
    }
    return points;
}

// The picture at one point, in pixel units of an icon `size` wide; returns
// whether the point is inside the icon's shape and sets its colour.
bool Shade(double x, double y, int size, const std::vector<Point>& curve, Rgb& out)
{
    const double s = size;
    // Edges on whole pixels keep the small sizes crisp.
    const double left = 0, right = s - std::round(s / 8.0);  // body, without the terminal
    const double top = std::round(s * 0.17), bottom = s - top;
    const double border = std::max(1.0, std::round(s / 16.0));
    const double nubTop = std::round(s * 0.37), nubBottom = s - nubTop, nubRight = s;

    bool inBody = x >= left && x < right && y >= top && y < bottom;
    bool inNub = x >= right && x < nubRight && y >= nubTop && y < nubBottom;
    if (!inBody && !inNub)
        return false;
    if (inNub || x < left + border || x >= right - border || y < top + border || y >= bottom - border) {
        out = kOutline;
        return true;
    }

    // Inner area, where the plot lives.
    const double il = left + border, ir = right - border, it = top + border, ib = bottom - border;
    const double w = ir - il, h = ib - it;
    out = kBody;
    // A charge-level strip along the bottom on the two larger sizes.
    if (size >= 32 && y >= ib - h * 0.16) {
        out = (x - il) < w * 0.30 ? kCharge : kBody;
    }
    if (size >= 32) {
        for (int i = 1; i < 3; ++i) {
            double gy = it + h * i / 3.0;
            if (std::fabs(y - gy) < 0.5)
                out = kGrid;
        }
    }
    const double thickness = std::max(1.0, s / 14.0);
    double best = 1e9;
    for (int i = 0; i < kCurveSteps; ++i)
        best = std::min(best, DistanceToSegment(x, y, curve[i].x, curve[i].y, curve[i + 1].x, curve[i + 1].y));
    if (best <= thickness / 2.0)
        out = kCurve;
    return true;
}

Image Draw(int size)
{
    constexpr int kSub = 8;  // 8 x 8 samples a pixel
    Image img{size, std::vector<Rgb>(size * size), std::vector<double>(size * size)};
    const std::vector<Point> curve = CurvePoints(size);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0;
            int hits = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    Rgb c{};
                    if (Shade(px + (sx + 0.5) / kSub, py + (sy + 0.5) / kSub, size, curve, c)) {
                        r += c.r, g += c.g, b += c.b;
                        ++hits;
                    }
                }
            }
            int i = py * size + px;
            img.coverage[i] = double(hits) / (kSub * kSub);
            if (hits > 0)
                img.color[i] = Rgb{uint8_t(std::lround(r / hits)), uint8_t(std::lround(g / hits)),
                                   uint8_t(std::lround(b / hits))};
        }
    }
    return img;
}

// The 16 colours of the standard Windows palette, then (for 256 colours) a
// 6 x 6 x 6 colour cube and a ramp of greys.
std::vector<Rgb> Palette(int bits)
{
    std::vector<Rgb> p = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                          {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                          {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                          {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    if (bits == 8) {
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
        for (int i = 0; p.size() < 256; ++i) {
            uint8_t v = uint8_t(8 + i * 10);
            p.push_back({v, v, v});
        }
    }
    return p;
}

int Nearest(const std::vector<Rgb>& pal, Rgb c)
{
    int best = 0;
    long bestD = -1;
    for (size_t i = 0; i < pal.size(); ++i) {
        long dr = long(pal[i].r) - c.r, dg = long(pal[i].g) - c.g, db = long(pal[i].b) - c.b;
        long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (bestD < 0 || d < bestD)
            bestD = d, best = int(i);
    }
    return best;
}

void Put16(std::string& s, unsigned v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// One icon image: BITMAPINFOHEADER of double height, palette, colour rows and
// mask rows, both bottom-up and padded to 4 bytes.
std::string IconImage(const Image& img, int bits)
{
    const int n = img.size;
    const int xorStride = ((n * bits + 31) / 32) * 4;
    const int andStride = ((n + 31) / 32) * 4;
    std::vector<Rgb> pal = bits <= 8 ? Palette(bits) : std::vector<Rgb>{};

    std::string s;
    Put32(s, 40);
    Put32(s, uint32_t(n));
    Put32(s, uint32_t(2 * n));
    Put16(s, 1);
    Put16(s, unsigned(bits));
    Put32(s, 0);
    Put32(s, uint32_t((xorStride + andStride) * n));
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, 0);
    for (Rgb c : pal) {
        s += char(c.b), s += char(c.g), s += char(c.r), s += char(0);
    }
    for (int y = n - 1; y >= 0; --y) {
        std::string row(size_t(xorStride), '\0');
        for (int x = 0; x < n; ++x) {
            int i = y * n + x;
            bool opaque = img.coverage[i] >= 0.5;
            Rgb c = opaque ? img.color[i] : Rgb{0, 0, 0};  // black under the mask
            if (bits == 24) {
                row[size_t(3 * x)] = char(c.b);
                row[size_t(3 * x + 1)] = char(c.g);
                row[size_t(3 * x + 2)] = char(c.r);
            } else if (bits == 8) {
                row[size_t(x)] = char(Nearest(pal, c));
            } else {
                int idx = Nearest(pal, c);
                row[size_t(x / 2)] = char(row[size_t(x / 2)] | (x % 2 ? idx : idx << 4));
            }
        }
        s += row;
    }
    for (int y = n - 1; y >= 0; --y) {
        std::string row(size_t(andStride), '\0');
        for (int x = 0; x < n; ++x) {
            if (img.coverage[y * n + x] < 0.5)
                row[size_t(x / 8)] = char(row[size_t(x / 8)] | (0x80 >> (x % 8)));
        }
        s += row;
    }
    return s;
}

std::string Ico(const std::array<Image, 3>& images)
{
    constexpr std::array<int, 3> kBits = {4, 8, 24};
    std::vector<std::pair<int, std::string>> parts;  // (size, bits) per entry
    std::vector<int> bitsOf;
    for (int bits : kBits) {
        for (const Image& img : images) {
            parts.emplace_back(img.size, IconImage(img, bits));
            bitsOf.push_back(bits);
        }
    }
    std::string s;
    Put16(s, 0);
    Put16(s, 1);
    Put16(s, unsigned(parts.size()));
    uint32_t offset = uint32_t(6 + 16 * parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        s += char(parts[i].first);
        s += char(parts[i].first);
        s += char(bitsOf[i] == 4 ? 16 : 0);
        s += char(0);
        Put16(s, 1);
        Put16(s, unsigned(bitsOf[i]));
        Put32(s, uint32_t(parts[i].second.size()));
        Put32(s, offset);
        offset += uint32_t(parts[i].second.size());
    }
    for (auto& p : parts)
        s += p.second;
    return s;
}

void PutBE32(std::string& s, uint32_t v)
{
    for (int sh = 24; sh >= 0; sh -= 8)
        s += char((v >> sh) & 0xFF);
}

void Chunk(std::string& out, const char* type, const std::string& data)
{
    PutBE32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    PutBE32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

bool Png(const Image& img, std::string& out)
{
    const int n = img.size;
    std::string raw;
    for (int y = 0; y < n; ++y) {
        raw += char(0);  // no filter
        for (int x = 0; x < n; ++x) {
            int i = y * n + x;
            Rgb c = img.color[i];
            raw += char(c.r), raw += char(c.g), raw += char(c.b);
            raw += char(std::lround(img.coverage[i] * 255));
        }
    }
    uLongf len = compressBound(uLong(raw.size()));
    std::string z(len, '\0');
    if (compress2(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 9) != Z_OK)
        return false;
    z.resize(len);

    out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    PutBE32(ihdr, uint32_t(n));
    PutBE32(ihdr, uint32_t(n));
    ihdr += char(8);  // bit depth
    ihdr += char(6);  // RGBA
    ihdr += char(0), ihdr += char(0), ihdr += char(0);
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", "");
    return true;
}

bool WriteFile(const char* path, const std::string& data)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && argc % 2 == 0 && std::string(argv[1]) == "--png") {
        for (int i = 2; i < argc; i += 2) {
            char* end = nullptr;
            const long size = std::strtol(argv[i], &end, 10);
            if (*end != '\0' || size < 1 || size > 1024) {
                std::fprintf(stderr, "iconmaker: bad size %s\n", argv[i]);
                return 2;
            }
            std::string png;
            if (!Png(Draw(int(size)), png) || !WriteFile(argv[i + 1], png)) {
                std::fprintf(stderr, "iconmaker: cannot write %s\n", argv[i + 1]);
                return 1;
            }
        }
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ICO_PATH PNG_PATH\n       %s --png SIZE PATH [SIZE PATH]...\n", argv[0],
                     argv[0]);
        return 2;
    }
    std::array<Image, 3> images = {Draw(48), Draw(32), Draw(16)};
    std::string png;
    if (!Png(images[0], png) || !WriteFile(argv[1], Ico(images)) || !WriteFile(argv[2], png)) {
        std::fprintf(stderr, "iconmaker: cannot write the icon files\n");
        return 1;
    }
    return 0;
}
