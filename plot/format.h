// Number texts for labels and the readout. Always a point as the decimal
// separator: the toolkit switches the C library to the user's locale at
// start-up, so printf-style formatting cannot be used here.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumvex {

// Widens ASCII text to UTF-16.
inline std::u16string Widen(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// As "%.Nf" formats it in the C locale.
inline std::string FixedAscii(double value, int decimals)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

inline std::u16string FormatFixed(double value, int decimals)
{
    return Widen(FixedAscii(value, decimals));
}

// As "%i" formats it.
inline std::u16string FormatInt(int64_t value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return Widen(std::string_view(buf, r.ptr));
}

}  // namespace lumvex
