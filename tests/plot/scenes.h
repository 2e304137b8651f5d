// The plot's scenes the tests draw: graphs built point by point (as no
// recording could hold some of them) and one table of whole pictures, full,
// zoomed and with markers. The golden test (render_test.cpp) pins each
// scene's pixels; the vector test (vector_test.cpp) draws each again as SVG
// and PDF and holds them against those pixels.
#pragma once

#include <cmath>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "graphs/graph_store.h"
#include "plot/view.h"

namespace lumvex {

// Graphs built point by point, as no recording could hold some of them.
struct Store {
    std::unique_ptr<GraphSlots> slots = std::make_unique<GraphSlots>();
    int32_t count = 0;

    std::span<const GraphRecord> Shown() const { return {slots->data(), static_cast<size_t>(count)}; }

    // A graph from (seconds, stored value) points.
    GraphRecord& Add(std::u16string name, std::initializer_list<std::pair<int32_t, uint16_t>> points,
                     int32_t resolution = kThousandths)
    {
        GraphRecord& g = (*slots)[count++];
        g.name = std::move(name);
        g.lastIndex = -1;
        for (const auto& [t, v] : points) {
            ++g.lastIndex;
            g.times[g.lastIndex] = t;
            g.values[g.lastIndex] = v;
        }
        g.valueResolution = resolution;
        return g;
    }

