// Fills, lines and copies, checked pixel by pixel.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "canvas/painter.h"

namespace lumvex::canvas {
namespace {

using Pixels = std::set<std::pair<int, int>>;

constexpr Color kRed = Rgb(223, 0, 0);

// The bitmap as rows of '#' (not white) and '.' (white).
std::string Art(const Bitmap& s)
{
    std::string out;
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) out += s.PixelAt(x, y) == kWhite ? '.' : '#';
        out += '\n';
    }
    return out;
}

// Device pixels that are not white, shifted back by (ox, oy).
Pixels Lit(const Bitmap& s, int ox = 0, int oy = 0)
{
    // Given the viewport origin as (ox, oy), the set holds logical coordinates: with origin (4,
    // -3), device pixel (2, 3) is stored as (-2, 6). That lets bitmaps of different sizes and
    // origins be compared directly.
    Pixels lit;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.PixelAt(x, y) != kWhite) lit.insert({x - ox, y - oy});
    return lit;
}

// Draws one segment on a bitmap large enough to hold it whole, origin in the middle.
Pixels Line(Point a, Point b, int width = 1, int half = 40)
{
    // The bitmap shows logical -half to half on both axes, 81 x 81 pixels for the default 40. A
    // caller that wants the uncut shape must choose half to cover the end points plus half the
    // pen's width.
    Bitmap s(2 * half + 1, 2 * half + 1);
    Painter dc(s);
    dc.SetViewportOrg(half, half);
    dc.SelectPen({width, Rgb(0, 0, 0)});
    dc.MoveTo(a.x, a.y);
    dc.LineTo(b.x, b.y);
    return Lit(s, half, half);
}

// --- fills ---------------------------------------------------------------

TEST(BitmapFill, NewBitmapIsWhiteAndOutOfRangeReadsZero)
{
    Bitmap s(3, 2);
    Painter dc(s);
    EXPECT_EQ(s.Width(), 3);
    EXPECT_EQ(s.Height(), 2);
    EXPECT_EQ(s.Stride(), 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(s.PixelAt(x, y), 0xFFFFFFFFu);
    // Outside the bitmap the answer is 0, which differs from white's 0xFFFFFFFF, so a read past
    // the edge cannot pass for an untouched pixel.
    EXPECT_EQ(s.PixelAt(-1, 0), 0u);
    EXPECT_EQ(s.PixelAt(3, 0), 0u);
    EXPECT_EQ(s.PixelAt(0, 2), 0u);
}

TEST(BitmapFill, EmptyBitmapTakesEveryCallAndDrawsNothing)
{
    // One zero extent is enough to make a bitmap empty. The pair (-3, -3) also checks that
    // negative sizes are not kept as given, since their product would be 9 and not 0.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{0, 5}, std::pair{-3, -3}}) {
        Bitmap s(w, h);
        Painter dc(s);
        EXPECT_EQ(s.Width() * s.Height(), 0);
        dc.PatBlt(-5, -5, 10, 10);
        dc.FillRect(-5, -5, 10, 10, kRed);
        for (int width : {1, 3, 30}) {
            dc.SelectPen({width, Rgb(0, 0, 0)});
            dc.MoveTo(-5, -5);
            dc.LineTo(5, 5);
            // The pen already stands at (5, 5), so this is a zero-length segment, which takes the
            // dot case of the wide pens.
            dc.LineTo(5, 5);
        }
        Bitmap src(4, 4);
        Painter srcDc(src);
        dc.BitBlt(0, 0, 4, 4, src, 0, 0);
        // Copying from the empty bitmap must leave src as it was, all white; the call before it
        // tries the other direction, into the empty bitmap.
        srcDc.BitBlt(0, 0, 4, 4, s, 0, 0);
        EXPECT_EQ(Lit(src), Pixels{});
    }
}

TEST(BitmapFill, ColourLayoutIsRedInBitsSixteenToTwentyThree)
{
    EXPECT_EQ(Rgb(0x12, 0x34, 0x56), 0xFF123456u) << "one encoding in and out";
    Bitmap s(2, 2);
    Painter dc(s);
    dc.SelectPen({1, Rgb(0x12, 0x34, 0x56)});
    dc.MoveTo(0, 1);
    dc.LineTo(2, 1);
    // The line runs from x = 0 to 2 and leaves out its end, so exactly the two pixels of row 1 are
    // lit. Reading Bits() directly, with the row multiplied by Stride(), checks the stored value
    // without going through PixelAt.
    EXPECT_EQ(s.Bits()[1 * s.Stride() + 0], 0xFF123456u);
    EXPECT_EQ(s.Bits()[1 * s.Stride() + 1], 0xFF123456u);
}

