// The plot as a person explores it, without a window: which part of the
// recordings is on show (zoomed or the full view), what its pixels stand for
// both ways (plot/mapping.h), the readout of a press, the curve cursor, the
// A/B markers, and each graph's samples in time order. The window forwards
// its gestures here and shows what Render and DrawOverlays draw; the export
// tool sets the same view from its command line, so both draw one picture.
//
// USAGE
//   PlotView view(res::kPlotTexts);
//   view.SetGeometry(ComputeGeometry(metrics));
//   view.SetGraphs(store.Shown(), store.Unit());   // whenever the store changes
//   view.ZoomTime({pointerX, pointerY}, 1);         // a wheel notch
//   view.Render(canvas);                             // the picture on show
//   view.DrawOverlays(paintDC);                      // readout, cursor, zoom box
//
// Invariants (Verify): the window lies inside the full view's extent, both
// its spans are positive, and there is a time index for every graph.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "canvas/painter.h"
#include "graphs/graph_record.h"
#include "plot/curve_reading.h"
#include "plot/geometry.h"
#include "plot/mapping.h"
#include "plot/plot_texts.h"
#include "plot/reading_box.h"

namespace lumvex {

enum class Marker : uint8_t { A, B };

class PlotView {
public:
    // The narrowest window zooming goes to: a minute across the plot, five
    // value units (5 mV in thousandths) up it; a recording narrower than that
    // is never zoomed.
    static constexpr int64_t kMinSeconds = 60;
    static constexpr int64_t kMinValues = 5;
    // One wheel notch, or one + or - key, narrows the window by this factor.
    static constexpr double kNotchFactor = 1.25;

    explicit PlotView(const PlotTexts& texts);

    // --- what is on show. Each keeps the zoom of an axis while its window
    // still lies inside the new full view, else that axis shows all of it.
    // The plot's room, from the screen.
    void SetGeometry(const PlotGeometry& geometry);
    // The graphs on show (slot 1 first) and the unit they are shown in, each
    // time the store changes: their time order is made here, once.
    void SetGraphs(std::span<const GraphRecord> graphs, int32_t unit);
    // The same after graphs on show grew, or were read anew, in place (a
    // followed file): the scales fit them as after a load, and a zoomed time
    // window whose right edge was at or past the end of the data moves on
    // with the end, as a terminal follows its last line.
    void GraphsGrew(std::span<const GraphRecord> graphs, int32_t unit);
    void SetLineWidth(int32_t width) { lineWidth_ = width; }

    int32_t LineWidth() const { return lineWidth_; }
    std::span<const GraphRecord> Graphs() const { return graphs_; }
    const PlotGeometry& Geometry() const { return geometry_; }
    const PlotMapping& Mapping() const { return map_; }
    // The canvas's shown part: the plot and its margins; the empty window's
    // height while no graph is on show.
    int32_t CanvasHeight() const { return graphs_.empty() ? kEmptyCanvasHeight : map_.value.canvasHeight; }

    // Draws the picture on show (zoom and markers included) onto `canvas`,
    // which must be at least the geometry's canvas width and MaxCanvasHeight.
    void Render(canvas::Bitmap& canvas) const;
    // The same picture through any surface: a VectorPainter of the canvas's
    // shown size (geometry's canvas width by CanvasHeight) for SVG or PDF.
    void Render(canvas::Surface& dc) const;

