// Recordings the tests, benchmarks and the sample generator write: UTF-16LE
// text, in memory or in a file, as the testers' loggers write it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumvex::testing {

// UTF-16LE bytes of `text`; a byte-order mark first when asked.
inline std::vector<uint8_t> Utf16Le(std::u16string_view text, bool byteOrderMark = false)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(2 * text.size() + 2);
    auto put = [&bytes](char16_t c) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    };
    if (byteOrderMark)
        put(u'\uFEFF');
    for (const char16_t c : text)
        put(c);
    return bytes;
}

// Writes `text` as a recording file, with a byte-order mark unless told not
// to; returns the path.
inline std::filesystem::path WriteRecording(const std::filesystem::path& path, std::u16string_view text,
                                            bool byteOrderMark = true)
{
    const std::vector<uint8_t> bytes = Utf16Le(text, byteOrderMark);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// ASCII text as UTF-16.
inline std::u16string Ascii16(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// The keyed layout: one "U_<seconds>=<volts>" line per point, the volts as given ("4,123").
inline std::u16string KeyedText(const std::vector<std::pair<int, std::string>>& points)
{
    std::u16string text;
    for (const auto& [t, v] : points)
        text += Ascii16("U_" + std::to_string(t) + "=" + v + "\r\n");
    return text;
}

}  // namespace lumvex::testing