TEST(BitmapFill, FillRectHonoursOriginAndClips)
{
    struct Case {
        const char* name;
        Point origin;
        int x, y, w, h;
        const char* art;
    };
    // Worked through: x = -5 with width 6 covers columns -5 to 0, so only column 0 is left after
    // clipping. With origin -1, x = 3 starts at device column 2. A negative extent fills the
    // pixels before the corner and not the corner itself: x = 3, width -2 gives columns 1 and 2,
    // and y = 2, height -1 gives row 1.
    const Case cases[] = {
        {"plain", {0, 0}, 1, 1, 2, 3, "....\n.##.\n.##.\n.##.\n"},
        {"origin moves it", {2, 1}, 0, 0, 1, 2, "....\n..#.\n..#.\n....\n"},
        {"cut at the top left", {0, 0}, -5, -5, 6, 7, "#...\n#...\n....\n....\n"},
        {"cut at the bottom right", {-1, 0}, 3, 2, 100, 100, "....\n....\n..##\n..##\n"},
        {"negative extents reach back", {0, 0}, 3, 2, -2, -1, "....\n.##.\n....\n....\n"},
        {"entirely off", {0, 0}, 4, 0, 3, 3, "....\n....\n....\n....\n"},
        {"empty", {0, 0}, 1, 1, 0, 3, "....\n....\n....\n....\n"},
    };
    for (const Case& c : cases) {
        Bitmap s(4, 4);
        Painter dc(s);
        dc.SetViewportOrg(c.origin.x, c.origin.y);
        dc.FillRect(c.x, c.y, c.w, c.h, kRed);
        EXPECT_EQ(Art(s), c.art) << c.name;
    }
}

TEST(BitmapFill, PatBltFillsWithWhiteOverAnyColour)
{
    Bitmap s(4, 3);
    Painter dc(s);
    // Red goes down first because a new bitmap is white already, and a white fill on it could not
    // be seen.
    dc.FillRect(0, 0, 4, 3, kRed);
    dc.SetViewportOrg(1, 1);
    dc.PatBlt(-1, -1, 2, 5);  // device columns 0..1, all rows
    EXPECT_EQ(Art(s), "..##\n..##\n..##\n");
    EXPECT_EQ(s.PixelAt(0, 2), kWhite);
    EXPECT_EQ(s.PixelAt(2, 2), kRed);
}

// --- one-pixel lines -----------------------------------------------------

