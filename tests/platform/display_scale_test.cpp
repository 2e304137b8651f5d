// Logical and device pixels on a scaled display (platform/display_scale.h):
// the blocks each logical pixel takes, the rectangles a repaint maps to, the
// rounding of the metrics that lay a window out, where the window goes, and
// the enlarged picture, whole and in parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display_scale.h"

namespace lumvex::platform {
namespace {

// 100 % to 300 %, with the fractional steps Windows offers.
const int kDpis[] = {96, 120, 144, 168, 192, 240, 288};

TEST(DisplayScale, EveryLogicalPixelIsOneUnbrokenBlockAndTheBlocksTile)
{
    for (const int dpi : kDpis) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const DisplayScale scale{dpi};
        for (int logical = -300; logical <= 4000; ++logical) {
            const int first = scale.ToDevice(logical), next = scale.ToDevice(logical + 1);
            ASSERT_GE(next - first, dpi / 96) << logical;
            ASSERT_LE(next - first, (dpi + 95) / 96) << logical;
            ASSERT_EQ(scale.ToLogical(first), logical);
            ASSERT_EQ(scale.ToLogical(next - 1), logical);
            ASSERT_EQ(scale.ToLogical(next), logical + 1);
        }
    }
    // The patterns a user sees: 2 x 2 at 200 %, 2 then 1 at 150 %.
    const DisplayScale twice{192}, half{144};
    EXPECT_EQ(twice.ToDevice(PixelRect{5, 7, 1, 1}), (PixelRect{10, 14, 2, 2}));
    std::vector<int> widths;
    for (int logical = 0; logical < 6; ++logical)
        widths.push_back(half.ToDevice(logical + 1) - half.ToDevice(logical));
    EXPECT_EQ(widths, (std::vector<int>{2, 1, 2, 1, 2, 1}));
    // Sizes: a 1314-pixel canvas is 1971 device pixels at 150 %; an odd
    // height takes the device pixel its last row needs.
    EXPECT_EQ(half.ToDevice(canvas::Size{1314, 991}), (canvas::Size{1971, 1487}));
    EXPECT_EQ(half.ToLogical(canvas::Size{1971, 1487}), (canvas::Size{1314, 991}));
}

TEST(DisplayScale, RectanglesMapToExactlyThePixelsThatShowThem)
{
    struct Case {
        const char* what;
        PixelRect rect;
    };
    const Case cases[] = {
        {"one pixel", {3, 4, 1, 1}},           {"a curve cursor's line", {301, 10, 1, 600}},
        {"a readout box", {299, 97, 181, 28}}, {"from the origin", {0, 0, 17, 9}},
        {"left of and above the client", {-7, -3, 5, 4}}, {"empty", {8, 8, 0, 5}},
    };
    // Brute force over a small area: which device pixels show a logical pixel
    // inside the rectangle, and which logical pixels a device rectangle shows.
    for (const int dpi : kDpis) {
        const DisplayScale scale{dpi};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(dpi) + " dpi");
            const PixelRect device = scale.ToDevice(c.rect);
            size_t wrong = 0;
            for (int y = -40; y < 2200; ++y)
                for (int x = -40; x < 1600; x += y % 97 == 0 ? 1 : 13)
                    wrong += device.Contains({x, y}) != c.rect.Contains(scale.ToLogical(canvas::Point{x, y}));
            EXPECT_EQ(wrong, 0u);
            EXPECT_EQ(device.Empty(), c.rect.Empty());
            // A paint of that device rectangle brings up to date the logical rectangle, no more.
            if (!c.rect.Empty()) {
                EXPECT_EQ(scale.ToLogical(device), c.rect);
            }
        }
        // An update region the system chose, not aligned to blocks: the
        // logical rectangle holds every pixel shown in it, and no pixel more.
        for (const PixelRect update : {PixelRect{1, 1, 1, 1}, PixelRect{5, 2, 3, 9}, PixelRect{0, 0, 1971, 75}}) {
            const PixelRect shown = scale.ToLogical(update);
            const PixelRect back = scale.ToDevice(shown);
            EXPECT_EQ(Intersect(back, update), update) << dpi;
            EXPECT_TRUE(back.Contains({update.x, update.y}));
            EXPECT_LT(back.x + back.cx - (update.x + update.cx), scale.ToDevice(1) + 1);
            EXPECT_LT(update.x - back.x, scale.ToDevice(1));
        }
    }
}

