// The drawing a full plot pass asks of the canvas, on a canvas the size of a
// 1920-pixel screen's plot: five curves of 30000 points, labels, PNG output.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "canvas/painter.h"
#include "plot/style.h"

namespace {

using namespace lumvex::canvas;

constexpr int kCanvasWidth = 1914, kCanvasHeight = 1000;
constexpr int kPlotWidth = 1800, kPlotHeight = 960;
constexpr int kPoints = 30000;

// Five discharge-like curves in plot coordinates: a steep start, a long slow
// slope, a knee at the end, with a little noise, 30000 points each.
std::vector<std::vector<Point>> Curves()
{
    // Each call reseeds with 42, so both benchmarks that use these curves get the same points.
    std::vector<std::vector<Point>> curves;
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0.0, 0.7);
    for (int g = 0; g < 5; ++g) {
        std::vector<Point> pts;
        // From 1080 pixels for the first curve to 1656 for the fifth, so roughly 28 to 18
        // successive points share each pixel column and most segments are vertical or have no
        // length.
        double span = kPlotWidth * (0.6 + 0.08 * g);
        for (int j = 0; j < kPoints; ++j) {
            double f = double(j) / (kPoints - 1);
            // For the first curve v falls from 0.8 at f = 0 to 0.25 at f = 1, which is y = -768
            // down to -240 before the noise; each later curve lies 0.03 lower, about 29 pixels.
            double v = 0.9 - 0.15 * f - 0.1 * std::exp(-f * 30) - 0.5 * std::pow(f, 12) - 0.03 * g;
            int x = int(f * span);
            // Negative because device y grows downward while the callers put the origin near the
            // bottom of the canvas.
            int y = -int(v * kPlotHeight + noise(rng));
            pts.push_back({x, y});
        }
        curves.push_back(std::move(pts));
    }
    return curves;
}

void DrawCurves(benchmark::State& state)
{
    const int width = int(state.range(0));
    auto curves = Curves();
    Bitmap b(kCanvasWidth, kCanvasHeight);
    Painter s(b);
    // The origin sits at (50, 970), so the 1800 by 960 plot area stays inside the 1914 by 1000
    // canvas.
    s.SetViewportOrg(50, kPlotHeight + 10);
    for (auto _ : state) {
        for (size_t g = 0; g < curves.size(); ++g) {
            s.SelectPen({width, Rgb(0, 0, uint8_t(223 - g))});
            // The first point has x = 0 too, so the first LineTo has no length and no line runs in
            // from the previous curve's end.
            s.MoveTo(0, curves[g][0].y);
            for (const Point& p : curves[g]) s.LineTo(p.x, p.y);
        }
        benchmark::DoNotOptimize(b.Bits());
    }
    state.SetItemsProcessed(state.iterations() * 5 * kPoints);
}
BENCHMARK(DrawCurves)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The hard case: every segment a fresh direction and up to 24 pixels long.
void DrawJaggedSegments(benchmark::State& state)
{
    const int width = int(state.range(0));
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> step(-12, 12);
    std::vector<Point> pts;
    Point p{900, 500};
    for (int i = 0; i < 5 * kPoints; ++i) {
        // The walk may stray 20 pixels past each edge, so the painter also gets segments partly or
        // wholly outside the bitmap.
        p.x = std::clamp(p.x + step(rng), -20, kCanvasWidth + 20);
        p.y = std::clamp(p.y + step(rng), -20, kCanvasHeight + 20);
        pts.push_back(p);
    }
    Bitmap b(kCanvasWidth, kCanvasHeight);
    Painter s(b);
    s.SelectPen({width, Rgb(223, 0, 0)});
    for (auto _ : state) {
        s.MoveTo(pts[0].x, pts[0].y);
        for (const Point& q : pts) s.LineTo(q.x, q.y);
        benchmark::DoNotOptimize(b.Bits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(pts.size()));
}
BENCHMARK(DrawJaggedSegments)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// A pass's text: the font asked for again, then about 60 measured opaque labels.
void DrawLabels(benchmark::State& state)
{
    Bitmap b(kCanvasWidth, kCanvasHeight);
    Painter s(b);
    std::vector<std::u16string> labels;
    for (int i = 0; i < 48; ++i) {
        std::string a = std::to_string(3 + i / 20) + "." + std::to_string(10 + i % 90) + "V";
        labels.emplace_back(a.begin(), a.end());
    }
    for (int i = 0; i < 12; ++i) labels.push_back(u"Минуты " + std::u16string(1, char16_t(u'0' + i % 10)));
    for (auto _ : state) {
        s.SelectFont(lumvex::LabelFont());
        int y = 0;
        for (const auto& label : labels) {
            Size e = s.GetTextExtent(label);
            // Subtracting the measured width makes each label end at x = 45, which is why the
            // extent is taken first.
            s.TextOut(45 - e.cx, y, label);
            y += 16;
            if (y > kCanvasHeight) y = 0;
        }
        benchmark::DoNotOptimize(b.Bits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(labels.size()));
}
BENCHMARK(DrawLabels)->Unit(benchmark::kMicrosecond);

// Times only the encoding: the grid and curves are drawn once before the loop, and the size of the
// last PNG becomes the bytes counter.
void EncodePlotPng(benchmark::State& state)
{
    auto curves = Curves();
    Bitmap b(kCanvasWidth, kCanvasHeight);
    Painter s(b);
    s.SetViewportOrg(50, kPlotHeight + 10);
    for (int i = 0; i <= 48; ++i) {
        s.MoveTo(0, -20 * i);
        s.LineTo(kPlotWidth, -20 * i);
    }
    for (size_t g = 0; g < curves.size(); ++g) {
        s.SelectPen({2, Rgb(0, 223, uint8_t(40 * g))});
        s.MoveTo(0, curves[g][0].y);
        for (const Point& p : curves[g]) s.LineTo(p.x, p.y);
    }
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        EncodePng(b, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(EncodePlotPng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
