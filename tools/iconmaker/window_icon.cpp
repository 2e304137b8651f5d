// Writes the window icon as the Qt viewer shows it, run while building: the
// icon's PNG scaled by Qt to LoadIcon's size (32 x 32, smoothly) and kept as
// plain pixels, which the viewer embeds and reads without decoding or scaling
// an image at start (platform/qt: LoadAppIcon).
//
// Layout: width and height, then the rows top first, one 0xAARRGGBB pixel
// each (straight alpha); every field a 32-bit little-endian number.
//
//   window-icon PNG OUTPUT
#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void Put(std::vector<unsigned char>& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: window-icon PNG OUTPUT\n", stderr);
        return 2;
    }
    const QImage png(QString::fromLocal8Bit(argv[1]));
    if (png.isNull()) {
        std::fprintf(stderr, "window-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    constexpr int kSize = 32;  // SM_CXICON x SM_CYICON
    const QImage icon =
        png.scaled(kSize, kSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
    std::vector<unsigned char> out;
    Put(out, static_cast<uint32_t>(icon.width()));
    Put(out, static_cast<uint32_t>(icon.height()));
    for (int y = 0; y < icon.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(icon.constScanLine(y));
        for (int x = 0; x < icon.width(); ++x)
            Put(out, row[x]);
    }
    std::FILE* f = std::fopen(argv[2], "wb");
    if (f == nullptr)
        return 1;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && written ? 0 : 1;
}
