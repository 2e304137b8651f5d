#include "tools/lumvex-plot/export.h"

#include <memory>
#include <string_view>
#include <thread>

#include "canvas/surface.h"
#include "graphs/recording_reader.h"
#include "plot/format.h"
#include "plot/render.h"
#include "tools/lumvex-plot/summary.h"
#include "tools/lumvex-plot/text_out.h"

namespace lumvex {
namespace {

// A message box's text on one line, after the file's name.
void Report(std::FILE* errors, const std::filesystem::path& file, std::u16string_view text)
{
    std::string line = Utf8(text);
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    std::fprintf(errors, "%s: %s\n", file.string().c_str(), line.c_str());
}

bool WriteCsv(const GraphSlots& graphs, int32_t graphCount, std::FILE* out)
{
    std::fputs("file,index,seconds,volts\n", out);
    for (int32_t g = 0; g < graphCount; ++g) {
        const GraphRecord& graph = graphs[g];
        const std::string name = CsvField(Utf8(graph.name));
        for (int32_t i = 0; i <= graph.lastIndex; ++i) {
            const std::string v = VoltsAscii(graph.values[i], graph.valueResolution);
            std::fprintf(out, "%s,%d,%d,%s\n", name.c_str(), i, graph.times[i], v.c_str());
        }
    }
    return std::fflush(out) == 0 && !std::ferror(out);
}

// The font RenderPlot asks for, with the glyphs of the labels and of the
// legend names already rendered. Only a matter of time: the same request made
// later gives the same font either way.
void WarmFont(const std::vector<std::filesystem::path>& files)
{
    const auto font = canvas::CreateFont(u"Arial", 16, 500);
    if (!font)
        return;
    font->Extent(u"0123456789.V Минуты Часы");
    for (const std::filesystem::path& file : files)
        font->Extent(file.filename().u16string());
}

}  // namespace

int RunExport(const ExportOptions& options, const std::vector<std::filesystem::path>& files, std::FILE* errors)
{
    // Finding the font (fontconfig reads its whole configuration) and rendering
    // its glyphs takes as long as loading five recordings: it runs beside the
    // loads and RenderPlot then finds the font in the process-wide cache.
    std::thread fontWarmer;
    if (!options.pngPath.empty())
        fontWarmer = std::thread([&files] { WarmFont(files); });
    struct Joiner {
        std::thread& thread;
        ~Joiner()
        {
            if (thread.joinable())
                thread.join();
        }
    } joiner{fontWarmer};

    auto graphs = std::make_unique<GraphSlots>();
    int32_t graphCount = 0;
    int32_t valueResolution = kThousandths;
    int status = 0;

    for (const std::filesystem::path& file : files) {
        if (graphCount == kSlotCount) {
            Report(errors, file, kStoreFullMessage.text);
            status = 1;
            continue;
        }
        const LoadResult result = AddRecordingFile(*graphs, graphCount, valueResolution, file);
        if (const auto message = MessageFor(result.status)) {
            Report(errors, file, message->text);
            status = 1;
        }
    }
    if (graphCount == 0) {
        std::fputs("lumvex-plot: no graph loaded, nothing written\n", errors);
        return 3;
    }

    if (options.summary.wanted) {
        const std::string summary = FormatSummary(std::span(graphs->data(), graphCount), options.summary);
        std::fputs(summary.c_str(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fputs("lumvex-plot: cannot write the summary to standard output\n", errors);
            return 3;
        }
    }

    if (!options.csvPath.empty()) {
        const bool toStdout = options.csvPath == "-";
        std::FILE* out = toStdout ? stdout : std::fopen(options.csvPath.c_str(), "wb");
        const bool ok = out && WriteCsv(*graphs, graphCount, out);
        if (out && !toStdout && std::fclose(out) != 0)
            out = nullptr;
        if (!ok || !out) {
            std::fprintf(errors, "lumvex-plot: cannot write %s\n", options.csvPath.c_str());
            return 3;
        }
    }

    if (!options.pngPath.empty()) {
        const PlotGeometry geometry = ComputeGeometry(options.screen);
        // Fresh canvas memory is cleared page by page: done while the font may still be on its way.
        canvas::Surface canvas(geometry.canvasWidth, geometry.maxPlotHeight + 30);
        fontWarmer.join();
        const PlotOutputs plot = RenderPlot(canvas, *graphs, graphCount, geometry, options.lineWidth, valueResolution);
        if (!canvas::WritePng(canvas, options.pngPath.c_str(), geometry.canvasWidth, plot.value.canvasHeight)) {
            std::fprintf(errors, "lumvex-plot: cannot write %s\n", options.pngPath.c_str());
            return 3;
        }
    }
    return status;
}

}  // namespace lumvex
