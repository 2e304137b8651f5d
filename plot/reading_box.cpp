#include "plot/reading_box.h"

#include <algorithm>

#include "base/verify.h"
#include "plot/format.h"
#include "plot/style.h"

namespace lumvex {
namespace {

// Texts kPad pixels in from the one-pixel border; a graph's sample is
// kSwatch pixels long and three high, kSwatchGap before its text.
constexpr int kPad = 3;
constexpr int kSwatch = 12;
constexpr int kSwatchGap = 4;

}  // namespace

canvas::Size ReadingBox::Measure(const canvas::Font& font) const
{
    int textWidth = font.Extent(headline).cx;
    for (const std::u16string& line : lines)
        textWidth = std::max(textWidth, kSwatch + kSwatchGap + font.Extent(line).cx);
    return {textWidth + 2 * kPad + 2, static_cast<int>(lines.size() + 1) * font.CellHeight() + 2 * kPad};
}

void ReadingBox::Draw(canvas::Surface& dc, const std::shared_ptr<const canvas::Font>& font, canvas::Point at) const
{
    if (!font)
        return;
    const canvas::Size size = Measure(*font);
    dc.FillRect(at.x, at.y, size.cx, size.cy, canvas::kBlack);
    dc.FillRect(at.x + 1, at.y + 1, size.cx - 2, size.cy - 2, canvas::kWhite);
    // Drawn over the white just filled: antialiased text drawn again over
    // itself would darken.
    dc.SelectFont(font);
    dc.SetBkMode(canvas::BkMode::Transparent);
    const int lineHeight = font->CellHeight();
    const int x = at.x + 1 + kPad;
    int y = at.y + kPad;
    dc.TextOut(x, y, headline);
    for (size_t i = 0; i < lines.size() && i < kSlotColors.size(); ++i) {
        y += lineHeight;
        dc.FillRect(x, y + lineHeight / 2 - 1, kSwatch, 3, kSlotColors[i]);
        dc.TextOut(x + kSwatch + kSwatchGap, y, lines[i]);
    }
}

std::u16string ReadingText(const CurveReading& reading, const GraphRecord& graph, const PlotTexts& texts)
{
    switch (reading.state) {
    case CurveReading::State::Recorded:
        // In the graph's own unit, as it was recorded.
        return Widen(VoltsAscii(reading.value, graph.valueResolution)) + u" В";
    case CurveReading::State::NotStarted: return std::u16string(texts.curveNotStarted);
    case CurveReading::State::Ended: return std::u16string(texts.curveEnded);
    case CurveReading::State::NoPoints: break;
    }
    return std::u16string(texts.curveNoPoints);
}

ReadingBox ReadGraphsAt(std::span<const GraphRecord> graphs, std::span<const CurveTimeIndex> index, int64_t seconds,
                        const PlotTexts& texts)
{
    LUMVEX_VERIFY(index.size() == graphs.size() && "a time index for every graph read");
    ReadingBox box{FormatHoursMinutesSeconds(seconds), {}};
    for (size_t i = 0; i < graphs.size(); ++i)
        box.lines.push_back(ReadingText(index[i].At(graphs[i], seconds), graphs[i], texts));
    return box;
}

namespace {

// A change with its sign always written: "+0.050", "-0.062", "0.000".
std::u16string Signed(std::string text, bool positive)
{
    if (positive)
        text.insert(text.begin(), '+');
    return Widen(text);
}

}  // namespace

ReadingBox CompareGraphs(std::span<const GraphRecord> graphs, std::span<const CurveTimeIndex> index, int64_t a,
                         int64_t b, const PlotTexts& texts)
{
    LUMVEX_VERIFY(index.size() == graphs.size() && "a time index for every graph read");
    const int64_t seconds = b - a;
    ReadingBox box{std::u16string(texts.deltaTime) + FormatHoursMinutesSeconds(seconds), {}};
    for (size_t i = 0; i < graphs.size(); ++i) {
        const GraphRecord& graph = graphs[i];
        const CurveReading atA = index[i].At(graph, a), atB = index[i].At(graph, b);
        std::u16string line = std::u16string(texts.markerA) + u" " + ReadingText(atA, graph, texts) + u"  " +
                              std::u16string(texts.markerB) + u" " + ReadingText(atB, graph, texts);
        if (atA.state == CurveReading::State::Recorded && atB.state == CurveReading::State::Recorded) {
            const int64_t change = int64_t{atB.value} - int64_t{atA.value};
            line += u"  " + std::u16string(texts.difference) +
                    Signed(VoltsAscii(change, graph.valueResolution), change > 0) + u" В  ";
            if (seconds == 0) {
                line += texts.noRate;
            } else {
                // Millivolts a minute, whatever the unit the graph is stored in.
                const int64_t millivolts = change * (graph.valueResolution == kThousandths ? 1 : 10);
                const double rate = static_cast<double>(millivolts) * 60.0 / static_cast<double>(seconds);
                line += Signed(FixedAscii(rate, 2), rate > 0.0) + std::u16string(texts.millivoltsPerMinute);
            }
        }
        box.lines.push_back(std::move(line));
    }
    return box;
}

}  // namespace lumvex
