#include "plot/view.h"

#include <algorithm>
#include <cmath>

#include "base/verify.h"
#include "plot/format.h"
#include "plot/render.h"
#include "plot/style.h"

namespace lumvex {
namespace {

// The cursor's box sits this far beside the pointer: right of it and above
// it where it fits, else on the other side.
constexpr int kBoxOffset = 8;
// A zoom rectangle narrower than this either way is a slip, not a rectangle.
constexpr int kMinZoomBox = 3;

canvas::Rect Union(canvas::Rect a, canvas::Rect b)
{
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.cx, b.x + b.cx), bottom = std::max(a.y + a.cy, b.y + b.cy);
    return {left, top, right - left, bottom - top};
}

// Keeps a span's [lo, lo + span) inside [extentLo, extentHi].
int64_t ShiftInside(int64_t lo, int64_t span, int64_t extentLo, int64_t extentHi)
{
    return std::clamp(lo, extentLo, extentHi - span);
}

}  // namespace

PlotView::PlotView(const PlotTexts& texts) : texts_(texts), font_(WindowFont())
{
    Remap(MapFullView(graphs_, unit_, geometry_));
}

void PlotView::SetGeometry(const PlotGeometry& geometry)
{
    geometry_ = geometry;
    Remap(MapFullView(graphs_, unit_, geometry_));
}

void PlotView::SetGraphs(std::span<const GraphRecord> graphs, int32_t unit)
{
    graphs_ = graphs;
    unit_ = unit;
    index_.clear();
    index_.reserve(graphs.size());
    dataEnd_ = 0;
    for (const GraphRecord& graph : graphs) {
        index_.emplace_back(graph);
        if (graph.HasPoints())
            dataEnd_ = std::max<int64_t>(
                dataEnd_, *std::max_element(graph.times.begin(), graph.times.begin() + graph.PointCount()));
    }
    if (graphs.empty()) {
        // Nothing left to look at: the next graph opens in the full view.
        markerA_.reset();
        markerB_.reset();
        cursor_ = {};
        pan_.reset();
        zoomBox_.reset();
    }
    Remap(MapFullView(graphs_, unit_, geometry_));
}

void PlotView::GraphsGrew(std::span<const GraphRecord> graphs, int32_t unit)
{
    const PlotWindow before = map_.window, fullBefore = map_.Full();
    const bool timeZoomed = before.t0 != fullBefore.t0 || before.t1 != fullBefore.t1;
    const int64_t endBefore = dataEnd_;
    SetGraphs(graphs, unit);
    // A time window that stayed (see Remap) and showed the end moves on by
    // as much as the end did, within the recordings' extent.
    const PlotWindow& now = map_.window;
    if (timeZoomed && now.t0 == before.t0 && now.t1 == before.t1 && before.t1 >= endBefore && dataEnd_ > endBefore) {
        const int64_t dt = dataEnd_ - endBefore;
        SetWindow({before.t0 + dt, before.t1 + dt, now.v0, now.v1});
    }
}

void PlotView::Remap(const PlotMapping& full)
{
    // Each axis zoomed in keeps its window while that still lies inside the
    // recordings; an axis showing all of them shows all of the new ones.
    const PlotWindow kept = map_.window, before = map_.Full();
    map_ = full;
    const PlotWindow now = map_.Full();
    if (kept.t0 != before.t0 || kept.t1 != before.t1) {
        if (kept.t0 >= now.t0 && kept.t1 <= now.t1) {
            map_.window.t0 = kept.t0;
            map_.window.t1 = kept.t1;
        }
    }
    if (kept.v0 != before.v0 || kept.v1 != before.v1) {
        if (kept.v0 >= now.v0 && kept.v1 <= now.v1) {
            map_.window.v0 = kept.v0;
            map_.window.v1 = kept.v1;
        }
    }
    if (cursor_.shown)
        LayOutCursor(cursor_.pointer);
    Verify();
}

void PlotView::Render(canvas::Bitmap& canvas) const
{
    canvas::Painter dc(canvas);
    Render(dc);
}

void PlotView::Render(canvas::Surface& dc) const
{
    PlotExtras extras;
    extras.texts = &texts_;
    extras.index = index_;
    extras.markerA = markerA_;
    extras.markerB = markerB_;
    DrawPlot(dc, map_, graphs_, lineWidth_, extras);
}

