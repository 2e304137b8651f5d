// Text through the machine's "Arial" (Liberation Sans): sizes, placement, boxes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "canvas/painter.h"

namespace lumvex::canvas {
namespace {

constexpr Color kBox = Rgb(200, 220, 255);

std::shared_ptr<const Font> Arial(int weight = 0)
{
    auto font = CreateFont(u"Arial", 16, weight);
    if (!font) ADD_FAILURE() << "no face for Arial: install fonts-liberation2";
    return font;
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    bool Empty() const { return right < 0; }
};

// Bounding box of the pixels that differ from `background`.
Box Ink(const Bitmap& s, Color background)
{
    Box b;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.PixelAt(x, y) != background) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

TEST(Text, ExtentsAreTheHintedWidthsOfTheWindowsFont)
{
    auto font = Arial();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->CellHeight(), 16);
    struct Case {
        std::u16string text;
        int width;
    };
    // Measured on this machine's Liberation Sans at 14 pixels per em.
    const Case cases[] = {
        {u"3.00V", 37},
        {u"Минуты", 51},
        {u"Нет загруженных графиков.", 182},
        {u"", 0},
    };
    Bitmap s(1, 1);
    Painter dc(s);
    dc.SelectFont(font);
    for (const Case& c : cases) {
        EXPECT_EQ(font->Extent(c.text), (Size{c.width, 16}));
        EXPECT_EQ(dc.GetTextExtent(c.text), (Size{c.width, 16}));
    }
    // Widths add up glyph by glyph, without kerning.
    EXPECT_EQ(font->Extent(u"AV").cx, font->Extent(u"A").cx + font->Extent(u"V").cx);
}

TEST(Text, WeightPicksTheBoldFaceFromSixHundred)
{
    auto regular = Arial(400), medium = Arial(500), dontCare = Arial(0), bold = Arial(700);
    ASSERT_TRUE(regular && medium && dontCare && bold);
    const std::u16string text = u"Нет загруженных графиков.";
    EXPECT_EQ(medium->Extent(text), regular->Extent(text));
    EXPECT_EQ(dontCare->Extent(text), regular->Extent(text));
    EXPECT_GT(bold->Extent(text).cx, regular->Extent(text).cx);
}

TEST(Text, AskingAgainReusesTheFont)
{
    auto first = Arial(500);
    EXPECT_EQ(Arial(500).get(), first.get());
    EXPECT_EQ(CreateFont(u"Arial", 16, 550).get(), first.get());
    EXPECT_NE(CreateFont(u"Arial", 20, 500).get(), first.get());
}

TEST(Text, OtherHeightsScaleTheCell)
{
    auto big = CreateFont(u"Arial", 32, 0);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->CellHeight(), 32);
    EXPECT_GT(big->Extent(u"3.00V").cx, 2 * 37 - 6);
    // A negative height asks for the em size; the cell then is ascent + descent.
    auto em14 = CreateFont(u"Arial", -14, 0);
    ASSERT_TRUE(em14);
    EXPECT_EQ(em14->CellHeight(), 16);
    EXPECT_EQ(em14->Extent(u"Минуты").cx, 51);
}

TEST(Text, GlyphsSitOnTheBaselineInsideTheCell)
{
    auto font = Arial();
    ASSERT_TRUE(font);
    Bitmap s(120, 40);
    Painter dc(s);
    dc.SelectFont(font);
    dc.SetBkMode(BkMode::Transparent);
    dc.SetViewportOrg(5, 7);
    dc.TextOut(0, 3, u"3.00V");  // cell at device (5, 10), baseline after 13 rows
    Box ink = Ink(s, kWhite);
    ASSERT_FALSE(ink.Empty());
    EXPECT_EQ(ink.bottom, 10 + 12);  // digits stand on the baseline
    EXPECT_GE(ink.top, 10 + 2);      // and are about 10 pixels tall
    EXPECT_LE(ink.top, 10 + 3);
    EXPECT_GE(ink.left, 5);
    EXPECT_LE(ink.right, 5 + 37);  // "V" may overhang its advance by a pixel

    // "у" reaches below the baseline, but stays inside the 16-pixel cell.
    Bitmap t(120, 40);
    Painter tDc(t);
    tDc.SelectFont(font);
    tDc.SetBkMode(BkMode::Transparent);
    tDc.TextOut(0, 10, u"Минуты");
    Box low = Ink(t, kWhite);
    EXPECT_GT(low.bottom, 10 + 12);
    EXPECT_LE(low.bottom, 10 + 15);
    EXPECT_GE(low.top, 10);
}

TEST(Text, OpaqueFillsTheCellBoxTransparentLeavesIt)
{
    auto font = Arial(500);
    ASSERT_TRUE(font);
    for (BkMode mode : {BkMode::Opaque, BkMode::Transparent}) {
        Bitmap s(60, 30);
        Painter dc(s);
        dc.SelectFont(font);
        dc.SetBkMode(mode);
        dc.SetBkColor(Rgb(200, 220, 255));
        dc.SetViewportOrg(10, 20);
        dc.TextOut(-6, -15, u"3.00V");  // box: device x 4..40, y 5..20
        Color expectBox = mode == BkMode::Opaque ? kBox : kWhite;
        bool inked = false;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x) {
                bool inBox = x >= 4 && x < 41 && y >= 5 && y < 21;
                Color p = s.PixelAt(x, y);
                if (!inBox) {
                    // Only a glyph's overhang past its advance may stray out.
                    bool grey = ((p >> 16) & 0xFF) == (p & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF);
                    bool besideBox = (x == 41 || x == 42) && y >= 5 && y < 21;
                    ASSERT_TRUE(p == kWhite || (grey && besideBox)) << x << "," << y;
                    continue;
                }
                if (p == expectBox) continue;
                // Ink: the box colour darkened, never lighter in any channel.
                inked = true;
                ASSERT_LE((p >> 16) & 0xFF, (expectBox >> 16) & 0xFF);
                ASSERT_LE((p >> 8) & 0xFF, (expectBox >> 8) & 0xFF);
                ASSERT_LE(p & 0xFF, expectBox & 0xFF);
            }
        EXPECT_TRUE(inked);
        EXPECT_EQ(s.PixelAt(4, 5), expectBox);    // the cell's top-left is background
        EXPECT_EQ(s.PixelAt(40, 20), expectBox);  // and so is its bottom-right
    }
}

