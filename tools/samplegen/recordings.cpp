#include "recordings.h"

#include <algorithm>

#include "tests/common/recordings.h"

namespace lumvex::samples {

using testing::Utf16Le;

namespace {

// Curves use only + - * / so the bytes are the same with any maths library.
double Power(double x, int n)
{
    double r = 1.0;
    for (int k = 0; k < n; ++k)
        r *= x;
    return r;
}

// Logger noise of -1, 0 or +1 in the last printed digit, from a fixed seed.
class Noise {
public:
    explicit Noise(uint64_t seed) : state_(seed) {}
    int Next()
    {
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return static_cast<int>((state_ >> 33) % 3) - 1;
    }

private:
    uint64_t state_;
};

int64_t Round(double v) { return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5); }

std::u16string Number(int64_t n)
{
    char16_t digits[24];
    size_t k = sizeof digits / sizeof digits[0];
    const bool negative = n < 0;
    uint64_t m = negative ? static_cast<uint64_t>(-(n + 1)) + 1 : static_cast<uint64_t>(n);
    do {
        digits[--k] = static_cast<char16_t>(u'0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (negative)
        digits[--k] = u'-';
    return std::u16string(digits + k, digits + sizeof digits / sizeof digits[0]);
}

std::u16string KeyedLine(int64_t seconds, int64_t millivolts)
{
    std::u16string line = u"U_";
    line += Number(seconds);
    line += u'=';
    line += DecimalComma(millivolts, 3);
    line += u"\r\n";
    return line;
}

// Li-ion 18650 at 1C: a quick drop from 4.2 V, a long sloping plateau and the
// knee into the 3.0 V cut-off after about an hour. Keyed, with byte-order mark.
Recording LiIonDischarge()
{
    std::u16string text;
    Noise noise(18650);
    for (int t = 0;; ++t) {
        const double x = t / 3600.0;
        const double v = 4.20 - 0.12 * (x / (x + 0.015)) - 0.40 * x - 0.70 * Power(x, 14);
        const int64_t mv = Round(v * 1000.0) + noise.Next();
        text += KeyedLine(t, std::max<int64_t>(mv, 2999));
        if (mv <= 3000)
            break;
    }
    return {"li-ion-discharge.raz", Utf16Le(text, true)};
}

// Li-ion 18650 charged at 0.5C: constant current up to 4.20 V, then constant
// voltage while the current falls to the cut-off. Table layout, 2 s steps.
Recording LiIonCharge()
{
    std::u16string text = u"Заряд Li-ion 18650, 2600 мА·ч\r\nСекунды\tНапряжение, В\tТок, А\r\n";
    Noise noise(2600);
    constexpr int kConstantCurrent = 4800, kConstantVoltage = 2400;
    for (int t = 0; t <= kConstantCurrent + kConstantVoltage; t += 2) {
        int64_t mv, ma;
        if (t <= kConstantCurrent) {
            const double x = static_cast<double>(t) / kConstantCurrent;
            mv = Round((3.30 + 0.55 * (x * 1.1 / (x + 0.1)) + 0.35 * Power(x, 4)) * 1000.0) + noise.Next();
            mv = std::min<int64_t>(mv, 4200);
            ma = 1300 + noise.Next();
        } else {
            const double y = static_cast<double>(t - kConstantCurrent) / kConstantVoltage;
            mv = 4200 + (noise.Next() == 1 ? -1 : 0);
            ma = Round(1300.0 / (1.0 + 8.0 * y));
        }
        text += Number(t) + u"\t" + DecimalComma(mv, 3) + u"\t" + DecimalComma(ma, 3) + u"\r\n";
    }
    return {"li-ion-charge.zar", Utf16Le(text, true)};
}

// NiMH AA cell at 1C, 5 s steps, 1.42 V down to the 1.0 V cut-off. Keyed and
// written without byte-order mark, as some loggers do: the file begins with "U_".
Recording NiMhCell()
{
    std::u16string text;
    Noise noise(2000);
    for (int t = 0;; t += 5) {
        const double x = t / 3600.0;
        const double v = 1.42 - 0.12 * (x / (x + 0.02)) - 0.10 * x - 0.25 * Power(x, 16);
        const int64_t mv = Round(v * 1000.0) + noise.Next();
        text += KeyedLine(t, mv);
        if (mv <= 1000)
            break;
    }
    return {"nimh-cell.raz", Utf16Le(text, false)};
}

// 12 V 7 Ah lead-acid battery discharged at C/10 over ten hours, 10 s steps,
// down to 10.5 V. Keyed, with byte-order mark and a note line before the data.
Recording LeadAcid12V()
{
    std::u16string text = u"Свинцово-кислотная батарея 12 В, 7 А·ч. Разряд током 0,7 А.\r\n";
    Noise noise(12);
    for (int t = 0;; t += 10) {
        const double x = t / 36000.0;
        const double v = 12.72 - 0.25 * (x / (x + 0.03)) - 0.55 * x - 1.45 * Power(x, 10);
        const int64_t mv = Round(v * 1000.0) + noise.Next();
        text += KeyedLine(t, mv);
        if (mv <= 10500)
            break;
    }
    return {"lead-acid-12v.raz", Utf16Le(text, true)};
}

// 48 V pack (13 Li-ion cells in series) charged at 5 A, 5 s steps, volts with
// two decimals. The first value is above 20 V, so the load stores hundredths.
// Four columns: whatever follows the value's TAB is not the value.
Recording Pack48V()
{
    std::u16string text = u"Батарея 48 В (13S), заряд 5 А\r\nСекунды\tНапряжение, В\tТок, А\tТемпература, °C\r\n";
    Noise noise(48);
    constexpr int kConstantCurrent = 4000, kConstantVoltage = 2000;
    for (int t = 0; t <= kConstantCurrent + kConstantVoltage; t += 5) {
        int64_t cv, ca;
        const double tempC = 25.0 + 6.0 * t / (kConstantCurrent + kConstantVoltage);
        if (t <= kConstantCurrent) {
            const double x = static_cast<double>(t) / kConstantCurrent;
            const double cell = 3.30 + 0.55 * (x * 1.1 / (x + 0.1)) + 0.35 * Power(x, 4);
            cv = std::min<int64_t>(Round(cell * 13.0 * 100.0) + noise.Next(), 5460);
            ca = 500 + noise.Next();
        } else {
            const double y = static_cast<double>(t - kConstantCurrent) / kConstantVoltage;
            cv = 5460 + (noise.Next() == 1 ? -1 : 0);
            ca = Round(500.0 / (1.0 + 9.0 * y));
        }
        text += Number(t) + u"\t" + DecimalComma(cv, 2) + u"\t" + DecimalComma(ca, 2) + u"\t" +
                DecimalComma(Round(tempC * 10.0), 1) + u"\r\n";
    }
    return {"pack-48v.zar", Utf16Le(text, true)};
}

}  // namespace

std::u16string DecimalComma(int64_t scaled, int decimals)
{
    int64_t divisor = 1;
    for (int k = 0; k < decimals; ++k)
        divisor *= 10;
    const bool negative = scaled < 0;
    const int64_t m = negative ? -scaled : scaled;
    std::u16string text = negative ? u"-" : u"";
    text += Number(m / divisor);
    if (decimals > 0) {
        const std::u16string fraction = Number(m % divisor);
        text += u',';
        text.append(static_cast<size_t>(decimals) - fraction.size(), u'0');
        text += fraction;
    }
    return text;
}

std::vector<Recording> AllSamples()
{
    return {LiIonDischarge(), LiIonCharge(), NiMhCell(), LeadAcid12V(), Pack48V()};
}

std::vector<uint8_t> KeyedBenchRecording(int lines)
{
    std::u16string text;
    text.reserve(static_cast<size_t>(lines) * 16);
    for (int t = 0; t < lines; ++t)
        text += KeyedLine(t, 3000 + (t * 7) % 1200);  // consecutive values always differ
    return Utf16Le(text, true);
}

}  // namespace lumvex::samples
