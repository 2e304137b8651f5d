// PNG output read back with libpng.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "canvas/painter.h"
#include "tests/common/no_threads.h"

namespace lumvex::canvas {
namespace {

struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Decoded Decode(const std::vector<uint8_t>& bytes)
{
    Decoded d;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        ADD_FAILURE() << "not a PNG: " << image.message;
        return d;
    }
    image.format = PNG_FORMAT_RGB;
    d.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << "bad PNG: " << image.message;
        return d;
    }
    d.width = int(image.width);
    d.height = int(image.height);
    return d;
}

std::vector<std::string> Chunks(const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> names;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        size_t length = (size_t(bytes[at]) << 24) | (size_t(bytes[at + 1]) << 16) |
                        (size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        names.emplace_back(bytes.begin() + ptrdiff_t(at) + 4, bytes.begin() + ptrdiff_t(at) + 8);
        at += 12 + length;
    }
    return names;
}

Bitmap Scene()
{
    Bitmap s(37, 23);
    Painter dc(s);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) s.Bits()[y * 37 + x] = Rgb(uint8_t(x * 7), uint8_t(y * 11), uint8_t(x ^ y));
    dc.SelectPen({3, Rgb(0, 0, 223)});
    dc.MoveTo(2, 2);
    dc.LineTo(30, 17);
    return s;
}

void ExpectSamePixels(const Decoded& d, const Bitmap& s, int w, int h)
{
    ASSERT_EQ(d.width, w);
    ASSERT_EQ(d.height, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &d.rgb[(size_t(y) * w + x) * 3];
            ASSERT_EQ(Rgb(p[0], p[1], p[2]), s.PixelAt(x, y)) << x << "," << y;
        }
}

TEST(Png, RoundTripsEveryPixel)
{
    Bitmap s = Scene();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePng(s, bytes));
    ExpectSamePixels(Decode(bytes), s, 37, 23);
    // 8-bit RGB, and nothing but the image itself: no time, no text.
    ASSERT_GE(bytes.size(), 33u);
    EXPECT_EQ(bytes[24], 8);  // bit depth
    EXPECT_EQ(bytes[25], 2);  // colour type RGB
    EXPECT_EQ(Chunks(bytes).front(), "IHDR");
    EXPECT_EQ(Chunks(bytes).back(), "IEND");
    for (const std::string& name : Chunks(bytes))
        EXPECT_TRUE(name == "IHDR" || name == "IDAT" || name == "IEND") << name;
}

// Palette entries as pixels, in file order.
std::vector<Color> PaletteOf(const std::vector<uint8_t>& bytes)
{
    std::vector<Color> colours;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        size_t length = (size_t(bytes[at]) << 24) | (size_t(bytes[at + 1]) << 16) |
                        (size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        if (std::string(bytes.begin() + ptrdiff_t(at) + 4, bytes.begin() + ptrdiff_t(at) + 8) == "PLTE")
            for (size_t k = 0; k + 2 < length; k += 3)
                colours.push_back(Rgb(bytes[at + 8 + k], bytes[at + 9 + k], bytes[at + 10 + k]));
        at += 12 + length;
    }
    return colours;
}

// A bitmap of exactly `colours` distinct colours, each first met left to
// right on the top rows, then repeated over the rest out of order.
Bitmap ManyColours(int colours, int width, int height)
{
    Bitmap s(width, height);
    for (int i = 0; i < width * height; ++i) {
        const int c = i < colours ? i : (i * 7919) % colours;
        s.Bits()[i] = Rgb(uint8_t(c), uint8_t(c >> 8), uint8_t(255 - c));
    }
    return s;
}