    // --- the window. Each returns whether it changed, and so whether the
    // picture must be rendered again.
    const PlotWindow& Window() const { return map_.window; }
    bool Zoomed() const { return map_.Zoomed(); }
    // The window asked for, or the nearest one allowed: no narrower than the
    // floor, no wider than the full view, inside it.
    bool SetWindow(const PlotWindow& window);
    bool ShowAll() { return SetWindow(map_.Full()); }
    // Narrows (notches > 0) or widens the time span by kNotchFactor a notch,
    // the time under `about` staying where it is.
    bool ZoomTime(canvas::Point about, double notches);
    // The same for the value span, the value under `about` staying.
    bool ZoomValue(canvas::Point about, double notches);
    // The same about the plot's centre.
    bool ZoomTimeAboutCentre(double notches);
    // Moves the window by tenths of its spans: x later times, y higher values.
    bool PanByTenths(int x, int y);
    // A drag that pans: the recordings follow the pointer.
    void BeginPan(canvas::Point pointer);
    bool PanTo(canvas::Point pointer);
    void EndPan() { pan_.reset(); }
    // A drag that draws a rectangle (DrawOverlays shows it) and zooms to it:
    // each returns the client pixels to paint again.
    canvas::Rect BeginZoomBox(canvas::Point pointer);
    canvas::Rect ZoomBoxTo(canvas::Point pointer);
    // Ends the rectangle; whether the window changed. One under three pixels
    // either way zooms nowhere.
    bool EndZoomBox(canvas::Point pointer);
    bool ZoomBoxShown() const { return zoomBox_.has_value(); }

    // --- the A/B markers, at times in seconds; rendered with the picture.
    std::optional<int64_t> MarkerTime(Marker marker) const { return marker == Marker::A ? markerA_ : markerB_; }
    // At the time under `pointer`, when it is over the plot.
    bool PlaceMarker(Marker marker, canvas::Point pointer);
    bool SetMarker(Marker marker, std::optional<int64_t> seconds);
    bool ClearMarkers();

    // --- the readout of a held left button: drawn beside the press point,
    // reading the window on show.
    void PressReadout(canvas::Point point);
    void ReleaseReadout() { readoutShown_ = false; }
    bool ReadoutShown() const { return readoutShown_; }
    canvas::Point ReadoutPoint() const { return readoutPoint_; }
    Readout ReadoutText() const { return map_.ReadoutAt(readoutPoint_); }

    // --- the curve cursor of a held right button: a line at the pointer's
    // time across the plot and a box with that time and each graph's recorded
    // voltage then. `line` and `box` are where it is drawn, in client pixels.
    struct CurveCursor {
        bool shown = false;
        canvas::Point pointer;
        canvas::Rect line{}, box{};
        // The time, then each graph's voltage then, slot 1 first.
        ReadingBox reading;
    };
    const CurveCursor& Cursor() const { return cursor_; }
    // Each returns the client pixels to paint again: where the cursor was and is.
    canvas::Rect ShowCurveCursor(canvas::Point pointer);
    canvas::Rect MoveCurveCursor(canvas::Point pointer);
    canvas::Rect HideCurveCursor();

    // Draws what the window shows over the copied canvas: the readout, the
    // curve cursor and the zoom rectangle.
    void DrawOverlays(canvas::Painter& dc) const;

    void Verify() const;

private:
    void Remap(const PlotMapping& full);
    void LayOutCursor(canvas::Point pointer);
    canvas::Rect CursorRect() const;
    canvas::Rect ZoomBoxRect() const;
    int32_t CanvasWidth() const { return geometry_.canvasWidth; }

    PlotTexts texts_;
    std::shared_ptr<const canvas::Font> font_;  // the window's font, for the readout and the cursor's box
    PlotGeometry geometry_{600, 600 + kCanvasMarginWidth, 20};
    std::span<const GraphRecord> graphs_;
    int32_t unit_ = kThousandths;
    std::vector<CurveTimeIndex> index_;
    int64_t dataEnd_ = 0;  // the latest time recorded in any graph on show
    int32_t lineWidth_ = 2;
    PlotMapping map_;

    std::optional<int64_t> markerA_, markerB_;
    bool readoutShown_ = false;
    canvas::Point readoutPoint_;
    CurveCursor cursor_;
    struct Pan {
        canvas::Point from;
        PlotWindow window;
    };
    std::optional<Pan> pan_;
    // Where a run of wheel notches zooms about: the pointer's place (x or y
    // from the plot's edge), the exact time or value there at the first one,
    // and the window the last one left.
    struct Anchor {
        int at;
        double value;
        PlotWindow window;
    };
    double AnchorAt(std::optional<Anchor>& anchor, int at, double exact) const;
    std::optional<Anchor> timeAnchor_, valueAnchor_;
    struct ZoomBox {
        canvas::Point from, to;
    };
    std::optional<ZoomBox> zoomBox_;
};

}  // namespace lumvex
