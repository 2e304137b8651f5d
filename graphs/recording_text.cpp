// Number texts of a recording, read the way the C library's wcstol and wcstod
// read them in the classic "C" locale. The process locale must not matter: a
// desktop toolkit switches to the user's locale at start-up, and under a
// Russian one wcstod stops at the decimal point. Hence no wcstod/strtod here;
// the grammar is matched by hand and std::from_chars converts an ASCII copy.
#include "graphs/recording_text.h"

#include <cfloat>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "graphs/recording_reader.h"

namespace lumvex {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsHexDigit(char16_t c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Case-insensitive match of an ASCII word at `pos`.
bool MatchWord(std::u16string_view text, size_t pos, std::string_view word)
{
    if (text.size() - pos < word.size())
        return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (Lower(text[pos + k]) != static_cast<char16_t>(word[k]))
            return false;
    return true;
}

// One unit of the value text; a decimal comma reads as a point when asked.
struct ValueText {
    std::u16string_view text;
    bool commaIsPoint;

    size_t size() const { return text.size(); }
    char16_t operator[](size_t k) const
    {
        const char16_t c = text[k];
        return (commaIsPoint && c == u',') ? u'.' : c;
    }
};

size_t SkipSpace(const ValueText& t, size_t i)
{
    while (i < t.size() && IsCSpace(t[i]))
        ++i;
    return i;
}

// Rough position of the leading significant digit, in digits of the base:
// positive for magnitudes of at least one, negative below. Only its sign is
// used, to tell an overflow from an underflow.
int64_t Magnitude(std::string_view intDigits, std::string_view fracDigits, int64_t exponentInDigits)
{
    for (size_t k = 0; k < intDigits.size(); ++k)
        if (intDigits[k] != '0')
            return static_cast<int64_t>(intDigits.size() - k) - 1 + exponentInDigits;
    for (size_t k = 0; k < fracDigits.size(); ++k)
        if (fracDigits[k] != '0')
            return -static_cast<int64_t>(k) - 1 + exponentInDigits;
    return 0;
}

// Exponent digits, saturated far beyond any double range: a line is capped in
// length, so the digits before it cannot shift the result back into range.
size_t ReadExponent(const ValueText& t, size_t i, int64_t& exponent, bool& present)
{
    present = false;
    exponent = 0;
    if (i >= t.size())
        return i;
    size_t j = i + 1;
    bool negative = false;
    if (j < t.size() && (t[j] == u'+' || t[j] == u'-')) {
        negative = t[j] == u'-';
        ++j;
    }
    if (j >= t.size() || !IsDigit(t[j]))
        return i;  // "1e" or "1e+" ends before the e
    int64_t value = 0;
    while (j < t.size() && IsDigit(t[j])) {
        if (value < 1'000'000'000)
            value = value * 10 + (t[j] - u'0');
        ++j;
    }
    present = true;
    exponent = negative ? -value : value;
    return j;
}

// The usual reading, such as 4.123: at most 15 digits and no exponent. Both
// the digits as an integer and the power of ten are exact doubles then, so
// their quotient is the correctly rounded value, the same as from_chars gives.
bool QuickDecimal(const ValueText& t, size_t i, double& value)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    uint64_t digits = 0;
    int count = 0, fraction = 0;
    size_t j = i;
    for (; j < t.size() && IsDigit(t[j]); ++j, ++count)
        digits = digits * 10 + (t[j] - u'0');
    if (j < t.size() && t[j] == u'.')
        for (++j; j < t.size() && IsDigit(t[j]); ++j, ++count, ++fraction)
            digits = digits * 10 + (t[j] - u'0');
    if (count == 0 || count > 15 || (j < t.size() && Lower(t[j]) == u'e'))
        return false;
    value = fraction == 0 ? static_cast<double>(digits) : static_cast<double>(digits) / kPowers[fraction];
    return true;
}

double ParseNumber(const ValueText& t)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    size_t i = SkipSpace(t, 0);
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    const auto sign = [negative](double v) { return negative ? -v : v; };

    if (MatchWord(t.text, i, "inf"))
        return sign(kInf);
    if (MatchWord(t.text, i, "nan"))
        return sign(std::numeric_limits<double>::quiet_NaN());

    const bool hex = i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X');
    if (!hex) {
        double quick;
        if (QuickDecimal(t, i, quick))
            return sign(quick);
    }
    const size_t start = hex ? i + 2 : i;
    auto isDigit = hex ? IsHexDigit : IsDigit;

    std::string intDigits, fracDigits;
    size_t j = start;
    while (j < t.size() && isDigit(t[j]))
        intDigits.push_back(static_cast<char>(t[j++]));
    if (j < t.size() && t[j] == u'.') {
        size_t k = j + 1;
        while (k < t.size() && isDigit(t[k]))
            fracDigits.push_back(static_cast<char>(t[k++]));
        if (!intDigits.empty() || !fracDigits.empty())
            j = k;
    }
    if (intDigits.empty() && fracDigits.empty())
        return hex ? sign(0.0) : 0.0;  // "0x" alone reads as the 0 before the x; no number at all gives 0

    int64_t exponent = 0;
    bool hasExponent = false;
    if (j < t.size() && (hex ? Lower(t[j]) == u'p' : Lower(t[j]) == u'e'))
        ReadExponent(t, j, exponent, hasExponent);

    std::string ascii = intDigits.empty() ? "0" : intDigits;
    if (!fracDigits.empty())
        ascii += '.' + fracDigits;
    if (hasExponent)
        ascii += (hex ? 'p' : 'e') + std::to_string(exponent);

    double value = 0.0;
    const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value,
                                   hex ? std::chars_format::hex : std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // p counts bits and a hex digit is four of them.
        const int64_t magnitude =
            hex ? Magnitude(intDigits, fracDigits, 0) * 4 + exponent : Magnitude(intDigits, fracDigits, exponent);
        value = magnitude > 0 ? kInf : 0.0;
    }
    return sign(value);
}

}  // namespace