TEST(DisplayScale, AWindowLaidOutFromTheLogicalMetricsFitsTheRoomTheyCameFrom)
{
    // The room (screen width, full-screen height) is rounded down, what the
    // frame, caption and menu take rounded up: the client area the rest leaves
    // never needs more device pixels than the screen has left for it.
    for (const int dpi : kDpis) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const DisplayScale scale{dpi};
        for (const int room : {768, 1017, 1061, 1080, 1440, 1620, 2160, 2187}) {
            for (const int taken : {3, 19, 20, 28, 29, 37, 3 + 3 + 37, 2 * 4 + 29 + 28}) {
                const int logicalClient = scale.ToLogical(room) - scale.LogicalExtent(taken);
                ASSERT_LE(scale.ToDevice(logicalClient), room - taken) << room << " " << taken;
            }
        }
        // At 100 % both are the figures themselves.
        if (dpi == 96) {
            EXPECT_EQ(scale.LogicalExtent(37) + scale.ToLogical(1080), 37 + 1080);
        }
    }
}

TEST(DisplayScale, TheWindowKeepsItsTopEdgeAndItsCentre)
{
    struct Case {
        const char* what;
        int dpi;
        PixelRect window;            // logical, as the layout asks
        canvas::Size nonclient;      // logical frame, caption and menu bar
        canvas::Size deviceFrame;    // what the system draws around the client area
        PixelRect device;            // where it goes
    };
    const Case cases[] = {
        {"100 %: as asked", 96, {3, 0, 1914, 97}, {6, 47}, {6, 47}, {3, 0, 1914, 97}},
        {"100 %, a screen narrower than the window", 96, {-20, 0, 760, 97}, {6, 47}, {6, 47}, {-20, 0, 760, 97}},
        // 3840 x 2160 at 200 %: the logical screen of 1920; a 2-pixel
        // logical frame (3 device pixels, rounded up) centres the
        // 1918-pixel window at 1, the device one (3834) at 3.
        {"200 %, 4K screen", 192, {1, 0, 1918, 630}, {4, 42}, {6, 77}, {3, 0, 3834, 1253}},
        // 1920 x 1080 at 150 %: a 714-pixel canvas takes 1071.
        // 1920 x 1080 at 150 %: the logical screen of 1280; a 714-pixel
        // canvas takes 1071, the window 1077, centred at 421.5.
        {"150 %, 1920 x 1080", 144, {281, 0, 718, 91}, {4, 41}, {6, 59}, {422, 0, 1077, 134}},
        {"150 %, below the top", 144, {281, 10, 718, 91}, {4, 41}, {6, 59}, {422, 15, 1077, 134}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DisplayScale scale{c.dpi};
        const PixelRect got = scale.ToDeviceWindow(c.window, c.nonclient, c.deviceFrame);
        EXPECT_EQ(got, c.device);
        // The client area is exactly the device size of the logical one.
        EXPECT_EQ(got.cx - c.deviceFrame.cx, scale.ToDevice(c.window.cx - c.nonclient.cx));
        EXPECT_EQ(got.cy - c.deviceFrame.cy, scale.ToDevice(c.window.cy - c.nonclient.cy));
    }
    // A centred logical window is a centred device window on every screen and
    // at every scale, off by less than a logical pixel: the logical layout
    // centres to half of one, as at 100 %.
    for (const int dpi : kDpis) {
        const DisplayScale scale{dpi};
        for (int screen = 1024; screen <= 3840; screen += 37) {
            const int logicalScreen = scale.ToLogical(screen);
            const int frame = scale.LogicalExtent(3 * dpi / 96);
            for (const int canvas : {714, 1314, 1914}) {
                const int w = canvas + 2 * frame;
                const PixelRect got =
                    scale.ToDeviceWindow({(logicalScreen - w) / 2, 0, w, 80}, {2 * frame, 41}, {2 * (3 * dpi / 96), 60});
                ASSERT_LE(std::abs(2 * got.x + got.cx - screen), 2 * dpi / 96 + 1)
                    << dpi << " " << screen << " " << canvas;
            }
        }
    }
}

TEST(DisplayScale, TheEnlargedPictureIsTheSameWholeOrInParts)
{
    canvas::Bitmap picture(23, 11);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.Bits()[y * picture.Stride() + x] = canvas::Rgb(static_cast<uint8_t>(x * 11), static_cast<uint8_t>(y * 23), 7);
    constexpr canvas::Color kOutside = canvas::Rgb(1, 2, 3);
    for (const int dpi : kDpis) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const DisplayScale scale{dpi};
        const canvas::Size size = scale.ToDevice(canvas::Size{picture.Width(), picture.Height()});
        std::vector<canvas::Color> whole;
        // Two device pixels more each way: beyond the picture is the colour given.
        EnlargeNearest(picture, {0, 0, size.cx + 2, size.cy + 2}, scale, kOutside, whole);
        ASSERT_EQ(whole.size(), static_cast<size_t>(size.cx + 2) * static_cast<size_t>(size.cy + 2));
        const auto at = [&](int x, int y) { return whole[static_cast<size_t>(y) * (size.cx + 2) + x]; };
        size_t wrong = 0;
        for (int y = 0; y < size.cy + 2; ++y)
            for (int x = 0; x < size.cx + 2; ++x)
                wrong += at(x, y) != (x < size.cx && y < size.cy ? picture.PixelAt(scale.ToLogical(x), scale.ToLogical(y))
                                                                 : kOutside);
        EXPECT_EQ(wrong, 0u);
        // Any part, aligned to the blocks or not, is that part of the whole.
        for (const PixelRect part : {PixelRect{0, 0, 1, 1}, PixelRect{1, 1, 1, 1}, PixelRect{3, 2, 7, 5},
                                     PixelRect{size.cx - 4, size.cy - 3, 4, 3}, PixelRect{5, 0, 1, size.cy}}) {
            std::vector<canvas::Color> pixels;
            EnlargeNearest(picture, part, scale, kOutside, pixels);
            ASSERT_EQ(pixels.size(), static_cast<size_t>(part.cx) * static_cast<size_t>(part.cy));
            size_t differ = 0;
            for (int y = 0; y < part.cy; ++y)
                for (int x = 0; x < part.cx; ++x)
                    differ += pixels[static_cast<size_t>(y) * part.cx + x] != at(part.x + x, part.y + y);
            EXPECT_EQ(differ, 0u) << part.x << "," << part.y << " " << part.cx << "x" << part.cy;
        }
    }
    // At 200 % exact 2 x 2 blocks; at 100 % the picture itself.
    std::vector<canvas::Color> twice, same;
    EnlargeNearest(picture, {0, 0, 4, 2}, DisplayScale{192}, kOutside, twice);
    EXPECT_EQ(twice, (std::vector<canvas::Color>{picture.PixelAt(0, 0), picture.PixelAt(0, 0), picture.PixelAt(1, 0),
                                                  picture.PixelAt(1, 0), picture.PixelAt(0, 0), picture.PixelAt(0, 0),
                                                  picture.PixelAt(1, 0), picture.PixelAt(1, 0)}));
    EnlargeNearest(picture, {0, 0, picture.Width(), picture.Height()}, DisplayScale{96}, kOutside, same);
    EXPECT_TRUE(std::equal(same.begin(), same.end(), picture.Bits()));
    EnlargeNearest(picture, {4, 4, 0, 3}, DisplayScale{144}, kOutside, same);
    EXPECT_TRUE(same.empty());
}

}  // namespace
}  // namespace lumvex::platform
