// The program's text is UTF-16, as the Windows API it was written against has
// it; file names on Linux, a terminal, CSV files and the Windows resource
// script take UTF-8. Every conversion between the two goes through here.
// Header only, so that the resource script's writer (res/rc_tables.cpp), a
// single source file built for the build machine, can use it too.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumvex {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Calls f(c) for each code point of `text`. A surrogate that is not half of a
// pair reaches f as its own value (0xD800..0xDFFF): what it stands for is the
// caller's choice.
template <class F>
void ForEachCodePoint(std::u16string_view text, F&& f)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        f(c);
    }
}

// Appends the UTF-8 bytes of code point c (a surrogate becomes U+FFFD).
inline void AppendUtf8(std::string& out, char32_t c)
{
    if (IsSurrogate(c) || c > 0x10FFFF)
        c = kReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD.
inline std::string Utf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&out](char32_t c) { AppendUtf8(out, c); });
    return out;
}

// UTF-16 of UTF-8 bytes that need not be valid: each invalid sequence (its
// longest valid start, as Unicode recommends) becomes one U+FFFD. Never
// throws, unlike the standard library's conversions.
inline std::u16string Utf16(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i++]);
        if (lead < 0x80) {
            out.push_back(lead);
            continue;
        }
        int need = 0;
        char32_t c = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // the range of the next byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1, c = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2, c = lead & 0x0Fu;
            lo = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            hi = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3, c = lead & 0x07u;
            lo = lead == 0xF0 ? 0x90 : 0x80;
            hi = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
        }
        for (; need > 0 && i < bytes.size(); --need, ++i) {
            const auto next = static_cast<unsigned char>(bytes[i]);
            if (next < lo || next > hi)
                break;
            c = (c << 6) | (next & 0x3Fu);
            lo = 0x80, hi = 0xBF;
        }
        if (need > 0 || c < 0x80) {
            // A lone or cut sequence, or a byte no sequence begins with.
            out.push_back(static_cast<char16_t>(kReplacementCharacter));
        } else if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// A file's name without its folder, as text: on Windows exactly as the system
// has it; on Linux, where a name is bytes, bytes that are not UTF-8 show as
// U+FFFD, so every file has a name.
inline std::u16string FileNameText(const std::filesystem::path& path)
{
#ifdef _WIN32
    const std::wstring name = path.filename().wstring();
    return std::u16string(name.begin(), name.end());
#else
    return Utf16(path.filename().native());
#endif
}

// Text for a terminal: control characters (C0, DEL and C1) would move the
// cursor, clear the screen or start an escape sequence there, so each is
// written as a C escape instead ("\n", "\t", "\x1B", "\u009B"); all else
// stays as it is.
inline std::string TerminalText(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&out](char32_t c) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        switch (c) {
        case U'\n': out += "\\n"; return;
        case U'\r': out += "\\r"; return;
        case U'\t': out += "\\t"; return;
        default: break;
        }
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c >= 0x80 && c <= 0x9F) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            AppendUtf8(out, c);
        }
    });
    return out;
}

// A path for a terminal, folder and all: bytes that are not UTF-8 as U+FFFD,
// control characters escaped (TerminalText).
inline std::string TerminalName(const std::filesystem::path& path);

#ifdef _WIN32
// The Windows API's wide strings are UTF-16 too: these only change the type.
inline std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
inline std::u16string FromWide(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }
#endif

inline std::string TerminalName(const std::filesystem::path& path)
{
#ifdef _WIN32
    return TerminalText(FromWide(path.native()));
#else
    return TerminalText(Utf16(path.native()));
#endif
}

}  // namespace lumvex