TEST(Text, BlendsOverWhatIsThere)
{
    auto font = Arial();
    ASSERT_TRUE(font);
    Bitmap s(60, 20);
    Painter dc(s);
    dc.FillRect(0, 0, 60, 20, Rgb(0, 0, 223));
    dc.SelectFont(font);
    dc.SetBkMode(BkMode::Transparent);
    dc.TextOut(2, 2, u"Минуты");
    bool solid = false, partial = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            Color p = s.PixelAt(x, y);
            ASSERT_EQ(p & 0xFFFF00u, 0u) << "black over blue stays blue-black";
            solid |= (p & 0xFF) == 0;
            partial |= (p & 0xFF) > 0 && (p & 0xFF) < 223;
        }
    EXPECT_TRUE(solid);
    EXPECT_TRUE(partial) << "glyph edges are anti-aliased";
}

TEST(Text, ClippedTextIsTheVisiblePartOfTheWholeText)
{
    auto font = Arial();
    ASSERT_TRUE(font);
    const std::u16string text = u"№ 12 Нет";
    Bitmap whole(120, 60);
    Painter wholeDc(whole);
    wholeDc.SelectFont(font);
    wholeDc.TextOut(30, 25, text);
    // The same text with the bitmap's edges cutting through it on every side.
    for (Point at : {Point{-7, -6}, Point{-30, 4}, Point{3, -9}, Point{-12, 0}}) {
        Bitmap part(25, 12);
        Painter partDc(part);
        partDc.SelectFont(font);
        partDc.TextOut(at.x, at.y, text);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 25; ++x)
                ASSERT_EQ(part.PixelAt(x, y), whole.PixelAt(x - at.x + 30, y - at.y + 25))
                    << at.x << "," << at.y << " pixel " << x << "," << y;
    }
    // Far away: nothing, and no crash.
    Bitmap s(10, 10);
    Painter dc(s);
    dc.SelectFont(font);
    dc.TextOut(-2000000000, 0, text);
    dc.TextOut(0, 2000000000, text);
    EXPECT_TRUE(Ink(s, kWhite).Empty());
}

TEST(Text, MissingGlyphsShowTheFacesBox)
{
    auto font = Arial();
    ASSERT_TRUE(font);
    int notdef = font->Extent(u"\uE000").cx;  // private use: not in the face
    EXPECT_GT(notdef, 0);
    EXPECT_EQ(font->Extent(u"\xD800").cx, notdef);       // a lone surrogate
    EXPECT_EQ(font->Extent(u"\U0001F600").cx, notdef);  // a pair is one character
    EXPECT_GT(font->Extent(u"№").cx, 0);
    EXPECT_NE(font->Extent(u"№").cx, notdef);

    Bitmap s(30, 20);
    Painter dc(s);
    dc.SelectFont(font);
    dc.TextOut(0, 0, u"\uE000");
    EXPECT_FALSE(Ink(s, kWhite).Empty());
}

TEST(Text, NoFontNoText)
{
    Bitmap s(20, 20);
    Painter dc(s);
    EXPECT_EQ(dc.GetTextExtent(u"abc"), (Size{0, 0}));
    dc.SetBkColor(Rgb(0, 0, 0));
    dc.TextOut(0, 0, u"abc");
    EXPECT_TRUE(Ink(s, kWhite).Empty());
}

// FNV-1a over the pixels.
uint64_t Hash(const Bitmap& s)
{
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < s.Width() * s.Height(); ++i) {
        h ^= s.Bits()[i];
        h *= 1099511628211ull;
    }
    return h;
}

// The empty-window text, opaque labels and bold, as they render here. On a
// mismatch look at the dumped picture; if it is right, take the new hash.
TEST(Text, GoldenRendering)
{
    Bitmap s(200, 60);
    Painter dc(s);
    dc.SelectFont(Arial(0));
    dc.SetBkMode(BkMode::Transparent);
    dc.TextOut(4, 2, u"Нет загруженных графиков.");
    dc.SelectFont(Arial(500));
    dc.SetBkMode(BkMode::Opaque);
    dc.SetBkColor(Rgb(255, 255, 160));
    dc.TextOut(4, 22, u"3.00V 0.167 Минуты");
    dc.SelectFont(Arial(700));
    dc.TextOut(4, 40, u"№ 5 Часы");
    std::string png = std::string(LUMVEX_TEST_OUTPUT_DIR) + "/text_golden.png";
    WritePng(s, png.c_str());
    char got[32];
    std::snprintf(got, sizeof got, "0x%016llxull", static_cast<unsigned long long>(Hash(s)));
    EXPECT_EQ(std::string(got), "0x52b6518162b01176ull") << "see " << png;
}

}  // namespace
}  // namespace lumvex::canvas