bool IsCSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int32_t ConvertTime(std::u16string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate the magnitude with saturation just past the int32 limits.
    constexpr int64_t kCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - u'0'), kCap);
    if (negative)
        return static_cast<int32_t>(std::max<int64_t>(-magnitude, std::numeric_limits<int32_t>::min()));
    return static_cast<int32_t>(std::min<int64_t>(magnitude, std::numeric_limits<int32_t>::max()));
}

double ConvertValue(std::u16string_view text) { return ParseNumber(ValueText{text, false}); }

double ConvertValueWithComma(std::u16string_view text) { return ParseNumber(ValueText{text, true}); }

uint16_t StoredValue(double volts, int32_t resolution)
{
    bool clamped = false;
    return StoredValue(volts, resolution, clamped);
}

uint16_t StoredValue(double volts, int32_t resolution, bool& clamped)
{
    const double scale = resolution == kThousandths ? 1000.0 : 100.0;
    // The small addend keeps decimal readings exact after rounding (1,005 V is
    // 1005, not 1004). Rounded to double at each step even on x87.
#if FLT_EVAL_METHOD != 0
    volatile double shifted = volts + 0.00001;
    volatile double product = shifted * scale;
#else
    const double shifted = volts + 0.00001;
    const double product = shifted * scale;
#endif
    // Out of range clamps rather than wrapping: negative and NaN to 0, too
    // high to the top. A product above -1 truncates to 0 as any other does.
    if (!(product >= 1.0)) {
        if (!(product > -1.0))
            clamped = true;
        return 0;
    }
    if (product >= 65536.0) {
        clamped = true;
        return 65535;
    }
    return static_cast<uint16_t>(static_cast<int32_t>(product));
}

std::u16string_view TrimSpaces(std::u16string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    while (e > b && text[e - 1] == u' ')
        --e;
    return text.substr(b, e - b);
}

}  // namespace lumvex

namespace lumvex {

bool EndsInWholeNumber(std::u16string_view text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsCSpace(text[begin]))
        ++begin;
    while (end > begin && IsCSpace(text[end - 1]))
        --end;
    if (begin == end || !IsDigit(text[end - 1]))
        return false;
    if (text[begin] == u'+' || text[begin] == u'-')
        ++begin;
    if (begin < end && (text[begin] == u'.' || text[begin] == u','))
        ++begin;
    return begin < end && IsDigit(text[begin]);
}

}  // namespace lumvex