TEST(Png, FewColoursMakeAPaletteImageInFirstSeenOrder)
{
    // White, then a curve, text greys and black over it: the plot's kind of picture.
    Bitmap s(300, 120);
    Painter dc(s);
    dc.SelectPen({2, Rgb(223, 0, 0)});
    dc.MoveTo(10, 100);
    dc.LineTo(290, 20);
    dc.SelectPen({1, Rgb(0, 0, 0)});
    dc.MoveTo(0, 110);
    dc.LineTo(300, 110);
    dc.SelectFont(CreateFont(u"Arial", 16, 500));
    dc.TextOut(20, 5, u"3.00V Минуты");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePng(s, bytes));
    ExpectSamePixels(Decode(bytes), s, 300, 120);
    EXPECT_EQ(bytes[24], 8);  // bit depth
    EXPECT_EQ(bytes[25], 3);  // colour type palette
    EXPECT_EQ(Chunks(bytes), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));

    std::vector<Color> seen;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 300; ++x)
            if (std::find(seen.begin(), seen.end(), s.PixelAt(x, y)) == seen.end()) seen.push_back(s.PixelAt(x, y));
    EXPECT_EQ(PaletteOf(bytes), seen);
    EXPECT_EQ(seen.front(), kWhite);
}

TEST(Png, PaletteUpTo256ColoursThenRgb)
{
    const struct {
        int colours, width, height;
        int colourType;
    } cases[] = {
        {1, 5, 4, 3},        // one colour: a palette of one
        {255, 40, 20, 3},
        {256, 40, 20, 3},    // a full palette
        {257, 40, 20, 2},    // one more goes RGB
        {256, 256, 1, 3},    // every pixel its own colour, a single row
        {257, 257, 1, 2},    // the 257th colour on the last pixel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.colours << " colours in " << c.width << "x" << c.height);
        Bitmap s = ManyColours(c.colours, c.width, c.height);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(EncodePng(s, bytes));
        EXPECT_EQ(bytes[25], c.colourType);
        EXPECT_EQ(PaletteOf(bytes).size(), c.colourType == 3 ? size_t(c.colours) : 0u);
        ExpectSamePixels(Decode(bytes), s, c.width, c.height);
    }
}

TEST(Png, BigPictureSpansSeveralDataChunks)
{
    // Noise of 200 colours compresses badly: well over one data chunk.
    Bitmap s(900, 700);
    Painter dc(s);
    uint32_t seed = 12345;
    for (int i = 0; i < 900 * 700; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int c = int((seed >> 16) % 200);
        s.Bits()[i] = Rgb(uint8_t(c), uint8_t(3 * c), 7);
    }
    std::vector<uint8_t> bytes, again;
    ASSERT_TRUE(EncodePng(s, bytes));
    const std::vector<std::string> chunks = Chunks(bytes);
    EXPECT_GT(std::count(chunks.begin(), chunks.end(), "IDAT"), 1);
    ExpectSamePixels(Decode(bytes), s, 900, 700);
    ASSERT_TRUE(EncodePng(s, again));
    EXPECT_EQ(again, bytes);
}

// Every chunk's CRC, and the image data as one zlib stream whose Adler-32
// checks out; the inflated scan lines' length.
void ExpectSoundStream(const std::vector<uint8_t>& bytes, size_t expectedLines)
{
    std::vector<uint8_t> data;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const size_t length = (size_t(bytes[at]) << 24) | (size_t(bytes[at + 1]) << 16) |
                              (size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        ASSERT_LE(at + 12 + length, bytes.size());
        const uLong crc = crc32(0, bytes.data() + at + 4, uInt(length + 4));
        const size_t c = at + 8 + length;
        EXPECT_EQ(crc, (uLong(bytes[c]) << 24) | (uLong(bytes[c + 1]) << 16) | (uLong(bytes[c + 2]) << 8) | bytes[c + 3]);
        if (std::string(bytes.begin() + ptrdiff_t(at) + 4, bytes.begin() + ptrdiff_t(at) + 8) == "IDAT")
            data.insert(data.end(), bytes.begin() + ptrdiff_t(at) + 8, bytes.begin() + ptrdiff_t(c));
        at = c + 4;
    }
    std::vector<uint8_t> lines(expectedLines + 1);
    uLongf length = lines.size();
    EXPECT_EQ(uncompress(lines.data(), &length, data.data(), uLong(data.size())), Z_OK);
    EXPECT_EQ(length, expectedLines);
}

