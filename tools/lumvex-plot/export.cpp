#include "tools/lumvex-plot/export.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/progress_pacer.h"
#include "base/replace_target.h"
#include "base/utf.h"
#include "canvas/bitmap.h"
#include "graphs/graph_store.h"
#include "plot/format.h"
#include "plot/render.h"
#include "plot/scales.h"
#include "plot/style.h"
#include "plot/view.h"
#include "res/messages.h"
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
    std::fprintf(errors, "%s: %s\n", TerminalName(file).c_str(), line.c_str());
}

// Whether two names are one file: the same file on disk once both exist (a
// hard link, another spelling of its folder), else the same absolute name.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec))
        return true;
    const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ec);
    if (ec)
        return false;
    const std::filesystem::path cb = std::filesystem::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

bool WriteCsv(std::span<const GraphRecord> graphs, std::FILE* out)
{
    std::fputs("file,index,seconds,volts\n", out);
    for (const GraphRecord& graph : graphs) {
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
    const auto font = LabelFont();
    if (!font)
        return;
    font->Extent(u"0123456789.V Минуты Часы");
    for (const std::filesystem::path& file : files)
        font->Extent(FileNameText(file));
}

// A long load's progress on a terminal, redrawn in place on one line; on a
// pipe or a file it would only be noise.
class TerminalProgress {
public:
    TerminalProgress(std::FILE* out, const ExportOptions& options)
        : out_(::isatty(::fileno(out)) ? out : nullptr), clock_(options.clock)
    {
    }

    // The progress callback of one file's load; none when nothing is shown.
    ReadProgress For(const std::filesystem::path& file)
    {
        if (out_ == nullptr)
            return {};
        pacer_.emplace(clock_());
        name_ = TerminalName(file);
        return [this](uint64_t done, uint64_t total) {
            if (pacer_->Due(clock_())) {
                std::fprintf(out_, "\rlumvex-plot: %s: %d%%\033[K", name_.c_str(), Permille(done, total) / 10);
                std::fflush(out_);
            }
            return true;
        };
    }

    // Whether loads show their progress here.
    bool Shown() const { return out_ != nullptr; }

    // Clears the line after a load that showed its progress.
    void Done()
    {
        if (out_ == nullptr)
            return;  // nothing was shown (and loads may be running on other threads)
        if (pacer_ && pacer_->Shown())
            std::fputs("\r\033[K", out_);
        pacer_.reset();
    }

private:
    std::FILE* out_;
    std::function<std::chrono::steady_clock::time_point()> clock_;
    std::optional<ProgressPacer> pacer_;
    std::string name_;
};

// The files loaded as Add-graph commands one after another would load them:
// each into the first free slot, a failed one taking none, and a file once
// all five slots are full refused unread. `outcome` hears of every file, in
// order, with the message the window would show for it. As many files as
// there are free slots load at once, each into a free slot of its own, and
// the loaded ones then close up in file order; while a terminal shows the
// progress, one after another, so that its line names the file being read.
template <class Outcome>
void LoadInOrder(const std::vector<std::filesystem::path>& files, GraphStore& store, TerminalProgress& progress,
                 Outcome&& outcome)
{
    const size_t cores = progress.Shown() ? 1 : std::max(1u, std::thread::hardware_concurrency());
    size_t next = 0;
    while (next < files.size()) {
        if (store.Full()) {
            outcome(files[next++], res::MessageFor(LoadStatus::StoreFull));
            continue;
        }
        const std::span<GraphRecord> free = store.FreeSlots();
        const size_t batch = std::min({free.size(), files.size() - next, cores});
        std::vector<LoadResult> results(batch);
        std::atomic<size_t> taken{0};
        auto load = [&] {
            for (size_t j; (j = taken.fetch_add(1)) < batch;) {
                FileSource source(files[next + j]);
                results[j] = ReadRecording(source, free[j], progress.For(files[next + j]));
                progress.Done();
            }
        };
        std::vector<std::thread> helpers;
        try {
            for (size_t h = 1; h < batch; ++h)
                helpers.emplace_back(load);
        } catch (const std::system_error&) {
            // Without another thread this one loads them all.
        }
        load();
        for (std::thread& t : helpers)
            t.join();
        for (size_t j = 0; j < batch; ++j) {
            const std::filesystem::path& file = files[next + j];
            if (results[j].Added())
                store.Adopt(free[j], results[j], FileNameText(file));
            outcome(file, res::MessageFor(results[j].status));
        }
        next += batch;
    }
}

// The plot the window would show with the same graphs after zooming and
// placing markers as `options` say. The window's limits hold: a range wider
// than the recordings or narrower than the closest zoom is brought inside
// them, and standard error says what is shown instead.
PlotView ViewOf(std::span<const GraphRecord> graphs, int32_t unit, const PlotGeometry& geometry,
                const ExportOptions& options, std::FILE* errors)
{
    PlotView view(res::kPlotTexts);
    view.SetGeometry(geometry);
    view.SetGraphs(graphs, unit);
    view.SetLineWidth(options.lineWidth);
    const ViewOptions& asked = options.view;
    PlotWindow window = view.Window();
    if (asked.timeFrom && asked.timeTo) {
        window.t0 = *asked.timeFrom;
        window.t1 = *asked.timeTo;
    }
    // Volts to the unit the plot is shown in.
    const double perVolt = unit == kThousandths ? 1000.0 : 100.0;
    if (asked.voltsLow && asked.voltsHigh) {
        window.v0 = std::llround(*asked.voltsLow * perVolt);
        window.v1 = std::llround(*asked.voltsHigh * perVolt);
    }
    view.SetWindow(window);
    const PlotWindow& shown = view.Window();
    if (asked.timeFrom && (shown.t0 != window.t0 || shown.t1 != window.t1))
        std::fprintf(errors, "lumvex-plot: --time-range shows %lld:%lld, inside the recordings and at least %lld s\n",
                     static_cast<long long>(shown.t0), static_cast<long long>(shown.t1),
                     static_cast<long long>(PlotView::kMinSeconds));
    if (asked.voltsLow && (shown.v0 != window.v0 || shown.v1 != window.v1))
        std::fprintf(errors, "lumvex-plot: --value-range shows %s:%s, inside the plot's full scale\n",
                     VoltsAscii(shown.v0, unit).c_str(), VoltsAscii(shown.v1, unit).c_str());
    view.SetMarker(Marker::A, asked.markerA);
    view.SetMarker(Marker::B, asked.markerB);
    return view;
}

}  // namespace