TEST(ThinLine, EndPixelExcludedAndTiesGoUpOrLeft)
{
    struct Case {
        const char* name;
        Point a, b;
        Pixels want;
    };
    // A tie goes to the smaller coordinate whichever way the line is drawn. From (0, 0) to (4, 2),
    // column 1 is at y = 0.5 and takes 0, column 3 is at 1.5 and takes 1; drawn backward the same
    // columns take the same rows. Only the excluded end changes sides, so reversing a line swaps
    // which end pixel is lit.
    const Case cases[] = {
        {"right", {0, 0}, {4, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"left", {4, 0}, {0, 0}, {{4, 0}, {3, 0}, {2, 0}, {1, 0}}},
        {"down", {0, 0}, {0, 3}, {{0, 0}, {0, 1}, {0, 2}}},
        {"up", {0, 3}, {0, 0}, {{0, 3}, {0, 2}, {0, 1}}},
        {"zero length", {2, 1}, {2, 1}, {}},
        {"one step", {0, 0}, {1, 0}, {{0, 0}}},
        {"diagonal", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {"anti-diagonal", {0, 0}, {3, -3}, {{0, 0}, {1, -1}, {2, -2}}},
        {"diagonal back", {3, 3}, {0, 0}, {{3, 3}, {2, 2}, {1, 1}}},
        // y = k/2: the half-way columns take the upper pixel.
        {"shallow ties", {0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"shallow ties backward", {4, 2}, {0, 0}, {{4, 2}, {3, 1}, {2, 1}, {1, 0}}},
        {"shallow rising ties", {0, 0}, {4, -2}, {{0, 0}, {1, -1}, {2, -1}, {3, -2}}},
        // x = k/2: the half-way rows take the left pixel.
        {"steep ties", {0, 0}, {2, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {"steep ties leftward", {0, 0}, {-2, 4}, {{0, 0}, {-1, 1}, {-1, 2}, {-2, 3}}},
        {"shallow no ties", {0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"steep no ties", {0, 0}, {-2, -5}, {{0, 0}, {0, -1}, {-1, -2}, {-1, -3}, {-2, -4}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Line(c.a, c.b), c.want) << c.name;
}

TEST(ThinLine, WidthZeroDrawsLikeWidthOne)
{
    EXPECT_EQ(Line({-7, 3}, {9, -2}, 0), Line({-7, 3}, {9, -2}, 1));
}

// The rule written out directly: along the major axis, each step's minor
// coordinate is the nearest one to the ideal line, ties to the smaller.
Pixels ReferenceThin(Point a, Point b)
{
    Pixels out;
    int dx = b.x - a.x, dy = b.y - a.y;
    // One pixel is made per step along the longer axis, k from 0 to n - 1, which leaves out the
    // end point. For a zero-length segment n is 0, so the loop does not run and nothing is divided
    // by n.
    int n = std::max(std::abs(dx), std::abs(dy));
    for (int k = 0; k < n; ++k) {
        // Exact rational position of the minor coordinate: num / n.
        auto nearest = [&](int start, int d) {
            // The minor coordinate is kept as the fraction num / n in whole numbers, so a tie is
            // recognised exactly and not lost to floating-point rounding.
            long num = long(start) * n + long(k) * d;
            // Smallest integer m with |m - num/n| <= 1/2: m = ceil(num/n - 1/2).
            long twice = 2 * num - n;
            // This is twice / (2n) rounded up, and integer division cuts toward zero, so the two
            // signs need different forms. For (0, 0) to (4, 2) at k = 1, num is 2, twice is 0 and
            // m = 7 / 8 = 0. For (0, 0) to (4, -2) at k = 1, num is -2, twice is -8 and m = -(8 /
            // 8) = -1, the upper pixel again.
            long m = twice >= 0 ? (twice + 2 * n - 1) / (2 * n) : -((-twice) / (2 * n));
            return int(m);
        };
        // An exact diagonal counts as shallow; either branch would give the same pixels there,
        // because the minor coordinate is then a whole number at each step.
        if (std::abs(dx) >= std::abs(dy))
            out.insert({a.x + (dx > 0 ? k : -k), nearest(a.y, dy)});
        else
            out.insert({nearest(a.x, dx), a.y + (dy > 0 ? k : -k)});
    }
    return out;
}

TEST(ThinLine, EveryOctantMatchesTheRule)
{
    for (int dx = -9; dx <= 9; ++dx)
        for (int dy = -9; dy <= 9; ++dy) {
            // The remainder keeps the sign of dx or dy, so starts range over -2 to 2 and -1 to 1
            // and the rounding is tried on both sides of zero. The pair dx = dy = 0 is included
            // and must light nothing.
            Point a{dx % 3, dy % 2}, b{a.x + dx, a.y + dy};
            EXPECT_EQ(Line(a, b), ReferenceThin(a, b)) << dx << "," << dy;
        }
}

TEST(ThinLine, ClippedLineLightsTheSamePixelsAsTheWholeLine)
{
    // The fixed seed repeats the same segments on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-60, 60);
    for (int i = 0; i < 2000; ++i) {
        Point a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
        if (i % 5 == 0) b.y = a.y;  // horizontal and vertical ones too
        if (i % 7 == 0) b.x = a.x;
        // With half = 60 the bitmap reaches as far as the coordinates can, so this line is not cut
        // and can serve as the reference.
        Pixels whole = Line(a, b, 1, 60);
        // A 13 x 9 window whose device (0, 0) is logical (-4, 3).
        Bitmap small(13, 9);
        // No pen is selected here, so the test also relies on a new Painter drawing one-pixel
        // lines in a colour other than white.
        Painter smallDc(small);
        smallDc.SetViewportOrg(4, -3);
        smallDc.MoveTo(a.x, a.y);
        smallDc.LineTo(b.x, b.y);
        Pixels want;
        for (auto [x, y] : whole)
            if (x >= -4 && x < 9 && y >= 3 && y < 12) want.insert({x, y});
        // Clipping may not restart the line at the window's edge: the steps must still be counted
        // from the original start, or the rounding would shift and pixels near the edge would land
        // one row or column off.
        ASSERT_EQ(Lit(small, 4, -3), want) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    }
}

TEST(ThinLine, FarEndpointsAreClippedNotOverflowed)
{
    Bitmap s(16, 8);
    Painter dc(s);
    // The difference between these ends is 2^32 - 1, which does not fit in an int, so the extent
    // has to be computed in a wider type. On the diagonal both differences are equal, so the
    // visible part must be exactly y = x.
    dc.MoveTo(INT_MIN, 5);
    dc.LineTo(INT_MAX, 5);
    dc.MoveTo(INT_MIN, INT_MIN);
    dc.LineTo(INT_MAX, INT_MAX);
    Pixels want;
    for (int x = 0; x < 16; ++x) want.insert({x, 5});
    for (int i = 0; i < 8; ++i) want.insert({i, i});
    EXPECT_EQ(Lit(s), want);

    // Far away and off the bitmap: nothing.
    Bitmap t(4, 4);
    Painter tDc(t);
    tDc.MoveTo(-2000000000, 10);
    tDc.LineTo(2000000000, 10);
    tDc.MoveTo(1 << 30, 1 << 30);
    tDc.LineTo(1 << 29, 1 << 30);
    EXPECT_EQ(Lit(t), Pixels{});
}

TEST(ThinLine, CurrentPositionFollowsTheLineAndOriginApplies)
{
    Bitmap s(6, 3);
    Painter dc(s);
    dc.SetViewportOrg(1, 1);
    dc.MoveTo(-1, -1);
    EXPECT_EQ(dc.CurrentPosition(), (Point{-1, -1}));
    // With origin (1, 1) this lights device columns 0 to 2 of row 0 and leaves out column 3. The
    // next segment starts on that pixel and lights it, so joined thin lines have no gap and only
    // the end of the last one, device (3, 2), stays white.
    dc.LineTo(2, -1);
    dc.LineTo(2, 1);
    EXPECT_EQ(dc.CurrentPosition(), (Point{2, 1}));
    EXPECT_EQ(Art(s), "####..\n...#..\n......\n");
}

// --- wide lines ----------------------------------------------------------

TEST(WideLine, ShapesOfWidthsTwoAndThree)
{
    struct Case {
        const char* name;
        int width;
        Point a, b;
        const char* art;  // 9 x 5 bitmap, origin at device (2, 2)
    };
    // Width 3 has radius 1.5, so a corner pixel at distance 1.41 is still inside and the dot is a
    // full 3 x 3 square. Width 2 has radius 1 and samples half a pixel right and down: pixels -1
    // and 0 are sampled at -0.5 and 0.5, which gives a 2 x 2 dot up and to the left of its point.
    // Unlike thin lines, wide ones cover their end point, and a zero-length one draws a dot.
    const Case cases[] = {
        {"width 3 runs through pixel centres, round ends one pixel out", 3, {0, 0}, {4, 0},
         ".........\n"
         ".#######.\n"
         ".#######.\n"
         ".#######.\n"
         ".........\n"},
        {"width 3 dot", 3, {0, 0}, {0, 0},
         ".........\n"
         ".###.....\n"
         ".###.....\n"
         ".###.....\n"
         ".........\n"},
        {"start mark: 3 wide from -1 to 1", 3, {-1, 0}, {1, 0},
         ".........\n"
         "#####....\n"
         "#####....\n"
         "#####....\n"
         ".........\n"},
        {"width 3 vertical", 3, {3, -1}, {3, 1},
         "....###..\n"
         "....###..\n"
         "....###..\n"
         "....###..\n"
         "....###..\n"},
        {"width 2 runs along pixel corners: the row above and its own", 2, {0, 0}, {4, 0},
         ".........\n"
         ".######..\n"
         ".######..\n"
         ".........\n"
         ".........\n"},
        {"width 2 dot", 2, {0, 0}, {0, 0},
         ".........\n"
         ".##......\n"
         ".##......\n"
         ".........\n"
         ".........\n"},
        {"width 2 vertical: the column left and its own", 2, {3, -2}, {3, 1},
         "....##...\n"
         "....##...\n"
         "....##...\n"
         "....##...\n"
         ".........\n"},
        {"width 3 diagonal", 3, {0, 0}, {2, 2},
         ".........\n"
         ".###.....\n"
         ".####....\n"
         ".#####...\n"
         "..####...\n"},
    };
    for (const Case& c : cases) {
        Bitmap s(9, 5);
        Painter dc(s);
        dc.SetViewportOrg(2, 2);
        dc.SelectPen({c.width, Rgb(0, 0, 223)});
        dc.MoveTo(c.a.x, c.a.y);
        dc.LineTo(c.b.x, c.b.y);
        EXPECT_EQ(Art(s), c.art) << c.name;
        EXPECT_EQ(dc.CurrentPosition(), c.b) << c.name;
    }
}

// The definition: sample point within width / 2 of the segment, boundary
// included; odd widths sample at the pixel, even ones half a pixel right and down.
Pixels ReferenceWide(Point a, Point b, int width, int half)
{
    Pixels out;
    double e = width % 2 == 0 ? 0.5 : 0.0;
    double r2 = double(width) * width / 4.0;
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    for (int py = -half; py <= half; ++py)
        for (int px = -half; px <= half; ++px) {
            double sx = px + e - a.x, sy = py + e - a.y;
            // t is the place on the segment nearest to the sample, 0 at a and 1 at b. Clamping it
            // makes the ends round, since samples beyond an end are measured to that end point. A
            // zero-length segment has no direction, so t stays 0 and the shape is a disc around a.
            double t = len2 == 0 ? 0 : std::clamp((sx * dx + sy * dy) / len2, 0.0, 1.0);
            double ex = sx - t * dx, ey = sy - t * dy;
            // All inputs are small multiples of 1/2; the 1e-9 only absorbs the division.
            if (ex * ex + ey * ey <= r2 + 1e-9) out.insert({px, py});
        }
    return out;
}

TEST(WideLine, RandomSegmentsMatchTheDefinition)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-25, 25);
    for (int width : {2, 3, 4, 5, 8, 13, 20}) {
        for (int i = 0; i < 300; ++i) {
            Point a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
            // Integer division by 8 turns -25..25 into -3..3, so these segments are short and some
            // have zero length.
            if (i % 6 == 0) b = {a.x + coord(rng) / 8, a.y + coord(rng) / 8};  // short ones
            // Width 20 has radius 10 and can reach past 31 from an end at 25. That does not
            // disturb the comparison, because Line's bitmap and ReferenceWide's loops both stop at
            // -31 and 31.
            ASSERT_EQ(Line(a, b, width, 31), ReferenceWide(a, b, width, 31))
                << "width " << width << ": " << a.x << "," << a.y << " -> " << b.x << "," << b.y;
        }
    }
}

TEST(WideLine, ClippedEqualsWholeAndFarEndsAreSafe)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(-30, 30);
    for (int i = 0; i < 500; ++i) {
        Point a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
        // End points up to 30 plus the pen's 1.5 fit inside 35, so the reference is whole. The
        // small window shows logical x from -2 to 4 and y from -1 to 3.
        Pixels whole = Line(a, b, 3, 35);
        Bitmap small(7, 5);
        Painter smallDc(small);
        smallDc.SetViewportOrg(2, 1);
        smallDc.SelectPen({3, Rgb(0, 0, 0)});
        smallDc.MoveTo(a.x, a.y);
        smallDc.LineTo(b.x, b.y);
        Pixels want;
        for (auto [x, y] : whole)
            if (x >= -2 && x < 5 && y >= -1 && y < 4) want.insert({x, y});
        ASSERT_EQ(Lit(small, 2, 1), want);
    }

    Bitmap s(10, 6);
    Painter dc(s);
    dc.SelectPen({3, Rgb(0, 0, 0)});
    dc.MoveTo(INT_MIN, 2);
    dc.LineTo(INT_MAX, 2);
    EXPECT_EQ(Art(s), "..........\n##########\n##########\n##########\n..........\n..........\n");
}

TEST(WideLine, VeryWidePenOnAVeryLongSegment)
{
    // w^2 |D|^2 overflows 64 bits here, so the strip's edge is found in floating
    // point; along y = x the lit pixels are those with |x - y| <= 200 * sqrt 2.
    Bitmap s(600, 20);
    Painter dc(s);
    dc.SelectPen({400, Rgb(0, 0, 0)});
    dc.MoveTo(-1000000, -1000000);
    dc.LineTo(1000000, 1000000);
    Pixels want;
    // An even pen's half-pixel shift moves x and y alike and leaves x - y unchanged. A pixel's
    // distance from the line y = x is |x - y| / sqrt 2, and 200 * sqrt 2 is 282.8, so 282 is the
    // last whole difference inside. The round ends are far outside the bitmap and play no part.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 600; ++x)
            if (std::abs(x - y) <= 282) want.insert({x, y});
    EXPECT_EQ(Lit(s), want);
}

TEST(WideLine, PolylineJoinsAreRoundAndColourIsThePens)
{
    Bitmap s(8, 8);
    Painter dc(s);
    dc.SetViewportOrg(1, 1);
    dc.SelectPen({3, Rgb(223, 0, 0)});
    dc.MoveTo(0, 0);
    dc.LineTo(5, 0);
    dc.LineTo(5, 5);
    // The corner (5, 0) is device (6, 1). Both segments put a round end there, so the outer corner
    // at device (7, 0) is filled, with no notch between the two strips.
    EXPECT_EQ(Art(s),
              "########\n"
              "########\n"
              "########\n"
              ".....###\n"
              ".....###\n"
              ".....###\n"
              ".....###\n"
              ".....###\n");
    EXPECT_EQ(s.PixelAt(6, 6), kRed);
}

// A curve's next point often lands on the pixel the curve already ends on;
// the plot skips that zero-length segment. It must light nothing the segment
// just drawn did not: nothing at all at widths 0 and 1 (the end pixel is left
// out), and at wider widths a round dot inside that segment's round end,
// also where the end is clipped or the segment was pulled in from far off.
// A line clip lights exactly the pixels of the unclipped line inside the clip
// rectangle, for every pen (the thin rule, the tabled short steps and the
// general wide shape), near and far segments, the clip wholly inside the
// bitmap or reaching past it; nothing outside it, and texts and fills are
// not clipped.
TEST(LineClip, LightsExactlyTheUnclippedPixelsInsideIt)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-30, 130), step(-7, 7);
    // The rectangles are an inner one, the whole bitmap, one that starts left of the bitmap, a
    // very small one and one with a zero extent.
    const Rect clips[] = {{20, 15, 60, 50}, {0, 0, 100, 80}, {-10, 40, 50, 100}, {50, 30, 1, 1}, {30, 30, 0, 10}};
    for (const int width : {1, 2, 3, 5, 9}) {
        for (const Rect clip : clips) {
            for (int round = 0; round < 60; ++round) {
                SCOPED_TRACE("width " + std::to_string(width) + " clip " + std::to_string(clip.x) + "," +
                             std::to_string(clip.y) + " round " + std::to_string(round));
                // The ends range from -30 to 130 while the bitmap is 100 x 80, so many segments
                // are cut by the bitmap's edges as well as by the clip.
                const Point a{coord(rng), coord(rng)};
                // Half the segments short enough for the tabled shapes.
                const Point b = round % 2 ? Point{a.x + step(rng), a.y + step(rng)} : Point{coord(rng), coord(rng)};
                Bitmap whole(100, 80), clipped(100, 80);
                Painter w(whole), c(clipped);
                w.SelectPen({width, kRed});
                c.SelectPen({width, kRed});
                c.SetLineClip(clip);
                w.MoveTo(a.x, a.y);
                w.LineTo(b.x, b.y);
                c.MoveTo(a.x, a.y);
                c.LineTo(b.x, b.y);
                // The expected picture is built from the unclipped one: the same colour inside the
                // rectangle, white outside. This catches both a pixel lost at the clip's edge and
                // one drawn beyond it.
                for (int y = 0; y < 80; ++y)
                    for (int x = 0; x < 100; ++x)
                        ASSERT_EQ(clipped.PixelAt(x, y), clip.Contains({x, y}) ? whole.PixelAt(x, y) : kWhite)
                            << x << "," << y << " from " << a.x << "," << a.y << " to " << b.x << "," << b.y;
            }
        }
    }
    // Cleared, lines reach the whole bitmap again; fills never were clipped.
    Bitmap s(10, 10);
    Painter dc(s);
    dc.SetLineClip(Rect{0, 0, 2, 2});
    dc.FillRect(5, 5, 1, 1, kRed);
    dc.SetLineClip(std::nullopt);
    dc.MoveTo(0, 9);
    // The end at x = 10 is left out, so (9, 9) is the last pixel lit. It lies outside the old 2 x
    // 2 clip, which shows that the clip is gone.
    dc.LineTo(10, 9);
    EXPECT_EQ(s.PixelAt(5, 5), kRed);
    EXPECT_EQ(s.PixelAt(9, 9), kBlack);
}

TEST(ZeroLengthSegment, AddsNothingAfterASegmentEndingThere)
{
    constexpr int kFar = 1 << 24;  // beyond the exact range: pulled in first
    const struct {
        const char* shape;
        Point a, b;  // the segment drawn; then b again
    } kCases[] = {
        {"a dot after a dot", {3, 4}, {3, 4}},
        {"one step right", {2, 2}, {3, 2}},
        {"one step up-left", {4, 4}, {3, 3}},
        {"short and steep", {1, -4}, {2, 1}},
        {"the largest tabled step", {-4, 5}, {3, -2}},
        {"just past the table", {-4, 0}, {4, 3}},
        {"long and shallow", {-17, 6}, {20, 2}},
        {"long and steep", {5, 15}, {2, -14}},
        {"end on the left edge", {10, 3}, {-20, 3}},
        {"end just off the bitmap", {10, -3}, {-24, -5}},
        {"end far off the bitmap", {0, 0}, {-60, 40}},
        {"start far off, pulled in", {-kFar, 9}, {4, 1}},
        {"start far off, end near the corner", {kFar, kFar}, {25, 19}},
        {"both ends far off", {-kFar, 2}, {kFar, 3}},
    };
    for (const int width : {0, 1, 2, 3, 4, 5, 8, 9, 16}) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(c.shape) + ", width " + std::to_string(width));
            // Draws the segment, the dot at its end, or both, on a fresh bitmap. Without the
            // segment the pen is moved to b instead, so the dot starts from the same current
            // position either way.
            auto draw = [&](bool segment, bool dot) {
                Bitmap s(48, 40);
                Painter dc(s);
                dc.SetViewportOrg(20, 18);
                dc.SelectPen({width, kRed});
                dc.MoveTo(c.a.x, c.a.y);
                if (segment)
                    dc.LineTo(c.b.x, c.b.y);
                else
                    dc.MoveTo(c.b.x, c.b.y);
                if (dot)
                    dc.LineTo(c.b.x, c.b.y);
                return s;
            };
            const Bitmap segment = draw(true, false);
            const Bitmap both = draw(true, true);
            // Art only tells white from not white, but shows where a difference lies; the bitmaps
            // themselves are compared as well.
            EXPECT_EQ(Art(both), Art(segment)) << "the dot lit more than the segment's end";
            EXPECT_TRUE(both == segment);

            // The dot is also drawn alone, because the comparison above would pass just as well if
            // a wide pen's zero-length segment drew nothing.
            const Pixels dot = Lit(draw(false, true));
            if (width <= 1) {
                EXPECT_TRUE(dot.empty()) << "a one-pixel pen lit " << dot.size() << " pixels";
            } else {
                const Pixels lit = Lit(segment);
                for (const auto& p : dot)
                    EXPECT_TRUE(lit.count(p)) << "dot pixel " << p.first << "," << p.second;
                // 20 and 18 are the viewport origin, so this asks whether b is a pixel of the 48 x
                // 40 bitmap. An end at x = -20 is device column 0 and counts as shown; one at -24
                // is column -4, where the dot may or may not reach the bitmap depending on the
                // width, so nothing is asked of it.
                if (c.b.x + 20 >= 0 && c.b.x + 20 < 48 && c.b.y + 18 >= 0 && c.b.y + 18 < 40) {
                    EXPECT_FALSE(dot.empty()) << "a wide pen's dot is a real one where its centre is shown";
                }
            }
        }
    }
}

