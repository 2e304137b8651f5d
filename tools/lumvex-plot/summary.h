// Per-recording summaries: what a loaded graph holds, in one line each, as
// aligned text for people or as CSV for programs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "graphs/graph_record.h"

namespace lumvex {

// Which way a recording runs toward a cutoff voltage, told by its name:
// ".raz" files are discharges (the cutoff is reached at or below it), ".zar"
// files charges (at or above it). The reader loads any name, but for another
// name only a guess from the curve could say, and a wrong guess would give a
// confident wrong time.
enum class CutoffDirection { Unknown, AtOrBelow, AtOrAbove };
CutoffDirection CutoffDirectionOf(std::u16string_view fileName);

// One graph's figures. Times in seconds as recorded, values in the graph's own
// stored units (valueResolution). Only `points` and `cutoffDirection` mean
// anything for a graph without points.
struct GraphSummary {
    int32_t points = 0;
    int32_t firstTime = 0;
    int32_t lastTime = 0;
    // The last time minus the first: negative when the times run backwards;
    // 64-bit, as the difference of two recorded times can pass 2^31.
    int64_t duration = 0;
    uint16_t firstValue = 0;
    uint16_t lastValue = 0;
    uint16_t lowestValue = 0;
    uint16_t highestValue = 0;
    int32_t valueResolution = kThousandths;
    CutoffDirection cutoffDirection = CutoffDirection::Unknown;
    // The time of the first point that reaches the cutoff; empty when no point
    // does, when no cutoff was asked for or when the direction is unknown.
    std::optional<int32_t> cutoffTime;

    bool operator==(const GraphSummary&) const = default;
};

GraphSummary SummarizeGraph(const GraphRecord& graph, std::optional<double> cutoffVolts);

// A voltage given on the command line: a decimal number with a point or a
// comma, as recordings write them, read the same under every locale. Empty
// for anything else (text, trailing characters, infinities).
std::optional<double> ParseVolts(std::string_view text);

enum class SummaryFormat { Text, Csv };

struct SummaryOptions {
    bool wanted = false;
    SummaryFormat format = SummaryFormat::Text;
    std::optional<double> cutoffVolts;
};

// The summary of the graphs in slot order, a header line first: UTF-8 text
// with aligned columns, or RFC 4180 CSV with plain numbers.
std::string FormatSummary(std::span<const GraphRecord> graphs, const SummaryOptions& options);

}  // namespace lumvex
