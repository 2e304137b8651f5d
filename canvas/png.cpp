// PNG output through libpng: no time stamp or text chunks and fixed
// compression settings, so the same pixels always give the same bytes.
// A picture of at most 256 colours (the plot's white, black, text greys and
// curve colours) becomes an 8-bit palette image, a third of the RGB bytes to
// compress; any other picture 8-bit RGB.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "canvas/bitmap.h"

namespace lumvex::canvas {

namespace {

// Measured on the export of five dense 30000-point curves (1914 x 990): deflate
// at level 1 takes 6 ms and gives 73 KB; its run-length mode 7 ms and 109 KB,
// level 2 or the "up" filter a few KB less for more time. Palette rows stay
// unfiltered; RGB rows go through the "sub" filter (36 KB for a plain
// 1914 x 1000 plot against 55 KB unfiltered).
constexpr int kCompressionLevel = 1;
constexpr size_t kChunkBytes = 256 * 1024;

// The encoded bytes go to memory or to a file.
struct Sink {
    std::vector<uint8_t>* memory = nullptr;
    FILE* file = nullptr;
    bool failed = false;

    void Put(const uint8_t* data, size_t length)
    {
        if (failed || length == 0) return;
        if (memory)
            memory->insert(memory->end(), data, data + length);
        else if (std::fwrite(data, 1, length, file) != length)
            failed = true;
    }
};

// The picture as palette indices, one byte a pixel. The colours go to a palette in the order they first occur (row by row), so the
// palette depends on the pixels alone; false when there are more than 256.
class Indexer {
public:
    bool Run(const Bitmap& bitmap, int width, int height, std::vector<uint8_t>& lines)
    {
        lines.resize(size_t(width) * size_t(height));
        uint8_t* out = lines.data();
        Color last = bitmap.Bits()[0];
        int lastIndex = Lookup(last);
        for (int y = 0; y < height; ++y) {
            const Color* src = bitmap.Bits() + size_t(y) * size_t(bitmap.Stride());
            int x = 0;
            while (x < width) {
                // Runs of the last colour four pixels at a time: most of a plot is white.
                const uint64_t pair = uint64_t(last) | (uint64_t(last) << 32);
                int run = x;
                while (run + 4 <= width) {
                    uint64_t a, b;
                    std::memcpy(&a, src + run, 8);
                    std::memcpy(&b, src + run + 2, 8);
                    if (((a ^ pair) | (b ^ pair)) != 0) break;
                    run += 4;
                }
                while (run < width && src[run] == last) ++run;
                std::memset(out, lastIndex, size_t(run - x));
                out += run - x;
                x = run;
                if (x == width) break;
                last = src[x];
                lastIndex = Lookup(last);
                if (lastIndex < 0) return false;
                *out++ = uint8_t(lastIndex);
                ++x;
            }
        }
        return true;
    }

    // Red, green, blue of each entry.
    const std::vector<uint8_t>& Palette() const { return palette_; }

private:
    // Open addressing; 1024 slots keep 256 colours at most a quarter full.
    static constexpr unsigned kSlots = 1024;

    int Lookup(Color p)
    {
        unsigned h = (p * 0x9E3779B1u) >> 22;
        for (;; h = (h + 1) & (kSlots - 1)) {
            if (index_[h] < 0) break;
            if (key_[h] == p) return index_[h];
        }
        const size_t count = palette_.size() / 3;
        if (count == 256) return -1;
        key_[h] = p;
        index_[h] = int16_t(count);
        palette_.insert(palette_.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        return index_[h];
    }

    std::array<Color, kSlots> key_{};
    std::array<int16_t, kSlots> index_ = [] {
        std::array<int16_t, kSlots> a{};
        a.fill(-1);
        return a;
    }();
    std::vector<uint8_t> palette_;
};

// The picture as 8-bit RGB, three bytes a pixel.
void RgbLines(const Bitmap& bitmap, int width, int height, std::vector<uint8_t>& lines)
{
    lines.resize(size_t(width) * 3 * size_t(height));
    uint8_t* out = lines.data();
    for (int y = 0; y < height; ++y) {
        const Color* src = bitmap.Bits() + size_t(y) * size_t(bitmap.Stride());
        for (int x = 0; x < width; ++x) {
            *out++ = uint8_t(src[x] >> 16);
            *out++ = uint8_t(src[x] >> 8);
            *out++ = uint8_t(src[x]);
        }
    }
}

void WriteBytes(png_structp png, png_bytep data, size_t length)
{
    static_cast<Sink*>(png_get_io_ptr(png))->Put(data, length);
}

void FlushBytes(png_structp) {}

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnWarning(png_structp, png_const_charp) {}

// Everything with a destructor is made before setjmp and outlives the jump.
bool Write(Sink& sink, int width, int height, const std::vector<uint8_t>& lines, const std::vector<uint8_t>* palette,
           std::vector<png_bytep>& rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, WriteBytes, FlushBytes);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        std::vector<png_color> colors(palette->size() / 3);
        for (size_t i = 0; i < colors.size(); ++i)
            colors[i] = {(*palette)[3 * i], (*palette)[3 * i + 1], (*palette)[3 * i + 2]};
        png_set_PLTE(png, info, colors.data(), int(colors.size()));
    }
    png_set_compression_level(png, kCompressionLevel);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_set_compression_buffer_size(png, kChunkBytes);
    // Palette rows stay unfiltered (their runs of white are runs already); RGB
    // rows go through "sub", which turns flat runs into zeros.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, palette ? PNG_FILTER_NONE : PNG_FILTER_SUB);
    png_write_info(png, info);
    const size_t stride = lines.size() / size_t(height);
    rows.resize(size_t(height));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(lines.data() + size_t(y) * stride);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return !sink.failed;
}

bool Encode(const Bitmap& bitmap, int width, int height, Sink& sink)
{
    Indexer indexer;
    std::vector<uint8_t> lines;
    const bool paletted = indexer.Run(bitmap, width, height, lines);
    if (!paletted) RgbLines(bitmap, width, height, lines);
    std::vector<png_bytep> rows;
    return Write(sink, width, height, lines, paletted ? &indexer.Palette() : nullptr, rows);
}

bool Region(const Bitmap& bitmap, int& width, int& height)
{
    if (width < 0) width = bitmap.Width();
    if (height < 0) height = bitmap.Height();
    width = std::min(width, bitmap.Width());
    height = std::min(height, bitmap.Height());
    return width > 0 && height > 0;  // PNG has no empty images
}

}  // namespace

bool EncodePng(const Bitmap& bitmap, std::vector<uint8_t>& out, int width, int height)
{
    out.clear();
    if (!Region(bitmap, width, height)) return false;
    Sink sink;
    sink.memory = &out;
    if (!Encode(bitmap, width, height, sink)) {
        out.clear();
        return false;
    }
    return true;
}

bool WritePng(const Bitmap& bitmap, const char* path, int width, int height)
{
    if (!path || !*path || !Region(bitmap, width, height)) return false;
    // Written beside the target and renamed over it, so a reader never sees half a file.
    // The temporary file is made anew ("x"): were a link waiting under its name,
    // the picture would go wherever it points. A leftover is removed (a link
    // itself, not what it points to) and the make tried once more.
    std::string temp = std::string(path) + ".tmp";
    FILE* file = std::fopen(temp.c_str(), "wbx");
    if (!file && std::remove(temp.c_str()) == 0) file = std::fopen(temp.c_str(), "wbx");
    if (!file) return false;
    Sink sink;
    sink.file = file;
    bool ok = Encode(bitmap, width, height, sink);
    ok = (std::fclose(file) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), path) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace lumvex::canvas