// --- copies --------------------------------------------------------------

Bitmap Numbered(int w, int h)
{
    // Red holds the column and green the row, so up to 256 x 256 each pixel has its own colour and
    // a copy shows where it came from. Blue is 7, so no pixel is white and Art shows each copied
    // one.
    Bitmap s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Bits()[y * w + x] = Rgb(uint8_t(x), uint8_t(y), 7);
    return s;
}

TEST(BitBlt, SourceCornerIsASourcePixelTargetCornerIsLogical)
{
    const Bitmap src = Numbered(6, 5);
    Bitmap dst(4, 4);
    Painter dstDc(dst);
    dstDc.SetViewportOrg(1, 0);
    // Source pixel (1, 1); target logical (0, 1) is pixel (1, 1).
    dstDc.BitBlt(0, 1, 2, 2, src, 1, 1);
    EXPECT_EQ(dst.PixelAt(1, 1), Rgb(1, 1, 7));
    EXPECT_EQ(dst.PixelAt(2, 1), Rgb(2, 1, 7));
    EXPECT_EQ(dst.PixelAt(1, 2), Rgb(1, 2, 7));
    EXPECT_EQ(dst.PixelAt(2, 2), Rgb(2, 2, 7));
    EXPECT_EQ(Art(dst), "....\n.##.\n.##.\n....\n");
}

