#include "tools/lumvex-plot/summary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "plot/format.h"
#include "tools/lumvex-plot/text_out.h"

namespace lumvex {

CutoffDirection CutoffDirectionOf(std::u16string_view fileName)
{
    if (fileName.size() < 4 || fileName[fileName.size() - 4] != u'.')
        return CutoffDirection::Unknown;
    std::u16string ext(fileName.substr(fileName.size() - 3));
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    if (ext == u"raz")
        return CutoffDirection::AtOrBelow;
    if (ext == u"zar")
        return CutoffDirection::AtOrAbove;
    return CutoffDirection::Unknown;
}

GraphSummary SummarizeGraph(const GraphRecord& graph, std::optional<double> cutoffVolts)
{
    GraphSummary s;
    s.valueResolution = graph.valueResolution;
    s.cutoffDirection = CutoffDirectionOf(graph.name);
    s.points = graph.PointCount();
    if (s.points <= 0) {
        s.points = 0;
        return s;
    }
    const int32_t last = graph.lastIndex;
    s.firstTime = graph.times[0];
    s.lastTime = graph.times[last];
    s.duration = static_cast<int64_t>(s.lastTime) - s.firstTime;
    s.firstValue = graph.values[0];
    s.lastValue = graph.values[last];
    const auto values = graph.values.begin();
    const auto [lowest, highest] = std::minmax_element(values, values + last + 1);
    s.lowestValue = *lowest;
    s.highestValue = *highest;

    if (cutoffVolts && s.cutoffDirection != CutoffDirection::Unknown) {
        // Compared as volts: a stored value divided by its unit is the double
        // nearest its decimal reading, as is a cutoff typed with as many
        // decimals, so "3.9" meets the stored 3900 exactly.
        const double unit = graph.valueResolution == kThousandths ? 1000.0 : 100.0;
        const bool below = s.cutoffDirection == CutoffDirection::AtOrBelow;
        for (int32_t i = 0; i <= last; ++i) {
            const double volts = graph.values[i] / unit;
            if (below ? volts <= *cutoffVolts : volts >= *cutoffVolts) {
                s.cutoffTime = graph.times[i];
                break;
            }
        }
    }
    return s;
}

std::optional<double> ParseVolts(std::string_view text)
{
    std::string number(text);
    std::replace(number.begin(), number.end(), ',', '.');
    double value = 0;
    const char* end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), end, value);
    if (number.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

constexpr std::string_view kNone = "—";             // no such figure: a graph without points, a cutoff never reached
constexpr std::string_view kUnknownDirection = "?";  // a cutoff asked of a file neither .raz nor .zar

// Plain digits, a point and no grouping, whatever the locale. For a double
// the shortest text that reads back as the same value: a cutoff typed as
// "3.50" shows as 3.5.
template <typename T>
std::string Number(T value)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// A name on one line of the table: control characters (a line break or a TAB
// in a file name) would break the line or its alignment.
std::string TextName(std::u16string_view name)
{
    std::u16string shown(name);
    for (char16_t& c : shown)
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            c = 0xFFFD;
    return Utf8(shown);
}

// Characters shown, for alignment: UTF-8 lead bytes.
size_t Width(std::string_view utf8)
{
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

using Row = std::vector<std::string>;

Row TextRow(int slot, const GraphRecord& graph, const GraphSummary& s, const SummaryOptions& options)
{
    Row row{Number(slot), TextName(graph.name), Number(s.points)};
    if (s.points == 0) {
        row.resize(options.cutoffVolts ? 11 : 10, std::string(kNone));
        return row;
    }
    for (int64_t t : {int64_t{s.firstTime}, int64_t{s.lastTime}, s.duration})
        row.push_back(Utf8(FormatHoursMinutesSeconds(t)));
    for (uint16_t v : {s.firstValue, s.lastValue, s.lowestValue, s.highestValue})
        row.push_back(VoltsAscii(v, s.valueResolution));
    if (options.cutoffVolts) {
        if (s.cutoffDirection == CutoffDirection::Unknown)
            row.emplace_back(kUnknownDirection);
        else if (s.cutoffTime)
            row.push_back(Utf8(FormatHoursMinutesSeconds(*s.cutoffTime)));
        else
            row.emplace_back(kNone);
    }
    return row;
}

std::string CsvLine(int slot, const GraphRecord& graph, const GraphSummary& s, const SummaryOptions& options)
{
    std::string line = Number(slot);
    auto field = [&line](const std::string& text) {
        line += ',';
        line += text;
    };
    field(CsvField(Utf8(graph.name)));
    field(Number(s.points));
    for (int64_t t : {int64_t{s.firstTime}, int64_t{s.lastTime}, s.duration})
        field(s.points > 0 ? Number(t) : "");
    for (uint16_t v : {s.firstValue, s.lastValue, s.lowestValue, s.highestValue})
        field(s.points > 0 ? VoltsAscii(v, s.valueResolution) : "");
    if (options.cutoffVolts)
        field(s.cutoffTime ? Number(*s.cutoffTime) : "");
    line += '\n';
    return line;
}

// Columns two spaces apart; the file name left-aligned, every figure
// right-aligned so that digits line up.
std::string AlignedText(const std::vector<Row>& rows)
{
    std::vector<size_t> widths(rows.front().size(), 0);
    for (const Row& row : rows)
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], Width(row[c]));
    std::string out;
    for (const Row& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            const std::string pad(widths[c] - Width(row[c]), ' ');
            if (c > 0)
                out += "  ";
            if (c == 1)
                out += row[c] + (c + 1 < row.size() ? pad : "");
            else
                out += pad + row[c];
        }
        out += '\n';
    }
    return out;
}

}  // namespace

std::string FormatSummary(std::span<const GraphRecord> graphs, const SummaryOptions& options)
{
    const bool csv = options.format == SummaryFormat::Csv;
    std::string out;
    std::vector<Row> rows;
    if (csv) {
        out = "slot,file,points,first_seconds,last_seconds,duration_seconds,first_volts,last_volts,lowest_volts,"
              "highest_volts";
        out += options.cutoffVolts ? ",cutoff_seconds\n" : "\n";
    } else {
        rows.push_back({"slot", "file", "points", "first time", "last time", "duration", "first V", "last V",
                        "lowest V", "highest V"});
        if (options.cutoffVolts)
            rows.back().push_back("reaches " + Number(*options.cutoffVolts) + " V");
    }
    int slot = 0;
    for (const GraphRecord& graph : graphs) {
        ++slot;
        const GraphSummary s = SummarizeGraph(graph, options.cutoffVolts);
        if (csv)
            out += CsvLine(slot, graph, s, options);
        else
            rows.push_back(TextRow(slot, graph, s, options));
    }
    return csv ? out : AlignedText(rows);
}

}  // namespace lumvex
