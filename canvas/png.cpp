// PNG output, written straight through zlib: no time stamp or text chunks and
// fixed compression settings, so the same pixels always give the same bytes.
// A picture of at most 256 colours (the plot's white, black, text greys and
// curve colours) becomes an 8-bit palette image, a third of the RGB bytes to
// compress; any other picture 8-bit RGB.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "canvas/surface.h"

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

void PutWord(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}

void PutChunk(Sink& sink, const char (&type)[5], const uint8_t* data, size_t length)
{
    uint8_t head[8];
    PutWord(head, uint32_t(length));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (length > 0) crc = crc32_z(crc, data, length);
    uint8_t tail[4];
    PutWord(tail, uint32_t(crc));
    sink.Put(head, 8);
    sink.Put(data, length);
    sink.Put(tail, 4);
}

// The picture as PNG scan lines, each a filter byte and its pixel bytes. The
// colours go to a palette in the order they first occur (row by row), so the
// palette depends on the pixels alone; false when there are more than 256.
class Indexer {
public:
    bool Run(const Surface& surface, int width, int height, std::vector<uint8_t>& lines)
    {
        lines.resize((size_t(width) + 1) * size_t(height));
        uint8_t* out = lines.data();
        Pixel32 last = surface.Bits()[0];
        int lastIndex = Lookup(last);
        for (int y = 0; y < height; ++y) {
            const Pixel32* src = surface.Bits() + size_t(y) * size_t(surface.Stride());
            *out++ = 0;  // no filter: the runs of white are runs already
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

    int Lookup(Pixel32 p)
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

    std::array<Pixel32, kSlots> key_{};
    std::array<int16_t, kSlots> index_ = [] {
        std::array<int16_t, kSlots> a{};
        a.fill(-1);
        return a;
    }();
    std::vector<uint8_t> palette_;
};

// RGB scan lines through the "sub" filter: each byte less the same channel of
// the pixel to its left, so flat runs become zeros.
void RgbLines(const Surface& surface, int width, int height, std::vector<uint8_t>& lines)
{
    lines.resize((size_t(width) * 3 + 1) * size_t(height));
    uint8_t* out = lines.data();
    for (int y = 0; y < height; ++y) {
        const Pixel32* src = surface.Bits() + size_t(y) * size_t(surface.Stride());
        *out++ = 1;  // sub
        Pixel32 left = 0;
        for (int x = 0; x < width; ++x) {
            const Pixel32 p = src[x];
            *out++ = uint8_t((p >> 16) - (left >> 16));
            *out++ = uint8_t((p >> 8) - (left >> 8));
            *out++ = uint8_t(p - left);
            left = p;
        }
    }
}

// One zlib stream over all scan lines, written as IDAT chunks as it fills.
bool PutImageData(Sink& sink, std::vector<uint8_t>& lines)
{
    z_stream z{};
    if (deflateInit2(&z, kCompressionLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    std::vector<uint8_t> chunk(kChunkBytes);
    z.next_in = lines.data();
    z.avail_in = uInt(lines.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = chunk.data();
        z.avail_out = uInt(chunk.size());
        status = deflate(&z, Z_FINISH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        PutChunk(sink, "IDAT", chunk.data(), chunk.size() - z.avail_out);
    }
    deflateEnd(&z);
    return status == Z_STREAM_END;
}

bool Encode(const Surface& surface, int width, int height, Sink& sink)
{
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Indexer indexer;
    std::vector<uint8_t> lines;
    const bool paletted = indexer.Run(surface, width, height, lines);
    if (!paletted) RgbLines(surface, width, height, lines);

    uint8_t header[13];
    PutWord(header, uint32_t(width));
    PutWord(header + 4, uint32_t(height));
    header[8] = 8;                  // bits per sample
    header[9] = paletted ? 3 : 2;   // palette or RGB
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filters, not interlaced
    sink.Put(kSignature, sizeof kSignature);
    PutChunk(sink, "IHDR", header, sizeof header);
    if (paletted) PutChunk(sink, "PLTE", indexer.Palette().data(), indexer.Palette().size());
    if (!PutImageData(sink, lines)) return false;
    PutChunk(sink, "IEND", nullptr, 0);
    return !sink.failed;
}

bool Region(const Surface& surface, int& width, int& height)
{
    if (width < 0) width = surface.Width();
    if (height < 0) height = surface.Height();
    width = std::min(width, surface.Width());
    height = std::min(height, surface.Height());
    return width > 0 && height > 0;  // PNG has no empty images
}

}  // namespace

bool EncodePng(const Surface& surface, std::vector<uint8_t>& out, int width, int height)
{
    out.clear();
    if (!Region(surface, width, height)) return false;
    Sink sink;
    sink.memory = &out;
    if (!Encode(surface, width, height, sink)) {
        out.clear();
        return false;
    }
    return true;
}

bool WritePng(const Surface& surface, const char* path, int width, int height)
{
    if (!path || !*path || !Region(surface, width, height)) return false;
    // Written beside the target and renamed over it, so a reader never sees half a file.
    std::string temp = std::string(path) + ".tmp";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return false;
    Sink sink;
    sink.file = file;
    bool ok = Encode(surface, width, height, sink);
    ok = (std::fclose(file) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), path) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace lumvex::canvas
