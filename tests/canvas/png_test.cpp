// PNG output read back with libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "canvas/surface.h"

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

Surface Scene()
{
    Surface s(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) s.Bits()[y * 37 + x] = Pixel(uint8_t(x * 7), uint8_t(y * 11), uint8_t(x ^ y));
    s.SelectPen({3, Rgb(0, 0, 223)});
    s.MoveTo(2, 2);
    s.LineTo(30, 17);
    return s;
}

void ExpectSamePixels(const Decoded& d, const Surface& s, int w, int h)
{
    ASSERT_EQ(d.width, w);
    ASSERT_EQ(d.height, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &d.rgb[(size_t(y) * w + x) * 3];
            ASSERT_EQ(Pixel(p[0], p[1], p[2]), s.PixelAt(x, y)) << x << "," << y;
        }
}

TEST(Png, RoundTripsEveryPixel)
{
    Surface s = Scene();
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

TEST(Png, RegionIsTheTopLeftPart)
{
    Surface s = Scene();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePng(s, bytes, 20, 9));
    ExpectSamePixels(Decode(bytes), s, 20, 9);
    ASSERT_TRUE(EncodePng(s, bytes, 500, -1));  // clamped to the surface
    ExpectSamePixels(Decode(bytes), s, 37, 23);
    EXPECT_FALSE(EncodePng(s, bytes, 0, 5));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(EncodePng(Surface(0, 0), bytes));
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
    Surface other(3, 3);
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