// A picture big enough to be encoded in several parts at once. Each case
// puts colours where only a later part meets them first; the file must be
// what one pass over the rows would make: the palette in first-seen order,
// or RGB past 256 colours in all, however few each part has.
constexpr int kWidth = 1914, kHeight = 990;

// A plot-sized picture: a grid line and a curve through every row, as in a
// plot, `topColours` colours sprinkled over the top rows and `bottomColours`
// others only in the bottom rows.
Bitmap BigPicture(int topColours, int bottomColours)
{
    Bitmap s(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        s.Bits()[y * kWidth + 50] = kBlack;
        s.Bits()[y * kWidth + 100 + y] = Rgb(223, 0, 0);
    }
    for (int i = 0; i < topColours; ++i) s.Bits()[(3 + i % 50) * kWidth + 300 + 7 * i] = Rgb(1, uint8_t(i), 2);
    for (int i = 0; i < bottomColours; ++i)
        s.Bits()[(kHeight - 1 - i % 60) * kWidth + 200 + 5 * i] = Rgb(3, uint8_t(i), uint8_t(i >> 8));
    return s;
}

TEST(Png, PartsOfABigPictureMakeOnePicture)
{
    const struct {
        const char* name;
        int topColours;     // distinct colours sprinkled over the top rows
        int bottomColours;  // other colours, only in the bottom rows
        int colourType;
    } cases[] = {
        {"white only", 0, 0, 3},
        {"plot-like: new colours in the last rows", 20, 30, 3},
        {"256 in all, half of them first met at the bottom", 126, 127, 3},  // with white, black, red
        {"257 in all, no part over 256", 200, 54, 2},
        {"300 in the bottom part alone", 0, 300, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap s = BigPicture(c.topColours, c.bottomColours);
        std::vector<uint8_t> bytes, again;
        ASSERT_TRUE(EncodePng(s, bytes));
        EXPECT_EQ(bytes[25], c.colourType);
        ExpectSamePixels(Decode(bytes), s, kWidth, kHeight);
        ExpectSoundStream(bytes, size_t(kHeight) * (c.colourType == 3 ? kWidth + 1 : 3 * kWidth + 1));
        if (c.colourType == 3) {
            std::vector<Color> seen;
            for (int i = 0; i < kWidth * kHeight; ++i)
                if (std::find(seen.begin(), seen.end(), s.Bits()[i]) == seen.end()) seen.push_back(s.Bits()[i]);
            EXPECT_EQ(PaletteOf(bytes), seen);
        }
        ASSERT_TRUE(EncodePng(s, again));
        EXPECT_EQ(again, bytes) << "the same pixels give the same bytes";
    }
}

// The image data of a PNG: its IDAT chunks' bytes, one zlib stream.
std::vector<uint8_t> ImageData(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> data;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const size_t length = (size_t(bytes[at]) << 24) | (size_t(bytes[at + 1]) << 16) |
                              (size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        if (std::string(bytes.begin() + ptrdiff_t(at) + 4, bytes.begin() + ptrdiff_t(at) + 8) == "IDAT")
            data.insert(data.end(), bytes.begin() + ptrdiff_t(at) + 8, bytes.begin() + ptrdiff_t(at + 8 + length));
        at += 12 + length;
    }
    return data;
}

// Raw deflate data inflated after `dictionary`; false on any error or when
// it does not come to exactly `expected`.
bool InflatesTo(const uint8_t* data, size_t size, const uint8_t* dictionary, size_t dictionaryBytes,
                const uint8_t* expected, size_t expectedBytes)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    if (dictionaryBytes > 0 && inflateSetDictionary(&z, dictionary, uInt(dictionaryBytes)) != Z_OK) {
        inflateEnd(&z);
        return false;
    }
    std::vector<uint8_t> out(expectedBytes + 64);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int r = inflate(&z, Z_SYNC_FLUSH);
    const size_t made = out.size() - z.avail_out;
    inflateEnd(&z);
    return (r == Z_OK || r == Z_STREAM_END) && z.avail_in == 0 && made == expectedBytes &&
           std::equal(out.begin(), out.begin() + ptrdiff_t(made), expected);
}

