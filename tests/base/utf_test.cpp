// UTF-16 and UTF-8 both ways: what is valid converts exactly, what is not
// becomes U+FFFD and never throws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf.h"

namespace lumvex {
namespace {

// A surrogate without its partner becomes one U+FFFD (EF BF BD) and takes nothing with it: D83D
// before 'x' gives the replacement and then the 'x'. Two in the wrong order are two separate
// errors, so two replacements.
TEST(Utf8, OfUtf16Text)
{
    const struct {
        const char* what;
        std::u16string text;
        std::string utf8;
    } cases[] = {
        {"ASCII", u"run1.raz", "run1.raz"},
        {"two-byte letters", u"Секунды", "\xD0\xA1\xD0\xB5\xD0\xBA\xD1\x83\xD0\xBD\xD0\xB4\xD1\x8B"},
        {"three-byte sign", u"№", "\xE2\x84\x96"},
        {"surrogate pair", u"\U0001F50B", "\xF0\x9F\x94\x8B"},
        {"lone high surrogate", std::u16string{char16_t(0xD83D), u'x'}, "\xEF\xBF\xBDx"},
        {"lone low surrogate", std::u16string(1, char16_t(0xDC0B)), "\xEF\xBF\xBD"},
        {"pair in the wrong order", std::u16string{char16_t(0xDC0B), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"high surrogate at the end", std::u16string{u'a', char16_t(0xD83D)}, "a\xEF\xBF\xBD"},
        {"empty", u"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(c.text), c.utf8) << c.what;
}

// Every kind of broken sequence is also met as a file name, through the file
// system (tests/graphs/add_recording_test.cpp); here what a name cannot show.
TEST(Utf16, OfBytesThatNeedNotBeUtf8)
{
    // Bytes cut short become a single U+FFFD, however many were read: E2 82 before 'z' gives one
    // replacement, and the 'z' is kept. The literal "a\xC3" "b" is split because 'b' would
    // otherwise be read as another hex digit.
    const struct {
        const char* what;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"ASCII", "U_0=4,1", u"U_0=4,1"},
        {"Cyrillic", "Секунды №2", u"Секунды №2"},
        {"four-byte character", "\xF0\x9F\x94\x8B", u"\U0001F50B"},
        {"cut sequence before ASCII", "\xE2\x82z", u"\uFFFDz"},
        {"lead byte at the very end", "ab\xD0", u"ab\uFFFD"},
        {"a lone lead between two letters", "a\xC3" "b", u"a\uFFFDb"},
        {"NUL passes", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16(c.bytes), c.text) << c.what;
        // Only text without U+FFFD can make the way back, since a replacement forgets its bytes:
        // "ab\xD0" would return as "ab\xEF\xBF\xBD".
        if (c.text.find(u'\uFFFD') == std::u16string::npos) {
            EXPECT_EQ(Utf8(c.text), c.bytes) << c.what << ": back again";
        }
    }
}

TEST(ForEachCodePoint, PairsJoinAndLoneSurrogatesPassAsThemselves)
{
    std::vector<char32_t> seen;
    // D83D and DD0B join as 0x10000 + (0x3D << 10) + 0x10B = 0x1F50B. DC00 follows a finished pair
    // and D800 ends the text, so both stay alone and arrive unreplaced, unlike in Utf8.
    const std::u16string text{u'a', char16_t(0xD83D), char16_t(0xDD0B), char16_t(0xDC00), u'b', char16_t(0xD800)};
    ForEachCodePoint(text, [&seen](char32_t c) { seen.push_back(c); });
    EXPECT_EQ(seen, (std::vector<char32_t>{U'a', 0x1F50B, 0xDC00, U'b', 0xD800}));
}

TEST(FileNameText, TheNameWithoutItsFolder)
{
    EXPECT_EQ(FileNameText("/data/разряды/cell 1.raz"), u"cell 1.raz");
    EXPECT_EQ(FileNameText("relative.zar"), u"relative.zar");
#ifndef _WIN32
    // The bad byte in the folder leaves no trace in the result. E9 opens a three-byte sequence
    // that the dot cuts short, so it alone is replaced and ".raz" survives.
    EXPECT_EQ(FileNameText("/\xFF/folder/caf\xE9.raz"), u"caf\uFFFD.raz") << "a name is bytes on Linux";
#endif
}

// On a terminal a name's control characters would act (clear the screen,
// start an escape sequence, break the line): each becomes a visible escape.
TEST(TerminalText, ControlCharactersAreEscapedAndAllElseKept)
{
    const struct {
        std::u16string text;
        std::string shown;
    } cases[] = {
        {u"разряд №1.raz", "разряд №1.raz"},
        {u"a\nb\rc\td", "a\\nb\\rc\\td"},
        {u"\x1B[2J\x07\x7F", "\\x1B[2J\\x07\\x7F"},
        {std::u16string(u"nul\0here", 8), "nul\\x00here"},
        {u"csi\u009B31m nel\u0085", "csi\\u009B31m nel\\u0085"},
        {u"\u00A0no-break, \uFFFD, \\ kept", "\u00A0no-break, \uFFFD, \\ kept"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalText(c.text), c.shown) << c.shown;
#ifndef _WIN32
    EXPECT_EQ(TerminalName("/tmp/caf\xE9\n.raz"), "/tmp/caf\uFFFD\\n.raz") << "bytes that are not UTF-8, then escapes";
#endif
}

}  // namespace
}  // namespace lumvex