int RunExport(const ExportOptions& options, const std::vector<std::filesystem::path>& files, std::FILE* errors)
{
    // What the outputs need is checked before anything is loaded.
    const PlotGeometry geometry = ComputeGeometry(options.screen);
    std::filesystem::path pictureTarget;
    const canvas::PictureFormat format =
        options.format.value_or(canvas::PictureFormatOf(options.picturePath).value_or(canvas::PictureFormat::Png));
    const bool raster = format == canvas::PictureFormat::Png;
    if (!options.picturePath.empty()) {
        std::string why;
        if (format == canvas::PictureFormat::Pdf && !canvas::PdfAvailable(&why)) {
            std::fprintf(errors, "lumvex-plot: cannot write a PDF picture here: %s\n", why.c_str());
            return 3;
        }
        // The smallest plot is one value division high.
        const int32_t division = ValueScale{}.divisionHeight;
        if (geometry.maxPlotHeight < division) {
            std::fprintf(errors,
                         "lumvex-plot: a screen of %dx%d leaves no room for a plot; --screen needs a height of at "
                         "least %d\n",
                         options.screen.screenWidth, options.screen.screenHeight,
                         options.screen.screenHeight - geometry.maxPlotHeight + division);
            return 2;
        }
        if (!ReplaceTarget(options.picturePath, pictureTarget, why)) {
            std::fprintf(errors, "lumvex-plot: will not write the picture to %s: %s\n",
                         TerminalName(std::filesystem::path(options.picturePath)).c_str(), why.c_str());
            return 3;
        }
    }
    std::filesystem::path csvTarget;
    const bool csvToStdout = options.csvPath == "-";
    if (!options.csvPath.empty() && !csvToStdout) {
        std::string why;
        if (!ReplaceTarget(options.csvPath, csvTarget, why)) {
            std::fprintf(errors, "lumvex-plot: will not write the points to %s: %s\n",
                         TerminalName(std::filesystem::path(options.csvPath)).c_str(), why.c_str());
            return 3;
        }
    }
    // An output that is one of the inputs would replace the recording with
    // what was drawn from it, and two outputs under one name would leave only
    // the second.
    if (!pictureTarget.empty() && !csvTarget.empty() && SameFile(pictureTarget, csvTarget)) {
        std::fprintf(errors, "lumvex-plot: -o and --csv name the same file, %s\n",
                     TerminalName(std::filesystem::path(options.csvPath)).c_str());
        return 2;
    }
    for (const auto& [target, option] : {std::pair{&pictureTarget, "-o"}, std::pair{&csvTarget, "--csv"}}) {
        if (target->empty())
            continue;
        for (const std::filesystem::path& file : files) {
            if (SameFile(*target, file)) {
                std::fprintf(errors, "lumvex-plot: %s names the recording %s, which is only ever read\n", option,
                             TerminalName(file).c_str());
                return 2;
            }
        }
    }

    // Opening the font and rendering its glyphs, and making the canvas (its
    // fresh memory is cleared page by page, then painted white) or opening
    // cairo for a PDF run beside the loads; the rendering pass then finds
    // the font in the process-wide cache.
    std::thread fontWarmer;
    std::unique_ptr<canvas::Bitmap> canvas;
    auto makeCanvas = [&canvas, &geometry, raster] {
        // A vector picture keeps its lines and texts, not pixels.
        if (raster)
            canvas = std::make_unique<canvas::Bitmap>(geometry.canvasWidth, geometry.MaxCanvasHeight());
    };
    if (!options.picturePath.empty()) {
        try {
            fontWarmer = std::thread([&files, &makeCanvas, format] {
                WarmFont(files);
                makeCanvas();
                // cairo and the libraries it needs load meanwhile too.
                if (format == canvas::PictureFormat::Pdf)
                    canvas::PdfAvailable();
            });
        } catch (const std::system_error&) {
            // Without another thread both are done before drawing.
        }
    }
    struct Joiner {
        std::thread& thread;
        ~Joiner()
        {
            if (thread.joinable())
                thread.join();
        }
    } joiner{fontWarmer};

    auto store = std::make_unique<GraphStore>();
    int status = 0;
    TerminalProgress progress(errors, options);

    LoadInOrder(files, *store, progress,
                [&](const std::filesystem::path& file, const std::optional<res::MessageBoxText>& message) {
                    if (message) {
                        Report(errors, file, message->text);
                        status = 1;
                    }
                });
    const std::span<const GraphRecord> graphs = store->Shown();
    if (graphs.empty()) {
        std::fputs("lumvex-plot: no graph loaded, nothing written\n", errors);
        return 3;
    }

    if (options.summary.wanted) {
        const std::string summary = FormatSummary(graphs, options.summary);
        std::fputs(summary.c_str(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fputs("lumvex-plot: cannot write the summary to standard output\n", errors);
            return 3;
        }
    }

    if (csvToStdout) {
        if (!WriteCsv(graphs, stdout)) {
            std::fputs("lumvex-plot: cannot write the points to standard output\n", errors);
            return 3;
        }
    } else if (!csvTarget.empty()) {
        FileBeside out(csvTarget);
        if (!out.File() || !WriteCsv(graphs, out.File()) || !out.Commit()) {
            std::fprintf(errors, "lumvex-plot: cannot write %s\n",
                         TerminalName(std::filesystem::path(options.csvPath)).c_str());
            return 3;
        }
    }

    if (!options.picturePath.empty()) {
        if (fontWarmer.joinable())
            fontWarmer.join();
        if (!canvas)
            makeCanvas();
        const PlotView view = ViewOf(graphs, store->Unit(), geometry, options, errors);
        if (raster)
            view.Render(*canvas);
        // A vector picture is the same pass onto a page of the canvas's shown size.
        std::string why;
        const bool written =
            canvas::WritePicture(format, pictureTarget, canvas.get(), geometry.canvasWidth, view.CanvasHeight(),
                                 [&view](canvas::Surface& dc) { view.Render(dc); }, why);
        if (!written) {
            std::fprintf(errors, "lumvex-plot: cannot write %s%s%s\n",
                         TerminalName(std::filesystem::path(options.picturePath)).c_str(), why.empty() ? "" : ": ",
                         why.c_str());
            return 3;
        }
    }
    return status;
}

}  // namespace lumvex