    // A smooth discharge curve of n points from `from` down to `to`, over `seconds`.
    GraphRecord& Curve(std::u16string name, int n, int32_t seconds, double from, double to,
                       int32_t resolution = kThousandths)
    {
        GraphRecord& g = (*slots)[count++];
        g.name = std::move(name);
        for (int i = 0; i < n; ++i) {
            const double f = double(i) / (n - 1);
            const double v = from + (to - from) * (0.6 * f + 0.4 * std::pow(f, 6));
            g.times[i] = static_cast<int32_t>(int64_t(seconds) * i / (n - 1));
            g.values[i] = static_cast<uint16_t>(v);
        }
        g.lastIndex = n - 1;
        g.valueResolution = resolution;
        return g;
    }
};

// The graph of the worked example: 3.000 .. 4.200 V over two hours.
inline void WorkedExample(Store& s)
{
    s.Add(u"run1.raz", {{0, 3000}, {3600, 3712}, {7200, 4200}});
}

// The knee of a ten-hour discharge (12.9 to 10.5 V over 36000 s).
inline void TenHours(Store& s) { s.Curve(u"lead-acid-10h.raz", 3000, 36000, 12900, 10500); }
inline void ThreeCells(Store& s)
{
    s.Curve(u"li-ion-discharge.raz", 3600, 3600, 4200, 3000);
    s.Curve(u"li-ion-2.raz", 2000, 3300, 4150, 3050);
    s.Curve(u"nimh-cell.raz", 500, 5000, 1400, 1000);
}

struct Scene {
    const char* name;
    int32_t plotWidth;
    int32_t maxPlotHeight;
    int32_t lineWidth;
    int32_t resolution;
    void (*fill)(Store&);
    // What the user did to the view: zoomed, panned, placed markers.
    void (*explore)(PlotView&) = nullptr;
};

inline const Scene kScenes[] = {
    {"worked_example", 600, 700, 2, kThousandths, WorkedExample},
    {"hundredths_pack", 600, 700, 2, kHundredths,
     [](Store& s) { s.Curve(u"pack-48v.zar", 400, 7000, 5400, 4400, kHundredths); }},
    {"three_graphs_width1", 1200, 900, 1, kThousandths,
     [](Store& s) {
         s.Curve(u"li-ion-discharge.raz", 3600, 3600, 4200, 3000);
         s.Curve(u"li-ion-2.raz", 2000, 3300, 4150, 3050);
         s.Curve(u"nimh-cell.raz", 500, 5000, 1400, 1000);
     }},
    {"five_graphs_width3_hours", 1800, 962, 3, kThousandths,
     [](Store& s) {
         s.Curve(u"a.raz", 30000, 36000, 12900, 10500);
         s.Curve(u"b.raz", 30000, 30000, 12800, 10600);
         s.Curve(u"c.raz", 30000, 25000, 12700, 10700);
         s.Curve(u"d.raz", 30000, 20000, 12600, 10800);
         s.Curve(u"e.raz", 30000, 15000, 12500, 10900);
     }},
    {"tens_of_hours", 600, 700, 2, kThousandths, [](Store& s) { s.Curve(u"long.raz", 1000, 1000000, 13000, 11000); }},
    {"fifty_hours_dense_labels", 1800, 962, 2, kThousandths,
     [](Store& s) { s.Curve(u"fifty-hours.raz", 6000, 180000, 12900, 10500); }},
    {"mixed_units", 600, 700, 2, kThousandths,
     [](Store& s) {
         s.Curve(u"cell.raz", 300, 3000, 4200, 3000);
         s.Curve(u"pack.zar", 300, 3000, 520, 400, kHundredths);
     }},
    {"one_division_legend_cut", 600, 700, 2, kThousandths,
     [](Store& s) {
         s.Add(u"one.raz", {{0, 3700}, {600, 3705}});
         s.Add(u"two.raz", {{0, 3702}, {600, 3701}});
         s.Add(u"three.raz", {{0, 3703}, {600, 3703}});
     }},
    {"graphs_at_time_zero", 600, 700, 2, kThousandths,
     [](Store& s) {
         s.Add(u"zero.raz", {{0, 3700}});
         s.Add(u"negative.raz", {{-50, 3800}, {-10, 3900}});
     }},
    {"empty_and_full", 600, 700, 2, kThousandths,
     [](Store& s) {
         s.Add(u"empty.raz", {});
         s.Curve(u"full.raz", 100, 1200, 4100, 3600);
     }},
    {"empty_store", 600, 700, 2, kThousandths, [](Store&) {}},
    {"long_name", 600, 700, 2, kThousandths,
     [](Store& s) { s.Curve(u"очень-длинное-имя-файла-записи-разряда-аккумулятора-№17.raz", 50, 600, 4000, 3500); }},
    // Zoomed: grids of the window's own, labels in the unit of its span,
    // curves cut at the plot's edges.
    {"zoomed_knee_minutes", 1200, 700, 2, kThousandths, TenHours,
     [](PlotView& v) { v.SetWindow({28800, 34800, 10500, 11300}); }},
    {"zoomed_to_seconds_and_millivolts", 1200, 700, 2, kThousandths, TenHours,
     [](PlotView& v) { v.SetWindow({30000, 30240, 11365, 11395}); }},
    {"zoomed_hours_of_fifty", 1800, 962, 3, kThousandths,
     [](Store& s) { s.Curve(u"fifty-hours.raz", 6000, 180000, 12900, 10500); },
     [](PlotView& v) { v.SetWindow({36000, 90000, 11000, 12600}); }},
    {"zoomed_hundredths", 600, 700, 2, kHundredths,
     [](Store& s) { s.Curve(u"pack-48v.zar", 400, 7000, 5400, 4400, kHundredths); },
     [](PlotView& v) { v.SetWindow({1000, 2200, 4800, 5300}); }},
    // Markers: both on show with the box comparing the graphs, one graph
    // ended at B; then zoomed so that B lies right of the window.
    {"markers_compare_three", 1200, 900, 2, kThousandths, ThreeCells,
     [](PlotView& v) {
         v.SetMarker(Marker::A, 600);
         v.SetMarker(Marker::B, 3450);
     }},
    {"markers_one_off_the_window", 1200, 900, 1, kThousandths, ThreeCells,
     [](PlotView& v) {
         v.SetWindow({300, 2100, 3000, 4250});
         v.SetMarker(Marker::A, 900);
         v.SetMarker(Marker::B, 3000);
     }},
    {"marker_a_alone", 600, 700, 2, kThousandths, WorkedExample, [](PlotView& v) { v.SetMarker(Marker::A, 5400); }},
    // A logger's last-digit jitter: the curve steps to and fro between two
    // rows, over and over, in a one-pixel pen.
    {"jitter_of_the_last_digit", 600, 700, 1, kThousandths,
     [](Store& s) {
         GraphRecord& g = s.Curve(u"jitter.raz", 3000, 3000, 4100, 3900);
         for (int i = 0; i < 3000; i += 2)
             g.values[i] += 3;
     }},
};

// The scene as the window and the export tool show it: its graphs in a view
// of its plot size and line width, then what the user did to the view.
inline void ShowScene(const Scene& scene, const Store& store, PlotView& view)
{
    view.SetGeometry({scene.plotWidth, scene.plotWidth + kCanvasMarginWidth, scene.maxPlotHeight});
    view.SetGraphs(store.Shown(), DisplayResolution(store.Shown(), scene.resolution));
    view.SetLineWidth(scene.lineWidth);
    if (scene.explore)
        scene.explore(view);
}

}  // namespace lumvex
