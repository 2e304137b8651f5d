#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "canvas/vector.h"
#include "plot/render.h"

namespace {

using namespace lumvex;

// Five full slots of realistic discharge curves over ten hours.
std::unique_ptr<GraphSlots> FullStore()
{
    auto slots = std::make_unique<GraphSlots>();
    for (int g = 0; g < kSlotCount; ++g) {
        GraphRecord& r = (*slots)[g];
        r.name = u"recording-" + std::u16string(1, char16_t(u'1' + g)) + u".raz";
        for (int i = 0; i < kMaxPoints; ++i) {
            const double f = double(i) / (kMaxPoints - 1);
            // The first curve runs from 12.9 V down to 10.8 V with a 4 mV ripple, so times 1000 it
            // stays well inside uint16_t.
            const double volts = 12.9 - 1.2 * f - 0.9 * std::pow(f, 8) - 0.05 * g + 0.004 * std::sin(i * 0.37);
            r.values[i] = static_cast<uint16_t>(volts * 1000);
            // Multiplying before dividing keeps the fractional step; with 30000 points the largest
            // product, 29999 * 36000, is about 1.08e9 and fits an int.
            r.times[i] = i * (36000 - 2000 * g) / kMaxPoints;
        }
        r.lastIndex = kMaxPoints - 1;
    }
    return slots;
}

void BM_RenderPlot_FiveFullSlots(benchmark::State& state)
{
    const auto slots = FullStore();
    const ScreenMetrics screen{};  // 1920 x 1080
    const PlotGeometry geometry = ComputeGeometry(screen);
    canvas::Bitmap canvas(geometry.canvasWidth, geometry.MaxCanvasHeight());
    const int lineWidth = static_cast<int>(state.range(0));
    for (auto _ : state) {
        PlotMapping out = RenderPlot(canvas, *slots, kThousandths, geometry, lineWidth);
        benchmark::DoNotOptimize(out);
    }
    state.counters["segments"] = kSlotCount * kMaxPoints;
}
BENCHMARK(BM_RenderPlot_FiveFullSlots)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);

// The export's PNG step on what it really gets: five dense curves over the
// full grid, line width 2 (about 230 colours, so a palette image).
void BM_EncodePng_FiveFullSlots(benchmark::State& state)
{
    const auto slots = FullStore();
    const PlotGeometry geometry = ComputeGeometry(ScreenMetrics{});
    canvas::Bitmap canvas(geometry.canvasWidth, geometry.MaxCanvasHeight());
    const PlotMapping plot = RenderPlot(canvas, *slots, kThousandths, geometry, 2);
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        // The canvas was made for the greatest height, so only the rows the plot used are encoded.
        canvas::EncodePng(canvas, bytes, geometry.canvasWidth, plot.value.canvasHeight);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_EncodePng_FiveFullSlots)->Unit(benchmark::kMillisecond);

}  // namespace

// The vector pictures' steps on the same five curves: the pass onto a
// VectorPainter, then each writer.
void BM_DrawVector_FiveFullSlots(benchmark::State& state)
{
    const auto slots = FullStore();
    const PlotGeometry geometry = ComputeGeometry(ScreenMetrics{});
    const PlotMapping map = MapFullView(*slots, kThousandths, geometry);
    for (auto _ : state) {
        canvas::VectorPainter dc(geometry.canvasWidth, map.value.canvasHeight);
        DrawPlot(dc, map, *slots, 2);
        benchmark::DoNotOptimize(dc.Picture().items.data());
    }
}
BENCHMARK(BM_DrawVector_FiveFullSlots)->Unit(benchmark::kMillisecond);

void BM_EncodeVector_FiveFullSlots(benchmark::State& state)
{
    const auto slots = FullStore();
    const PlotGeometry geometry = ComputeGeometry(ScreenMetrics{});
    const PlotMapping map = MapFullView(*slots, kThousandths, geometry);
    canvas::VectorPainter dc(geometry.canvasWidth, map.value.canvasHeight);
    DrawPlot(dc, map, *slots, 2);
    const bool pdf = state.range(0) == 1;
    std::vector<uint8_t> bytes;
    std::string why;
    if (pdf && !canvas::PdfAvailable(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        if (pdf) {
            canvas::EncodePdf(dc.Picture(), bytes, why);
            benchmark::DoNotOptimize(bytes.data());
        } else {
            std::string svg = canvas::EncodeSvg(dc.Picture());
            benchmark::DoNotOptimize(svg.data());
            bytes.resize(svg.size());
        }
    }
    state.SetLabel(pdf ? "PDF" : "SVG");
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_EncodeVector_FiveFullSlots)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