// ---------------------------------------------------------------------------
// The window

bool PlotView::SetWindow(const PlotWindow& asked)
{
    const PlotWindow full = map_.Full();
    auto fit = [](int64_t lo, int64_t hi, int64_t floor, int64_t extentLo, int64_t extentHi, int64_t& outLo,
                  int64_t& outHi) {
        const int64_t whole = extentHi - extentLo;
        int64_t span = std::clamp(hi - lo, std::min(floor, whole), whole);
        // Widened to the floor about its own middle.
        if (hi - lo < span)
            lo -= (span - (hi - lo)) / 2;
        outLo = ShiftInside(lo, span, extentLo, extentHi);
        outHi = outLo + span;
    };
    PlotWindow w;
    fit(asked.t0, asked.t1, kMinSeconds, full.t0, full.t1, w.t0, w.t1);
    fit(asked.v0, asked.v1, kMinValues, full.v0, full.v1, w.v0, w.v1);
    if (w == map_.window)
        return false;
    map_.window = w;
    if (cursor_.shown)
        LayOutCursor(cursor_.pointer);
    Verify();
    return true;
}

// Windows hold whole seconds and values, so the time under the pointer moves
// by up to half a second each notch; a run of notches at one place would add
// that up. While the pointer stays and nothing else moved the window, the
// exact time (value) it stood on at the first notch is kept instead.
double PlotView::AnchorAt(std::optional<Anchor>& anchor, int at, double exact) const
{
    if (anchor && anchor->at == at && anchor->window == map_.window)
        return anchor->value;
    anchor = Anchor{at, exact, {}};
    return exact;
}

bool PlotView::ZoomTime(canvas::Point about, double notches)
{
    const canvas::Rect plot = map_.Plot();
    const PlotWindow& w = map_.window;
    const int64_t x = std::clamp(about.x, plot.x, plot.x + plot.cx) - plot.x;
    const double span = static_cast<double>(w.Seconds());
    const double at = AnchorAt(timeAnchor_, static_cast<int>(x),
                               static_cast<double>(w.t0) + static_cast<double>(x) * span / plot.cx);
    // At the floor the time under the pointer stays too, not the middle.
    const double whole = static_cast<double>(map_.Full().Seconds());
    const double floor = std::min(static_cast<double>(kMinSeconds), whole);
    const int64_t next = std::llround(std::clamp(span / std::pow(kNotchFactor, notches), floor, whole));
    const int64_t t0 = std::llround(at - static_cast<double>(x) * static_cast<double>(next) / plot.cx);
    const bool changed = SetWindow({t0, t0 + next, w.v0, w.v1});
    timeAnchor_->window = map_.window;
    return changed;
}

bool PlotView::ZoomValue(canvas::Point about, double notches)
{
    const canvas::Rect plot = map_.Plot();
    const PlotWindow& w = map_.window;
    const int64_t y = std::clamp(about.y, plot.y, plot.y + plot.cy) - plot.y;
    const double span = static_cast<double>(w.Values());
    const double at = AnchorAt(valueAnchor_, static_cast<int>(y),
                               static_cast<double>(w.v1) - static_cast<double>(y) * span / plot.cy);
    const double whole = static_cast<double>(map_.Full().Values());
    const double floor = std::min(static_cast<double>(kMinValues), whole);
    const int64_t next = std::llround(std::clamp(span / std::pow(kNotchFactor, notches), floor, whole));
    const int64_t v1 = std::llround(at + static_cast<double>(y) * static_cast<double>(next) / plot.cy);
    const bool changed = SetWindow({w.t0, w.t1, v1 - next, v1});
    valueAnchor_->window = map_.window;
    return changed;
}

bool PlotView::ZoomTimeAboutCentre(double notches)
{
    const canvas::Rect plot = map_.Plot();
    return ZoomTime({plot.x + plot.cx / 2, plot.y + plot.cy / 2}, notches);
}

