// How numbers are written: the plot's value labels, the readout's two lines
// (put together by PlotMapping::ReadoutAt, plot/mapping.h) and the export
// tool's CSV and summaries. Always a point as the decimal separator: the
// toolkit switches the C library to the user's locale at start-up, so
// printf-style formatting cannot be used here.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "graphs/graph_record.h"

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

// A time in seconds as the readout shows it, "%iч %iм %iс": every quotient
// truncated toward zero, so each non-zero part carries the sign of t
// (-3661 gives "-1ч -1м -1с").
inline std::u16string FormatHoursMinutesSeconds(int64_t t)
{
    const int64_t hours = t / 3600;
    const int64_t minutes = (t - 3600 * hours) / 60;
    const int64_t seconds = t - 60 * (60 * hours + minutes);
    return FormatInt(hours) + u"ч " + FormatInt(minutes) + u"м " + FormatInt(seconds) + u"с";
}

// A value in stored units as volts with the digits its unit holds: "%.3f" for
// thousandths, "%.2f" for any other unit.
inline std::string VoltsAscii(int64_t stored, int32_t resolution)
{
    if (resolution == kThousandths)
        return FixedAscii(static_cast<double>(stored) / 1000.0, 3);
    return FixedAscii(static_cast<double>(stored) / 100.0, 2);
}

// A legend name as drawn. The plot's font (Liberation Sans for "Arial", and
// Arial itself) has no glyph for U+FFFD, which stands for the bytes of a
// name that are not UTF-8, nor for a control character: each would be an
// empty box. A line break (LF, CR) is drawn as "¶" and every other control
// character and U+FFFD as "?", both of which the font has.
inline std::u16string LegendText(std::u16string_view name)
{
    std::u16string text(name);
    for (char16_t& c : text) {
        if (c == u'\n' || c == u'\r')
            c = u'¶';
        else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0xFFFD)
            c = u'?';
    }
    return text;
}

}  // namespace lumvex
