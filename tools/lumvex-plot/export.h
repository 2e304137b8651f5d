// The export as a function, so tests drive it without a process.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "canvas/vector.h"
#include "plot/geometry.h"
#include "tools/lumvex-plot/summary.h"

namespace lumvex {

// The part of the recordings the picture shows and its markers, as the
// window's zoom, pan and A/B keys leave them; unset parts as the window starts.
struct ViewOptions {
    std::optional<int64_t> timeFrom, timeTo;      // seconds
    std::optional<double> voltsLow, voltsHigh;    // volts
    std::optional<int64_t> markerA, markerB;      // seconds
};

struct ExportOptions {
    std::string picturePath = "plot.png";  // empty: no picture
    // The picture's format; unset: the one its name's extension says, PNG
    // for any other name.
    std::optional<canvas::PictureFormat> format;
    std::string csvPath;               // empty: no CSV; "-": standard output
    ScreenMetrics screen{};            // Linux metrics: no frame, no caption
    int lineWidth = 2;
    SummaryOptions summary{};          // written to standard output
    ViewOptions view{};
    // The clock a long load's progress on a terminal is paced by.
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
};

// Loads the files into the five slots as the Add-graph command does, reports
// every refusal and warning on `errors` prefixed by the file name, writes the
// outputs and returns the exit status documented in --help. When `errors` is
// a terminal, a long load shows its progress there.
int RunExport(const ExportOptions& options, const std::vector<std::filesystem::path>& files, std::FILE* errors);

}  // namespace lumvex