// The parts a picture is encoded in, as the file shows them: the stream's
// raw deflate data cut after each sync flush (the empty stored block 00 00
// FF FF that ends every part but the last). A 1914 x 990 palette picture
// holds 1915 x 990 bytes of lines: four parts of at most 512 KiB, of whole
// rows (990 k / 4 to 990 (k + 1) / 4). Each part is whole on its own given
// the 32 KiB of lines before it, and needs them: its first rows repeat the
// last ones before it, which deflate refers back to.
TEST(Png, PartsOfABigPictureEachFollowOnTheOneBefore)
{
    const Bitmap s = BigPicture(20, 30);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePng(s, bytes));
    ASSERT_EQ(bytes[25], 3);
    const std::vector<uint8_t> stream = ImageData(bytes);
    ASSERT_GT(stream.size(), 6u);
    const size_t lineBytes = kWidth + 1;
    std::vector<uint8_t> lines(lineBytes * kHeight);
    uLongf length = lines.size();
    ASSERT_EQ(uncompress(lines.data(), &length, stream.data(), uLong(stream.size())), Z_OK);
    ASSERT_EQ(length, lines.size());

    const uint8_t kSync[] = {0, 0, 0xFF, 0xFF};
    std::vector<std::pair<size_t, size_t>> parts;  // [begin, end) in the stream
    size_t begin = 2;                                // after the zlib header
    const size_t end = stream.size() - 4;            // before the Adler-32
    for (size_t at = begin; at + 4 <= end;) {
        const auto found = std::search(stream.begin() + ptrdiff_t(at), stream.begin() + ptrdiff_t(end),
                                       std::begin(kSync), std::end(kSync));
        if (found == stream.begin() + ptrdiff_t(end)) break;
        at = size_t(found - stream.begin()) + 4;
        parts.push_back({begin, at});
        begin = at;
    }
    parts.push_back({begin, end});
    ASSERT_EQ(parts.size(), 4u) << "parts of at most 512 KiB of lines";
    for (size_t k = 0; k < parts.size(); ++k) {
        SCOPED_TRACE(k);
        const size_t y0 = kHeight * k / parts.size(), y1 = kHeight * (k + 1) / parts.size();
        const size_t from = y0 * lineBytes, window = std::min<size_t>(32768, from);
        const uint8_t* part = stream.data() + parts[k].first;
        const size_t partBytes = parts[k].second - parts[k].first;
        EXPECT_TRUE(InflatesTo(part, partBytes, lines.data() + from - window, window, lines.data() + from,
                               (y1 - y0) * lineBytes))
            << "rows " << y0 << " to " << y1 << ", after the 32 KiB before them";
        if (k > 0) {
            EXPECT_FALSE(InflatesTo(part, partBytes, nullptr, 0, lines.data() + from, (y1 - y0) * lineBytes))
                << "the part refers back into the one before it";
        }
    }
}

