// The drawing rules of a pass over a bitmap. Platform-free on purpose: the
// text and PNG parts live in their own files so this one builds anywhere.
#include "canvas/painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace lumvex::canvas {

namespace {

// Floor and ceiling of a / b for any signs, b != 0.
constexpr int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
constexpr int64_t CeilDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) == (b < 0))) ++q;
    return q;
}

int64_t ISqrt(int64_t v)
{
    if (v <= 0) return 0;
    auto r = int64_t(std::sqrt(double(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// Endpoints farther out than this are pulled in before rasterising, so the
// 64-bit products below cannot overflow. Within it, pixels are exact.
constexpr int64_t kExactRange = int64_t(1) << 20;

bool InExactRange(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    return std::llabs(x0) <= kExactRange && std::llabs(y0) <= kExactRange &&
           std::llabs(x1) <= kExactRange && std::llabs(y1) <= kExactRange;
}

// Cuts a far-reaching segment to the rectangle [lo, hi] x [lo, hiY] (Liang-Barsky)
// and rounds the new ends to whole pixels. Returns false when nothing is left.
bool PullIn(int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1, double lo, double hiX, double hiY)
{
    double ax = double(x0), ay = double(y0);
    double dx = double(x1) - ax, dy = double(y1) - ay;
    double t0 = 0.0, t1 = 1.0;
    auto edge = [&](double p, double q) {
        if (p == 0.0) return q >= 0.0;
        double r = q / p;
        if (p < 0.0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!edge(-dx, ax - lo) || !edge(dx, hiX - ax) || !edge(-dy, ay - lo) || !edge(dy, hiY - ay))
        return false;
    x1 = std::llround(ax + t1 * dx);
    y1 = std::llround(ay + t1 * dy);
    x0 = std::llround(ax + t0 * dx);
    y0 = std::llround(ay + t0 * dy);
    return true;
}

void FillDevice(Bitmap& b, int64_t x, int64_t y, int64_t w, int64_t h, Color color)
{
    const int64_t width = b.Width(), height = b.Height();
    // A negative extent reaches back from the corner, as GDI's rectangles do.
    if (w < 0) { x += w; w = -w; }
    if (h < 0) { y += h; h = -h; }
    int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + w, width);
    int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + h, height);
    if (x0 >= x1 || y0 >= y1) return;
    for (int64_t row = y0; row < y1; ++row) {
        Color* p = b.Bits() + row * width;
        std::fill(p + x0, p + x1, color);
    }
}

// The pixels lines may light: the bitmap, or the part of it a clip rectangle
// leaves. Half-open: [left, right) x [top, bottom).
struct Box {
    int64_t left, top, right, bottom;
};

Box LineBox(const Bitmap& b, const std::optional<Rect>& clip)
{
    Box box{0, 0, b.Width(), b.Height()};
    if (clip) {
        box.left = std::max<int64_t>(box.left, clip->x);
        box.top = std::max<int64_t>(box.top, clip->y);
        box.right = std::min<int64_t>(box.right, int64_t(clip->x) + clip->cx);
        box.bottom = std::min<int64_t>(box.bottom, int64_t(clip->y) + clip->cy);
    }
    return box;
}

// One-pixel lines follow GDI's cosmetic-line (grid intersection quantisation)
// rule: in an x-major line each column gets the pixel nearest to the ideal
// line, a tie between two pixels going to the upper one; in a y-major line each
// row gets the nearest pixel, a tie going to the left one. The first pixel is
// drawn, the last is not. Clipping only narrows the steps walked, so a clipped
// line lights exactly the pixels of the unclipped one that are on the bitmap.
void ThinLine(Bitmap& b, int64_t x0, int64_t y0, int64_t x1, int64_t y1, Color color, const Box& clip)
{
    const int64_t width = b.Width(), height = b.Height();
    if (x0 == x1 && y0 == y1) return;
    if (!InExactRange(x0, y0, x1, y1)) {
        // Only far-off endpoints get here; keep the end pixel excluded by
        // leaving the end well outside the bitmap.
        double margin = 4.0;
        if (!PullIn(x0, y0, x1, y1, -margin, width + margin, height + margin)) return;
        if (x0 == x1 && y0 == y1) return;
    }
    // Trivially off the clip box: the bounding box misses it.
    if (std::max(x0, x1) < clip.left || std::min(x0, x1) >= clip.right || std::max(y0, y1) < clip.top ||
        std::min(y0, y1) >= clip.bottom)
        return;

    int64_t dx = x1 - x0, dy = y1 - y0;
    bool xMajor = std::llabs(dx) >= std::llabs(dy);
    // Walk along the major axis: step k in [0, n) puts the major coordinate at
    // m0 + s * k and the minor one at n0 + ceil((2k * dMinor - n) / 2n).
    int64_t m0 = xMajor ? x0 : y0, n0 = xMajor ? y0 : x0;
    int64_t dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
    int64_t s = dMajor > 0 ? 1 : -1;
    int64_t n = std::llabs(dMajor);
    // The clip box along each axis: [first, limit).
    int64_t majorFirst = xMajor ? clip.left : clip.top, majorLimit = xMajor ? clip.right : clip.bottom;
    int64_t minorFirst = xMajor ? clip.top : clip.left, minorLimit = xMajor ? clip.bottom : clip.right;

    // Steps whose major coordinate lies in the box.
    int64_t kLo = 0, kHi = n - 1;
    if (s > 0) {
        kLo = std::max(kLo, majorFirst - m0);
        kHi = std::min(kHi, majorLimit - 1 - m0);
    } else {
        kLo = std::max(kLo, m0 - (majorLimit - 1));
        kHi = std::min(kHi, m0 - majorFirst);
    }
    // Steps whose minor coordinate lies in the box (the minor coordinate is
    // monotonic in k, so the bounds come from solving the rounding for k).
    if (dMinor != 0) {
        // minor(k) >= v  <=>  2k*dMinor - n > (v - n0 - 1) * 2n  (ceil rule)
        auto firstAtLeast = [&](int64_t v) {  // for dMinor > 0
            return FloorDiv((v - n0 - 1) * 2 * n + n, 2 * dMinor) + 1;
        };
        auto firstAtMost = [&](int64_t v) {  // for dMinor < 0: minor(k) <= v
            // 2k*dMinor - n <= (v - n0) * 2n
            return CeilDiv((v - n0) * 2 * n + n, 2 * dMinor);
        };
        if (dMinor > 0) {
            kLo = std::max(kLo, firstAtLeast(minorFirst));
            kHi = std::min(kHi, firstAtLeast(minorLimit) - 1);
        } else {
            kLo = std::max(kLo, firstAtMost(minorLimit - 1));
            kHi = std::min(kHi, firstAtMost(minorFirst - 1) - 1);
        }
    } else if (n0 < minorFirst || n0 >= minorLimit) {
        return;
    }
    if (kLo > kHi) return;

    Color* bits = b.Bits();
    int64_t stride = width;
    if (dMinor == 0) {
        if (xMajor) {
            int64_t a = m0 + s * kLo, b = m0 + s * kHi;
            Color* row = bits + n0 * stride;
            std::fill(row + std::min(a, b), row + std::max(a, b) + 1, color);
        } else {
            for (int64_t k = kLo; k <= kHi; ++k) bits[(m0 + s * k) * stride + n0] = color;
        }
        return;
    }

    // minor(k) = n0 + q with q = ceil(num / den), num = 2k*dMinor - n, den = 2n;
    // keep r = q*den - num in [0, den) while k advances.
    int64_t den = 2 * n;
    int64_t num = 2 * kLo * dMinor - n;
    int64_t q = CeilDiv(num, den);
    int64_t r = q * den - num;
    int64_t stepNum = 2 * dMinor;
    int64_t major = m0 + s * kLo;
    int64_t majorStep = xMajor ? s : s * stride;
    int64_t minorStep = xMajor ? stride : 1;
    Color* p = xMajor ? bits + (n0 + q) * stride + major : bits + major * stride + (n0 + q);
    for (int64_t k = kLo;;) {
        *p = color;
        if (++k > kHi) break;
        p += majorStep;
        r -= stepNum;
        while (r < 0) { r += den; p += minorStep; }
        while (r >= den) { r -= den; p -= minorStep; }
    }
}

// floor((n + k * step) / den) for k = 0, 1, 2, ... without dividing per step; den > 0.
struct FloorSteps {
    int64_t q, r, den, stepQ, stepR;
    FloorSteps(int64_t n, int64_t step, int64_t d) : den(d)
    {
        q = FloorDiv(n, den);
        r = n - q * den;
        stepQ = FloorDiv(step, den);
        stepR = step - stepQ * den;
    }
    void Next()
    {
        q += stepQ;
        r += stepR;
        if (r >= den) {
            r -= den;
            ++q;
        }
    }
};
// ceil((n + k * step) / den), as -floor(-(...)).
struct CeilSteps {
    FloorSteps f;
    CeilSteps(int64_t n, int64_t step, int64_t den) : f(-n, -step, den) {}
    int64_t Value() const { return -f.q; }
    void Next() { f.Next(); }
};

// Wide pens are drawn with round ends: a pixel is lit when its sample point
// lies within width / 2 of the segment, boundary included. Odd widths sample
// at the pixel's own coordinates (the line runs through pixel centres, so
// width 3 lights the row above and below); even widths sample half a pixel to
// the right and below, so the pen runs along pixel corners and width 2 lights
// the row above the line and the line's own row. The work is done in doubled
// coordinates to keep those half pixels integral.
//
// Calls emit(py, lo, hi) for each row py in [top, bottom] with its lit pixels
// lo..hi, cut to [left, right]; rows with none are skipped.
template <class Emit>
void CapsuleRows(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t w, int64_t left,
                 int64_t right, int64_t top, int64_t bottom, Emit&& emit)
{
    const int64_t e = (w % 2 == 0) ? 1 : 0;  // sample offset, doubled units
    const int64_t r2 = w * w;                // squared radius, doubled units
    const int64_t ax = 2 * x0, ay = 2 * y0, bx = 2 * x1, by = 2 * y1;
    const int64_t ddx = bx - ax, ddy = by - ay;
    const int64_t len2 = ddx * ddx + ddy * ddy;
    if (top > bottom) return;

    // Sample point S = (2px + e, sy); with u = S - A the pixel is in the strip
    // between the round ends when 0 <= u.D <= |D|^2 and |u x D| <= w |D|, where
    // u.D = 2*ddx*px + dotC and u x D = 2*ddy*px + crossC. From one row to the
    // next, dotC grows by 2*ddy and crossC shrinks by 2*ddx.
    const int64_t sy0 = 2 * top + e;
    int64_t dotC = (e - ax) * ddx + (sy0 - ay) * ddy;
    int64_t crossC = (e - ax) * ddy - (sy0 - ay) * ddx;
    // cross is an integer, so |cross| <= w |D| is |cross| <= floor(w |D|): the
    // strip's edges become exact integer divisions, stepped row by row. Only
    // when w^2 |D|^2 does not fit in 64 bits is the bound a rounded double.
    const bool exact = len2 < (int64_t(1) << 61) / r2;
    const int64_t kf = exact ? ISqrt(r2 * len2) : 0;
    const double reachK = double(w) * std::sqrt(double(len2));

    // Row edges of the dot condition (when ddx != 0) and of the cross condition
    // (when ddy != 0, in the exact case).
    const int64_t ddx2 = 2 * std::llabs(ddx), ddy2 = 2 * std::llabs(ddy);
    CeilSteps dotLo = ddx > 0 ? CeilSteps(-dotC, -2 * ddy, 2 * ddx) : CeilSteps(dotC - len2, 2 * ddy, ddx2 ? ddx2 : 1);
    FloorSteps dotHi = ddx > 0 ? FloorSteps(len2 - dotC, -2 * ddy, 2 * ddx) : FloorSteps(dotC, 2 * ddy, ddx2 ? ddx2 : 1);
    CeilSteps crossLo = ddy > 0 ? CeilSteps(-kf - crossC, 2 * ddx, 2 * ddy) : CeilSteps(crossC - kf, -2 * ddx, ddy2 ? ddy2 : 1);
    FloorSteps crossHi = ddy > 0 ? FloorSteps(kf - crossC, 2 * ddx, 2 * ddy) : FloorSteps(crossC + kf, -2 * ddx, ddy2 ? ddy2 : 1);

    // The inexact case settles a floating-point estimate against the test.
    const double invCross = ddy != 0 ? 1.0 / (2.0 * double(ddy)) : 0.0;
    auto settle = [&](double p, double q, auto&& in, int64_t& lo, int64_t& hi) {
        if (p > q) std::swap(p, q);
        const double estLo = double(left) - 2.0, estHi = double(right) + 2.0;
        lo = int64_t(std::ceil(std::clamp(p, estLo, estHi)));
        hi = int64_t(std::floor(std::clamp(q, estLo, estHi)));
        while (lo - 1 >= left - 2 && in(lo - 1)) --lo;
        while (lo <= hi && !in(lo)) ++lo;
        while (hi + 1 <= right + 2 && in(hi + 1)) ++hi;
        while (hi >= lo && !in(hi)) --hi;
        return lo <= hi;
    };
    auto withinStrip = [&](int64_t cross) {
        if (exact) return std::llabs(cross) <= kf;
        return std::fabs(double(cross)) <= reachK;
    };

    for (int64_t py = top; py <= bottom; ++py) {
        const int64_t sy = 2 * py + e;
        int64_t lo = INT64_MAX, hi = INT64_MIN;
        auto disc = [&](int64_t cx, int64_t cy) {
            int64_t d = sy - cy;
            int64_t rest = r2 - d * d;
            if (rest < 0) return;
            int64_t m = ISqrt(rest);
            lo = std::min(lo, CeilDiv(cx - m - e, 2));
            hi = std::max(hi, FloorDiv(cx + m - e, 2));
        };
        disc(ax, ay);
        disc(bx, by);
        if (len2 != 0) {
            int64_t sLo = left, sHi = right;
            if (ddx == 0) {
                if (dotC < 0 || dotC > len2) sLo = sHi + 1;
            } else {
                sLo = std::max(sLo, dotLo.Value());
                sHi = std::min(sHi, dotHi.q);
            }
            if (ddy == 0) {
                if (!withinStrip(crossC)) sLo = sHi + 1;
            } else if (exact) {
                sLo = std::max(sLo, crossLo.Value());
                sHi = std::min(sHi, crossHi.q);
            } else if (sLo <= sHi) {
                int64_t cLo, cHi;
                auto in = [&](int64_t px) { return withinStrip(2 * ddy * px + crossC); };
                if (settle((-reachK - double(crossC)) * invCross, (reachK - double(crossC)) * invCross,
                           in, cLo, cHi)) {
                    sLo = std::max(sLo, cLo);
                    sHi = std::min(sHi, cHi);
                } else {
                    sLo = sHi + 1;
                }
            }
            if (sLo <= sHi) {
                lo = std::min(lo, sLo);
                hi = std::max(hi, sHi);
            }
            dotC += 2 * ddy;
            crossC -= 2 * ddx;
            dotLo.Next();
            dotHi.Next();
            crossLo.Next();
            crossHi.Next();
        }
        lo = std::max(lo, left);
        hi = std::min(hi, right);
        if (lo <= hi) emit(py, lo, hi);
    }
}

// Curves are mostly steps of a few pixels, so the shapes of short segments are
// worked out once per width and then only stamped: each is a list of row spans
// relative to the start point.
constexpr int kMaxTableWidth = 8, kMaxTableStep = 7;
constexpr int kTableSide = 2 * kMaxTableStep + 1;

struct Span {
    int8_t dy, lo, hi;
};

struct ShapeTable {
    std::vector<Span> spans;
    // Shape of step (dx, dy): spans[first[i]] .. spans[first[i + 1] - 1].
    std::array<uint32_t, kTableSide * kTableSide + 1> first{};
    int reach = 0;  // no span goes farther than this beyond the step's box
};

const ShapeTable& ShapesForWidth(int w)
{
    static std::array<ShapeTable, kMaxTableWidth + 1> tables;
    static std::array<std::once_flag, kMaxTableWidth + 1> built;
    std::call_once(built[w], [w] {
        ShapeTable& t = tables[w];
        const int64_t reach = w / 2 + 1;
        t.reach = int(reach);
        for (int dy = -kMaxTableStep; dy <= kMaxTableStep; ++dy)
            for (int dx = -kMaxTableStep; dx <= kMaxTableStep; ++dx) {
                int i = (dy + kMaxTableStep) * kTableSide + (dx + kMaxTableStep);
                t.first[i] = uint32_t(t.spans.size());
                CapsuleRows(0, 0, dx, dy, w, std::min(0, dx) - reach, std::max(0, dx) + reach,
                            std::min(0, dy) - reach, std::max(0, dy) + reach,
                            [&](int64_t py, int64_t lo, int64_t hi) {
                                t.spans.push_back({int8_t(py), int8_t(lo), int8_t(hi)});
                            });
            }
        t.first[kTableSide * kTableSide] = uint32_t(t.spans.size());
    });
    return tables[w];
}

// Why a zero-length segment B -> B adds nothing after a segment A -> B drawn
// with the same pen (painter.h promises it; the plot relies on it):
//   - Width 0 or 1: ThinLine returns before drawing when both ends are one.
//   - Wider, B within the exact range: CapsuleRows lights in row py the span
//     of the disc about B, disc(bx, by), and nothing else (len2 is 0). A -> B
//     lights in the same row the span from the least to the greatest of its
//     discs about A and B and its strip, so a superset of that disc's span:
//     the disc is computed by the same expression from the same sy, r2 and
//     centre. Both are cut to the bitmap and to their boxes; A -> B's box
//     holds B's reach and its rows, so the cut takes nothing of the disc.
//     The tabled shapes are CapsuleRows' own spans about (0, 0): moving a
//     shape by whole pixels moves every doubled coordinate by an even amount,
//     which changes no floor or ceiling, so they light the same pixels.
//   - A far off, B within the exact range: PullIn keeps B exactly while B
//     lies in its margin box (t1 stays 1 and ax + dx is B's own integer);
//     outside that box, more than the pen's reach off the bitmap, B's disc
//     lights nothing.
//   - B far off: PullIn finds nothing of B -> B in the box, so nothing is lit.
// The test ZeroLengthSegment.AddsNothingAfterASegmentEndingThere checks each
// case for widths inside and beyond the table.
void WideLine(Bitmap& b, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int penWidth, Color color, const Box& clip)
{
    const int64_t width = b.Width(), height = b.Height();
    const int64_t w = penWidth;
    if (!InExactRange(x0, y0, x1, y1)) {
        double margin = double(w) + 4.0;
        if (!PullIn(x0, y0, x1, y1, -margin, width + margin, height + margin)) return;
    }
    // Pixels the pen can reach: within w/2 of the bounding box.
    const int64_t reach = w / 2 + 1;
    int64_t left = std::max<int64_t>(std::min(x0, x1) - reach, clip.left);
    int64_t right = std::min<int64_t>(std::max(x0, x1) + reach, clip.right - 1);
    int64_t top = std::max<int64_t>(std::min(y0, y1) - reach, clip.top);
    int64_t bottom = std::min<int64_t>(std::max(y0, y1) + reach, clip.bottom - 1);
    if (left > right || top > bottom) return;

    Color* bits = b.Bits();
    const int64_t dx = x1 - x0, dy = y1 - y0;
    if (w <= kMaxTableWidth && std::llabs(dx) <= kMaxTableStep && std::llabs(dy) <= kMaxTableStep) {
        const ShapeTable& t = ShapesForWidth(penWidth);
        int i = int((dy + kMaxTableStep) * kTableSide + (dx + kMaxTableStep));
        const Span* span = t.spans.data() + t.first[i];
        const Span* end = t.spans.data() + t.first[i + 1];
        if (std::min(x0, x1) - t.reach >= clip.left && std::max(x0, x1) + t.reach < clip.right &&
            std::min(y0, y1) - t.reach >= clip.top && std::max(y0, y1) + t.reach < clip.bottom) {
            // Wholly inside the clip box, the usual case: no clipping per span.
            Color* origin = bits + y0 * width + x0;
            for (; span != end; ++span) {
                Color* row = origin + span->dy * int64_t(width);
                for (int k = span->lo; k <= span->hi; ++k) row[k] = color;
            }
            return;
        }
        for (uint32_t k = t.first[i]; k < t.first[i + 1]; ++k) {
            const Span& span = t.spans[k];
            int64_t py = y0 + span.dy;
            if (py < top || py > bottom) continue;
            int64_t lo = std::max(x0 + span.lo, left), hi = std::min(x0 + span.hi, right);
            if (lo > hi) continue;
            Color* row = bits + py * width;
            std::fill(row + lo, row + hi + 1, color);
        }
        return;
    }
    CapsuleRows(x0, y0, x1, y1, w, left, right, top, bottom, [&](int64_t py, int64_t lo, int64_t hi) {
        Color* row = bits + py * width;
        std::fill(row + lo, row + hi + 1, color);
    });
}

}  // namespace

void Painter::PatBlt(int x, int y, int w, int h)
{
    FillDevice(target_, int64_t(x) + origin_.x, int64_t(y) + origin_.y, w, h, kWhite);
}

void Painter::FillRect(int x, int y, int w, int h, Color color)
{
    FillDevice(target_, int64_t(x) + origin_.x, int64_t(y) + origin_.y, w, h, color);
}

void Painter::LineTo(int x, int y)
{
    int64_t x0 = int64_t(pos_.x) + origin_.x, y0 = int64_t(pos_.y) + origin_.y;
    int64_t x1 = int64_t(x) + origin_.x, y1 = int64_t(y) + origin_.y;
    pos_ = {x, y};
    const Box box = LineBox(target_, lineClip_);
    if (box.left >= box.right || box.top >= box.bottom)
        return;
    if (pen_.width <= 1)
        ThinLine(target_, x0, y0, x1, y1, pen_.color, box);
    else
        WideLine(target_, x0, y0, x1, y1, pen_.width, pen_.color, box);
}

Size Painter::GetTextExtent(std::u16string_view text) const
{
    if (!font_) return {0, 0};
    return font_->Extent(text);
}

void Painter::TextOut(int x, int y, std::u16string_view text)
{
    if (!font_) return;
    int64_t dx = int64_t(x) + origin_.x, dy = int64_t(y) + origin_.y;
    // Far-off text cannot reach the bitmap; keeps the int offsets below sane.
    if (std::llabs(dx) > kExactRange || std::llabs(dy) > kExactRange) return;
    if (bkMode_ == BkMode::Opaque) {
        Size extent = font_->Extent(text);
        FillDevice(target_, dx, dy, extent.cx, extent.cy, bkColor_);
    }
    font_->Draw(target_, int(dx), int(dy), text);
}

void Painter::BitBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy)
{
    if (w <= 0 || h <= 0) return;
    int64_t tx = int64_t(x) + origin_.x, ty = int64_t(y) + origin_.y;
    int64_t fx = sx, fy = sy;
    int64_t cw = w, ch = h;
    // Trim the rectangle so both its source and its target lie on their bitmaps.
    auto trimStart = [](int64_t& a, int64_t& b, int64_t& len) {
        int64_t cut = std::max<int64_t>({0, -a, -b});
        a += cut;
        b += cut;
        len -= cut;
    };
    trimStart(tx, fx, cw);
    trimStart(ty, fy, ch);
    const int64_t width = target_.Width();
    cw = std::min({cw, width - tx, int64_t(src.Width()) - fx});
    ch = std::min({ch, int64_t(target_.Height()) - ty, int64_t(src.Height()) - fy});
    if (cw <= 0 || ch <= 0) return;

    const Color* from = src.Bits();
    Color* to = target_.Bits();
    // A copy within one bitmap may overlap: walk rows so no source row is
    // overwritten before it is read, and move each row with memmove.
    bool upward = (&src == &target_) && ty > fy;
    for (int64_t i = 0; i < ch; ++i) {
        int64_t row = upward ? ch - 1 - i : i;
        std::memmove(to + (ty + row) * width + tx, from + (fy + row) * src.Stride() + fx, size_t(cw) * sizeof(Color));
    }
}

}  // namespace lumvex::canvas