TEST(BitBlt, ClipsAtBothEnds)
{
    struct Case {
        const char* name;
        int x, y, w, h, sx, sy;
        Point firstTarget, firstSource;  // top-left pixel copied, if any
        const char* art;
    };
    // Cutting one side must move the other by the same amount. With sx = -2 and width 3, source
    // columns -2 to 0 are asked for and only column 0 exists, so it lands in target column 2. With
    // y = -1 the first source row falls above the target, so target row 0 gets source row 1. A
    // firstTarget of (-1, -1) means that nothing is copied.
    const Case cases[] = {
        {"source starts left of its bitmap", 0, 0, 3, 2, -2, 0, {2, 0}, {0, 0},
         "..#.\n..#.\n....\n"},
        {"target starts above this bitmap", 1, -1, 2, 3, 0, 0, {1, 0}, {0, 1},
         ".##.\n.##.\n....\n"},
        {"source runs past its right edge", 0, 0, 9, 1, 4, 2, {0, 0}, {4, 2}, "#...\n....\n....\n"},
        {"target runs past its bottom edge", 3, 1, 5, 5, 0, 0, {3, 1}, {0, 0}, "....\n...#\n...#\n"},
        {"nothing overlaps", 0, 0, 2, 2, 5, 0, {-1, -1}, {0, 0}, "....\n....\n....\n"},
    };
    const Bitmap src = Numbered(5, 3);
    for (const Case& c : cases) {
        Bitmap dst(4, 3);
        Painter dstDc(dst);
        dstDc.BitBlt(c.x, c.y, c.w, c.h, src, c.sx, c.sy);
        EXPECT_EQ(Art(dst), c.art) << c.name;
        if (c.firstTarget.x >= 0) {
            EXPECT_EQ(dst.PixelAt(c.firstTarget.x, c.firstTarget.y),
                      src.PixelAt(c.firstSource.x, c.firstSource.y))
                << c.name;
        }
    }
}

TEST(BitBlt, OverlappingCopyWithinOneBitmap)
{
    // The 3 x 3 block at (2, 2) overlaps its target at each of these shifts; at 2 they share only
    // pixel (4, 4). Moving down, rows copied from the top would overwrite source rows not yet
    // read, and moving up the same happens from the bottom, so both signs are needed.
    for (int shift : {-2, -1, 1, 2}) {
        Bitmap s = Numbered(7, 7);
        // The expected colours come from a second bitmap, because the copy changes part of its own
        // source in s.
        const Bitmap before = Numbered(7, 7);
        Painter(s).BitBlt(2 + shift, 2 + shift, 3, 3, s, 2, 2);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                ASSERT_EQ(s.PixelAt(2 + shift + x, 2 + shift + y), before.PixelAt(2 + x, 2 + y))
                    << "shift " << shift << " at " << x << "," << y;
    }
}

}  // namespace
}  // namespace lumvex::canvas