bool PlotView::PanByTenths(int x, int y)
{
    const PlotWindow& w = map_.window;
    const int64_t dt = x * std::max<int64_t>(w.Seconds() / 10, 1);
    const int64_t dv = y * std::max<int64_t>(w.Values() / 10, 1);
    return SetWindow({w.t0 + dt, w.t1 + dt, w.v0 + dv, w.v1 + dv});
}

void PlotView::BeginPan(canvas::Point pointer) { pan_ = Pan{pointer, map_.window}; }

bool PlotView::PanTo(canvas::Point pointer)
{
    if (!pan_)
        return false;
    // From where the drag began, so rounding never adds up along it.
    const PlotWindow& from = pan_->window;
    const canvas::Rect plot = map_.Plot();
    const int64_t dt = -static_cast<int64_t>(
        std::llround(static_cast<double>(pointer.x - pan_->from.x) * static_cast<double>(from.Seconds()) / plot.cx));
    const int64_t dv = static_cast<int64_t>(
        std::llround(static_cast<double>(pointer.y - pan_->from.y) * static_cast<double>(from.Values()) / plot.cy));
    return SetWindow({from.t0 + dt, from.t1 + dt, from.v0 + dv, from.v1 + dv});
}

canvas::Rect PlotView::ZoomBoxRect() const
{
    if (!zoomBox_)
        return {};
    const canvas::Rect plot = map_.Plot();
    auto inside = [&plot](canvas::Point p) {
        return canvas::Point{std::clamp(p.x, plot.x, plot.x + plot.cx), std::clamp(p.y, plot.y, plot.y + plot.cy)};
    };
    const canvas::Point a = inside(zoomBox_->from), b = inside(zoomBox_->to);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

// The rectangle's outline takes its last row and column too.
static canvas::Rect Outline(canvas::Rect r) { return {r.x, r.y, r.cx + 1, r.cy + 1}; }

canvas::Rect PlotView::BeginZoomBox(canvas::Point pointer)
{
    zoomBox_ = ZoomBox{pointer, pointer};
    return Outline(ZoomBoxRect());
}

canvas::Rect PlotView::ZoomBoxTo(canvas::Point pointer)
{
    if (!zoomBox_)
        return {};
    const canvas::Rect before = Outline(ZoomBoxRect());
    zoomBox_->to = pointer;
    return Union(before, Outline(ZoomBoxRect()));
}

bool PlotView::EndZoomBox(canvas::Point pointer)
{
    if (!zoomBox_)
        return false;
    zoomBox_->to = pointer;
    const canvas::Rect r = ZoomBoxRect();
    zoomBox_.reset();
    if (r.cx < kMinZoomBox || r.cy < kMinZoomBox)
        return false;
    const PlotWindow w{map_.SecondsAt(r.x), map_.SecondsAt(r.x + r.cx), map_.ValueAt(r.y + r.cy), map_.ValueAt(r.y)};
    return SetWindow(w);
}

// ---------------------------------------------------------------------------
// Markers

bool PlotView::PlaceMarker(Marker marker, canvas::Point pointer)
{
    const canvas::Rect plot = map_.Plot();
    if (graphs_.empty() || !canvas::Rect{plot.x, plot.y, plot.cx + 1, plot.cy + 1}.Contains(pointer))
        return false;
    return SetMarker(marker, map_.SecondsAt(pointer.x));
}

bool PlotView::SetMarker(Marker marker, std::optional<int64_t> seconds)
{
    std::optional<int64_t>& at = marker == Marker::A ? markerA_ : markerB_;
    if (at == seconds)
        return false;
    at = seconds;
    return true;
}

bool PlotView::ClearMarkers()
{
    const bool any = markerA_ || markerB_;
    markerA_.reset();
    markerB_.reset();
    return any;
}

// ---------------------------------------------------------------------------
// The readout and the curve cursor

void PlotView::PressReadout(canvas::Point point)
{
    readoutPoint_ = point;
    readoutShown_ = true;
}

canvas::Rect PlotView::CursorRect() const { return cursor_.shown ? Union(cursor_.line, cursor_.box) : canvas::Rect{}; }

canvas::Rect PlotView::ShowCurveCursor(canvas::Point pointer)
{
    if (graphs_.empty())
        return {};
    const canvas::Rect before = CursorRect();
    cursor_.shown = true;
    LayOutCursor(pointer);
    return Union(before, CursorRect());
}

canvas::Rect PlotView::MoveCurveCursor(canvas::Point pointer)
{
    if (!cursor_.shown || pointer == cursor_.pointer)
        return {};
    return ShowCurveCursor(pointer);
}

canvas::Rect PlotView::HideCurveCursor()
{
    const canvas::Rect before = CursorRect();
    cursor_.shown = false;
    return before;
}

void PlotView::LayOutCursor(canvas::Point pointer)
{
    CurveCursor& c = cursor_;
    c.pointer = pointer;
    // The line stays on the plot: beside it, the time of its nearest edge.
    const canvas::Rect plot = map_.Plot();
    const int x = std::clamp(pointer.x, plot.x, plot.x + plot.cx);
    const int64_t seconds = map_.SecondsAt(x);
    c.line = {x, plot.y, 1, plot.cy + 1};

    c.reading = ReadGraphsAt(graphs_, index_, seconds, texts_);
    // Right of and above the pointer where that fits, else on the other
    // side; always inside the client area, as far as the box fits into it.
    const canvas::Size size = font_ ? c.reading.Measure(*font_) : canvas::Size{};
    const int w = size.cx, h = size.cy;
    const int canvasWidth = CanvasWidth(), canvasHeight = CanvasHeight();
    int left = pointer.x + kBoxOffset;
    if (left + w > canvasWidth)
        left = pointer.x - kBoxOffset - w;
    int top = pointer.y - kBoxOffset - h;
    if (top < 0)
        top = pointer.y + kBoxOffset;
    left = std::max(0, std::min(left, canvasWidth - w));
    top = std::max(0, std::min(top, canvasHeight - h));
    c.box = {left, top, w, h};
}

void PlotView::DrawOverlays(canvas::Painter& dc) const
{
    dc.SelectFont(font_);
    if (readoutShown_) {
        // Opaque white boxes 4 pixels right of the press point, their tops 23
        // and 10 pixels above it; the voltage line covers the time line's
        // lowest rows. Where the client area would cut them they go to the
        // other side of the point: left of it near the right edge, below it
        // near the top.
        const canvas::Point p = readoutPoint_;
        const Readout readout = ReadoutText();
        const int timeWidth = dc.GetTextExtent(readout.time).cx;
        const int voltsWidth = dc.GetTextExtent(readout.volts).cx;
        const bool toTheLeft = p.x + 4 + std::max(timeWidth, voltsWidth) > CanvasWidth();
        const int top = p.y - 23 < 0 ? p.y + 10 : p.y - 23;
        dc.SetBkMode(canvas::BkMode::Opaque);
        dc.TextOut(toTheLeft ? p.x - 4 - timeWidth : p.x + 4, top, readout.time);
        dc.TextOut(toTheLeft ? p.x - 4 - voltsWidth : p.x + 4, top + 13, readout.volts);
    }
    if (cursor_.shown) {
        const CurveCursor& c = cursor_;
        dc.FillRect(c.line.x, c.line.y, c.line.cx, c.line.cy, canvas::kBlack);
        c.reading.Draw(dc, font_, {c.box.x, c.box.y});
        dc.SetBkMode(canvas::BkMode::Opaque);
    }
    if (zoomBox_) {
        // A dotted outline, every other pixel black, over whatever is there.
        const canvas::Rect r = ZoomBoxRect();
        for (int x = r.x; x <= r.x + r.cx; x += 2) {
            dc.FillRect(x, r.y, 1, 1, canvas::kBlack);
            dc.FillRect(x, r.y + r.cy, 1, 1, canvas::kBlack);
        }
        for (int y = r.y; y <= r.y + r.cy; y += 2) {
            dc.FillRect(r.x, y, 1, 1, canvas::kBlack);
            dc.FillRect(r.x + r.cx, y, 1, 1, canvas::kBlack);
        }
    }
}

void PlotView::Verify() const
{
    map_.Verify();
    LUMVEX_VERIFY(index_.size() == graphs_.size() && "a time index for every graph on show");
    LUMVEX_VERIFY(map_.plotWidth == geometry_.plotWidth && "the mapping spans the plot's width");
}

}  // namespace lumvex
