// PNG output: no time stamp or text chunks and fixed compression settings, so
// the same pixels always give the same bytes, on any machine with the same zlib.
// A picture of at most 256 colours (the plot's white, black, text greys and
// curve colours) becomes an 8-bit palette image, a third of the RGB bytes to
// compress; any other picture 8-bit RGB.
//
// The scan lines are cut into parts of at most kPartBytes (of palette lines),
// a count that depends on the picture's size alone. Each part is indexed and deflated on its own,
// on as many cores as there are (pigz's way: a part starts from the 32 KiB
// before it as its dictionary and ends on a byte boundary), and the parts'
// streams are one zlib stream. A single core makes the same bytes, one part
// after another.
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/big_block.h"
#include "base/replace_target.h"
#include "canvas/bitmap.h"

namespace lumvex::canvas {

namespace {

// Measured on the export of five dense 30000-point curves (1914 x 990): deflate
// at level 1 takes 3.1 ms of one core and gives 72 KB; with memory level 7
// (a hash table that stays in the first-level cache) 2.7 ms for as much, its
// run-length mode 3.7 ms and 104 KB, level 2 a few KB less for more time,
// libdeflate (1.14) at level 1 5.2 ms; smaller windows cost more time.
// Palette rows stay unfiltered; RGB rows go through the "sub" filter (36 KB
// for a plain 1914 x 1000 plot against 55 KB unfiltered).
constexpr int kCompressionLevel = 1;
constexpr int kWindowBits = 15;
constexpr size_t kWindowBytes = size_t{1} << kWindowBits;
constexpr int kMemLevel = 7;
// Four parts for the plot of a 1920-pixel screen: two cores stay busy to the end.
constexpr size_t kPartBytes = 512 * 1024;
constexpr size_t kChunkBytes = 256 * 1024;  // the most data one IDAT chunk holds
constexpr size_t kSpareRoom = 64 * 1024;    // deflated room of a part beyond an eighth of its lines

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

// Palette indices of some rows, one byte a pixel. The colours go to the
// palette in the order they first occur (row by row); false when there are
// more than 256.
class Indexer {
public:
    // Rows [y0, y1) into `out`, each after its filter byte (0: none).
    bool Run(const Bitmap& bitmap, int width, int y0, int y1, uint8_t* out)
    {
        Color last = bitmap.Bits()[size_t(y0) * size_t(bitmap.Stride())];
        int lastIndex = Lookup(last);
        for (int y = y0; y < y1; ++y) {
            const Color* src = bitmap.Bits() + size_t(y) * size_t(bitmap.Stride());
            *out++ = 0;
            int x = 0;
            while (x < width) {
                // The run of the last colour, four pixels at a time: most of a plot is white.
                const uint32_t four = uint32_t(lastIndex) * 0x01010101u;
#if defined(__SSE2__)
                const __m128i want = _mm_set1_epi32(int(last));
                for (; x + 4 <= width; x += 4, out += 4) {
                    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
                    if (_mm_movemask_epi8(_mm_cmpeq_epi32(pixels, want)) != 0xFFFF) break;
                    std::memcpy(out, &four, 4);
                }
#else
                const uint64_t pair = uint64_t(last) | (uint64_t(last) << 32);
                for (; x + 4 <= width; x += 4, out += 4) {
                    uint64_t a, b;
                    std::memcpy(&a, src + x, 8);
                    std::memcpy(&b, src + x + 2, 8);
                    if (((a ^ pair) | (b ^ pair)) != 0) break;
                    std::memcpy(out, &four, 4);
                }
#endif
                for (; x < width && src[x] == last; ++x) *out++ = uint8_t(lastIndex);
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

    // The colours in the order they were met.
    const std::vector<Color>& Colours() const { return colours_; }

    // Index of `p`, given one when it is new; -1 past 256 colours.
    int Lookup(Color p)
    {
        unsigned h = (p * 0x9E3779B1u) >> 22;
        for (;; h = (h + 1) & (kSlots - 1)) {
            if (index_[h] < 0) break;
            if (key_[h] == p) return index_[h];
        }
        if (colours_.size() == 256) return -1;
        key_[h] = p;
        index_[h] = int16_t(colours_.size());
        colours_.push_back(p);
        return index_[h];
    }

private:
    // Open addressing; 1024 slots keep 256 colours at most a quarter full.
    static constexpr unsigned kSlots = 1024;

    std::array<Color, kSlots> key_{};
    std::array<int16_t, kSlots> index_ = [] {
        std::array<int16_t, kSlots> a{};
        a.fill(-1);
        return a;
    }();
    std::vector<Color> colours_;
};

// Rows [y0, y1) as 8-bit RGB under the "sub" filter: each byte less the same
// channel of the pixel before it, which turns flat runs into zeros.
void RgbLines(const Bitmap& bitmap, int width, int y0, int y1, uint8_t* out)
{
    for (int y = y0; y < y1; ++y) {
        const Color* src = bitmap.Bits() + size_t(y) * size_t(bitmap.Stride());
        *out++ = 1;
        Color before = 0;
        for (int x = 0; x < width; ++x) {
            const Color p = src[x];
            *out++ = uint8_t((p >> 16) - (before >> 16));
            *out++ = uint8_t((p >> 8) - (before >> 8));
            *out++ = uint8_t(p - before);
            before = p;
        }
    }
}

// zlib's working memory, carved from a block the encoder gives it; more, should
// zlib ever ask for it, comes from the heap.
class Arena {
public:
    static constexpr size_t kBytes = 256 * 1024;  // deflate at these settings asks for about 198 KiB

    explicit Arena(uint8_t* block) : block_(block) {}

    static void* Alloc(void* opaque, uInt items, uInt size)
    {
        auto* arena = static_cast<Arena*>(opaque);
        const size_t bytes = (size_t(items) * size + 15) & ~size_t{15};
        if (arena->used_ + bytes <= kBytes) {
            void* p = arena->block_ + arena->used_;
            arena->used_ += bytes;
            return p;
        }
        return std::calloc(items, size);
    }

    static void Free(void* opaque, void* p)
    {
        auto* arena = static_cast<Arena*>(opaque);
        if (p < arena->block_ || p >= arena->block_ + kBytes) std::free(p);
    }

private:
    uint8_t* block_;
    size_t used_ = 0;
};

// One part of the scan lines and what became of it.
struct Part {
    int y0 = 0, y1 = 0;
    Indexer indexer;
    bool paletteFits = true;
    std::array<uint8_t, 256> toGlobal{};  // local palette index to the picture's
    uint8_t* deflated = nullptr;  // in the encoder's block, or in `spill`
    size_t room = 0;
    size_t deflatedBytes = 0;
    std::unique_ptr<uint8_t[]> spill;  // for a part that does not shrink to its room
    uLong adler = 1;
    bool ok = true;
};

// One worker's deflate stream, reset for each part it takes.
class Deflater {
public:
    explicit Deflater(uint8_t* arena) : arena_(arena)
    {
        stream_.zalloc = Arena::Alloc;
        stream_.zfree = Arena::Free;
        stream_.opaque = &arena_;
        ready_ = deflateInit2(&stream_, kCompressionLevel, Z_DEFLATED, -kWindowBits, kMemLevel,
                              Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater()
    {
        if (ready_) deflateEnd(&stream_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The most a part of `bytes` can become, its closing flush included.
    static size_t Bound(size_t bytes) { return deflateBound(nullptr, uLong(bytes)) + 64; }

    // Raw deflate of `data` (the window before it as dictionary) into `out`,
    // which holds `room` bytes; all but the last part end with a sync flush,
    // so the next part's stream follows on a byte boundary. The length made;
    // 0 on a failure, and also when the room was too small (never so with
    // Bound(bytes)).
    size_t Run(const uint8_t* window, size_t windowBytes, const uint8_t* data, size_t bytes, bool last, uint8_t* out,
               size_t room)
    {
        if (!ready_ || deflateReset(&stream_) != Z_OK) return 0;
        if (windowBytes > 0 && deflateSetDictionary(&stream_, window, uInt(windowBytes)) != Z_OK) return 0;
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = uInt(bytes);
        stream_.next_out = out;
        stream_.avail_out = uInt(room);
        const int status = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
        // A sync flush that filled the room exactly may not be complete.
        if (status != (last ? Z_STREAM_END : Z_OK) || stream_.avail_in != 0 || stream_.avail_out == 0) return 0;
        return room - stream_.avail_out;
    }

private:
    Arena arena_;
    z_stream stream_{};
    bool ready_ = false;
};

void PutWord(std::vector<uint8_t>& out, uint32_t v)
{
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

void PutChunk(Sink& sink, const char* type, const uint8_t* data, size_t length)
{
    std::vector<uint8_t> head;
    PutWord(head, uint32_t(length));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0, head.data() + 4, 4);
    if (length > 0) crc = crc32_z(crc, data, length);
    std::vector<uint8_t> tail;
    PutWord(tail, uint32_t(crc));
    sink.Put(head.data(), head.size());
    sink.Put(data, length);
    sink.Put(tail.data(), tail.size());
}

// The workers' meeting point between phases, with a step run once by the
// last to arrive. Not std::barrier: libstdc++ (GCC 12) waits there through its
// atomic wait, which where the system offers no futex (Windows, MinGW) can
// miss the last wake-up and leave every worker waiting for ever. Saving a
// picture in the Windows viewer hung so, now and then, on a busy machine.
class PhaseBarrier {
public:
    template <class Step>
    PhaseBarrier(size_t count, Step step) : expected_(count), step_(std::move(step))
    {
    }

    void ArriveAndWait()
    {
        std::unique_lock lock(mutex_);
        const size_t phase = phase_;
        if (++arrived_ == expected_) {
            EndPhase();
            return;
        }
        changed_.wait(lock, [&] { return phase_ != phase; });
    }

    // One worker fewer, from this phase on.
    void ArriveAndDrop()
    {
        std::lock_guard lock(mutex_);
        --expected_;
        if (arrived_ == expected_ && expected_ > 0) EndPhase();
    }

private:
    void EndPhase()
    {
        arrived_ = 0;
        ++phase_;
        step_();
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    size_t expected_;
    size_t arrived_ = 0;
    size_t phase_ = 0;
    std::function<void()> step_;
};

// Frees the encoder's one block.
struct FreeBlock {
    size_t bytes = 0;
    void operator()(uint8_t* p) const noexcept { FreeBig(p, bytes); }
};

class Encoder {
public:
    Encoder(const Bitmap& bitmap, int width, int height) : bitmap_(bitmap), width_(width), height_(height)
    {
        // Parts of whole rows, at most kPartBytes of palette lines each.
        const size_t paletteLines = (size_t(width) + 1) * size_t(height);
        const size_t count = std::clamp<size_t>((paletteLines + kPartBytes - 1) / kPartBytes, 1, size_t(height));
        parts_ = std::vector<Part>(count);
        for (size_t k = 0; k < count; ++k) {
            parts_[k].y0 = int(size_t(height) * k / count);
            parts_[k].y1 = int(size_t(height) * (k + 1) / count);
        }
        workers_ = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, count);
    }

    bool Run(Sink& sink)
    {
        Lay(size_t(width_) + 1);
        // The barrier's step runs once after each phase; the palette is merged after the first.
        bool merged = false;
        PhaseBarrier sync(workers_, [this, &merged]() noexcept {
            if (!std::exchange(merged, true)) MergePalettes();
        });
        auto work = [&](size_t worker) {
            // Each phase takes parts in turn until none is left; the barrier
            // waits for every part before the next phase begins.
            auto each = [&](std::atomic<size_t>& next, auto&& f) {
                for (size_t k; (k = next.fetch_add(1)) < parts_.size();) f(parts_[k], k);
            };
            each(nextIndex_, [&](Part& p, size_t) {
                p.paletteFits = p.indexer.Run(bitmap_, width_, p.y0, p.y1, Line(p.y0));
            });
            sync.ArriveAndWait();  // MergePalettes
            each(nextLines_, [&](Part& p, size_t) {
                if (paletted_)
                    Remap(p);
                else
                    RgbLines(bitmap_, width_, p.y0, p.y1, Line(p.y0));
            });
            sync.ArriveAndWait();
            Deflater deflater(arenas_ + worker * Arena::kBytes);
            each(nextDeflate_, [&](Part& p, size_t k) { Deflate(deflater, p, k); });
        };
        std::vector<std::thread> threads;
        for (size_t w = 1; w < workers_; ++w) {
            try {
                threads.emplace_back(work, w);
            } catch (const std::system_error&) {
                // No thread to be had: the workers there are take every part.
                for (; w < workers_; ++w) sync.ArriveAndDrop();
            }
        }
        work(0);
        for (std::thread& t : threads) t.join();
        return Write(sink);
    }

private:
    // One block for zlib's working memory, the lines and the parts' deflated
    // bytes: a short-lived process pays for every fresh page it touches, and
    // one large block is the cheapest to have.
    void Lay(size_t lineBytes)
    {
        lineBytes_ = lineBytes;
        size_t bytes = workers_ * Arena::kBytes + lineBytes_ * size_t(height_);
        std::vector<size_t> at;
        for (Part& p : parts_) {
            // A plot shrinks to a fortieth; a part that does not fit spills to the heap.
            const size_t lines = size_t(p.y1 - p.y0) * lineBytes_;
            p.room = std::min(Deflater::Bound(lines), lines / 8 + kSpareRoom);
            at.push_back(bytes);
            bytes += p.room;
        }
        block_ = {static_cast<uint8_t*>(AllocateBig(bytes)), FreeBlock{bytes}};
        for (size_t k = 0; k < parts_.size(); ++k) parts_[k].deflated = block_.get() + at[k];
        arenas_ = block_.get();
        lines_ = arenas_ + workers_ * Arena::kBytes;
    }

    uint8_t* Line(int y) { return lines_ + size_t(y) * lineBytes_; }

    // The picture's palette: the parts' colours in part order, each where it
    // first occurs, as one pass over all rows would have met them.
    void MergePalettes()
    {
        Indexer global;
        paletted_ = std::all_of(parts_.begin(), parts_.end(), [](const Part& p) { return p.paletteFits; });
        for (Part& p : parts_) {
            for (size_t i = 0; paletted_ && i < p.indexer.Colours().size(); ++i) {
                const int g = global.Lookup(p.indexer.Colours()[i]);
                if (g < 0) paletted_ = false;
                p.toGlobal[i] = uint8_t(g);
            }
        }
        palette_ = global.Colours();
        if (!paletted_) Lay(size_t(width_) * 3 + 1);  // three bytes a pixel: the lines are made anew
    }

    // A part's indices to the picture's. The colours met first (white, the
    // axes' black) mostly keep their index: bytes below the first that moves
    // stay, sixteen at a time where the processor can.
    void Remap(Part& p)
    {
        const size_t colours = p.indexer.Colours().size();
        size_t kept = 0;
        while (kept < colours && p.toGlobal[kept] == kept) ++kept;
        if (kept == colours) return;
        for (int y = p.y0; y < p.y1; ++y) {
            uint8_t* line = Line(y) + 1;
            int x = 0;
#if defined(__SSE2__)
            if (kept > 0) {
                const __m128i top = _mm_set1_epi8(static_cast<char>(kept - 1));
                for (; x + 16 <= width_; x += 16) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
                    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, top), top)) == 0xFFFF) continue;
                    for (int k = x; k < x + 16; ++k) line[k] = p.toGlobal[line[k]];
                }
            }
#endif
            for (; x < width_; ++x) line[x] = p.toGlobal[line[x]];
        }
    }

    void Deflate(Deflater& deflater, Part& p, size_t k)
    {
        const uint8_t* begin = Line(p.y0);
        const size_t bytes = size_t(p.y1 - p.y0) * lineBytes_;
        const size_t window = std::min(kWindowBytes, size_t(begin - Line(0)));
        const bool last = k + 1 == parts_.size();
        p.deflatedBytes = deflater.Run(begin - window, window, begin, bytes, last, p.deflated, p.room);
        if (p.deflatedBytes == 0 && p.room < Deflater::Bound(bytes)) {
            // The same stream again with all the room it can need: the same bytes, only longer.
            p.room = Deflater::Bound(bytes);
            p.spill.reset(new uint8_t[p.room]);
            p.deflated = p.spill.get();
            p.deflatedBytes = deflater.Run(begin - window, window, begin, bytes, last, p.deflated, p.room);
        }
        p.ok = p.deflatedBytes > 0;
        p.adler = adler32_z(1, begin, bytes);
    }

    bool Write(Sink& sink)
    {
        if (!std::all_of(parts_.begin(), parts_.end(), [](const Part& p) { return p.ok; })) return false;
        static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        sink.Put(kSignature, sizeof kSignature);

        std::vector<uint8_t> header;
        PutWord(header, uint32_t(width_));
        PutWord(header, uint32_t(height_));
        // 8 bits, palette or RGB, deflate, adaptive filtering, not interlaced.
        header.insert(header.end(), {8, uint8_t(paletted_ ? 3 : 2), 0, 0, 0});
        PutChunk(sink, "IHDR", header.data(), header.size());
        if (paletted_) {
            std::vector<uint8_t> plte;
            for (const Color c : palette_) plte.insert(plte.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
            PutChunk(sink, "PLTE", plte.data(), plte.size());
        }

        // One zlib stream: its header (32 KiB window, fastest level), the
        // parts, and the Adler-32 of all the lines.
        std::vector<uint8_t> stream = {0x78, 0x01};
        uLong adler = 1;
        for (const Part& p : parts_) {
            stream.insert(stream.end(), p.deflated, p.deflated + p.deflatedBytes);
            adler = adler32_combine(adler, p.adler, z_off_t(size_t(p.y1 - p.y0) * lineBytes_));
        }
        PutWord(stream, uint32_t(adler));
        for (size_t at = 0; at < stream.size(); at += kChunkBytes)
            PutChunk(sink, "IDAT", stream.data() + at, std::min(kChunkBytes, stream.size() - at));
        PutChunk(sink, "IEND", nullptr, 0);
        return !sink.failed;
    }

    const Bitmap& bitmap_;
    int width_, height_;
    std::vector<Part> parts_;
    size_t workers_ = 1;
    std::atomic<size_t> nextIndex_{0}, nextLines_{0}, nextDeflate_{0};
    bool paletted_ = true;
    std::vector<Color> palette_;
    size_t lineBytes_ = 0;
    std::unique_ptr<uint8_t, FreeBlock> block_;  // on huge pages where the system has them
    uint8_t* arenas_ = nullptr;  // zlib's memory, one arena a worker
    uint8_t* lines_ = nullptr;
};

bool Encode(const Bitmap& bitmap, int width, int height, Sink& sink)
{
    return Encoder(bitmap, width, height).Run(sink);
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

bool WritePng(const Bitmap& bitmap, const std::filesystem::path& path, int width, int height)
{
    if (path.empty() || !Region(bitmap, width, height)) return false;
    // Written beside the target under a fresh name of its own and renamed
    // over it, so a reader never sees half a file and a failed write leaves
    // the old one whole.
    FileBeside out(path);
    if (!out.File()) return false;
    Sink sink;
    sink.file = out.File();
    return Encode(bitmap, width, height, sink) && out.Commit();
}

bool WritePng(const Bitmap& bitmap, const char* path, int width, int height)
{
    if (!path || !*path) return false;
    return WritePng(bitmap, std::filesystem::path(path), width, height);
}

}  // namespace lumvex::canvas