// The bytes themselves, pinned for two plot-sized pictures (palette and RGB,
// four parts each): a change of any setting, of the palette's order, of the
// parts' cut or of what each part starts from shows here. The figures are
// those of the zlib Debian 12 ships; another zlib may make other (valid) bytes.
TEST(Png, BytesOfABigPicturePinned)
{
    if (std::string_view(zlibVersion()) != "1.2.13")
        GTEST_SKIP() << "the pinned bytes are zlib 1.2.13's, this is " << zlibVersion();
    const struct {
        const char* what;
        Bitmap picture;
        size_t size;
        uLong crc;
    } cases[] = {
        {"palette", BigPicture(20, 30), 16141, 2528085495u},
        {"RGB", BigPicture(0, 300), 36137, 3193631612u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(EncodePng(c.picture, bytes));
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(crc32(0, bytes.data(), uInt(bytes.size())), c.crc);
    }
}

Bitmap TwoParts()
{
    Bitmap s(1024, 520);  // two parts of palette lines
    for (int y = 0; y < 520; ++y) s.Bits()[y * 1024 + 3 * y / 2] = Rgb(0, 0, 223);
    return s;
}

// Where no thread can be started the picture is encoded all the same, part
// after part on the calling thread, into the same bytes. The encoding runs in
// a fresh process (a forked one would reuse this one's thread stacks) whose
// address space leaves no room for a thread's stack.
TEST(Png, WithoutThreadsTheSameBytes)
{
    const std::string out = std::string(LUMVEX_TEST_OUTPUT_DIR) + "/png_test_without_threads.png";
    std::remove(out.c_str());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("LUMVEX_PNG_WITHOUT_THREADS", out.c_str(), 1);
        execl("/proc/self/exe", "canvas_tests", "--gtest_filter=PngChild.EncodesWithoutThreads", nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the encoding process failed";
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> expected;
    ASSERT_TRUE(EncodePng(TwoParts(), expected));
    EXPECT_EQ(written, expected);
    std::remove(out.c_str());
}

// The process WithoutThreadsTheSameBytes starts; nothing on its own.
TEST(PngChild, EncodesWithoutThreads)
{
    const char* out = std::getenv("LUMVEX_PNG_WITHOUT_THREADS");
    if (!out) GTEST_SKIP() << "run by Png.WithoutThreadsTheSameBytes";
    const Bitmap s = TwoParts();
    testing::LeaveNoRoomForThreads(rlim_t{4} << 20);  // room for the picture's lines, not for a stack
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WritePng(s, out));
}

TEST(Png, RegionIsTheTopLeftPart)
{
    Bitmap s = Scene();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePng(s, bytes, 20, 9));
    ExpectSamePixels(Decode(bytes), s, 20, 9);
    ASSERT_TRUE(EncodePng(s, bytes, 500, -1));  // clamped to the bitmap
    ExpectSamePixels(Decode(bytes), s, 37, 23);
    EXPECT_FALSE(EncodePng(s, bytes, 0, 5));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(EncodePng(Bitmap(0, 0), bytes));
    // The same in a palette image: rows of the part, not of the bitmap.
    const Bitmap few = ManyColours(12, 30, 8);
    ASSERT_TRUE(EncodePng(few, bytes, 7, 5));
    EXPECT_EQ(bytes[25], 3);
    ExpectSamePixels(Decode(bytes), few, 7, 5);
}

TEST(Png, SamePixelsSameBytesInFileAndMemory)
{
    std::vector<uint8_t> first, second;
    ASSERT_TRUE(EncodePng(Scene(), first));
    ASSERT_TRUE(EncodePng(Scene(), second));
    EXPECT_EQ(first, second);

    std::string path = std::string(LUMVEX_TEST_OUTPUT_DIR) + "/png_test_scene.png";
    std::remove(path.c_str());
    ASSERT_TRUE(WritePng(Scene(), path.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, first);
    std::ifstream temp(path + ".tmp");
    EXPECT_FALSE(temp.good()) << "the temporary file is renamed away";

    // Overwrites an older picture whole.
    Bitmap other(3, 3);
    Painter otherDc(other);
    ASSERT_TRUE(WritePng(other, path.c_str()));
    std::ifstream again(path, std::ios::binary);
    std::vector<uint8_t> replaced((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    ExpectSamePixels(Decode(replaced), other, 3, 3);
}

TEST(Png, UnwritablePathFailsAndLeavesNothing)
{
    EXPECT_FALSE(WritePng(Scene(), "/nonexistent-dir/x.png"));
    EXPECT_FALSE(WritePng(Scene(), ""));
    EXPECT_FALSE(WritePng(Scene(), nullptr));
    // A directory in the way of the final name: the rename fails, the temp goes.
    std::string dir = std::string(LUMVEX_TEST_OUTPUT_DIR);
    EXPECT_FALSE(WritePng(Scene(), dir.c_str()));
    std::ifstream temp(dir + ".tmp");
    EXPECT_FALSE(temp.good());
}

}  // namespace
}  // namespace lumvex::canvas
