// Logical and device pixels on a scaled display. The window is laid out in
// logical pixels, exactly as at 100 %; the screen has dpi / 96 device pixels
// for each of them (144: 150 %, 192: 200 %). A backend whose system hands it
// device pixels (Win32 with per-monitor awareness) maps between the two here.
//
// The one rule everything follows: device pixel X shows logical pixel
// floor(X * 96 / dpi). So logical pixel L is shown by the device pixels
// [ceil(L * dpi / 96), ceil((L + 1) * dpi / 96)): exact blocks of 2 x 2 at
// 200 %, blocks of one or two at 150 % (in a repeating 2, 1 pattern), and a
// logical size N takes ceil(N * dpi / 96) device pixels. A press is read at
// the logical pixel shown under it, and a repaint of a logical rectangle
// repaints exactly the device pixels showing it, so a partial repaint puts
// every pixel where a whole one would.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "canvas/bitmap.h"
#include "platform/resources.h"

namespace lumvex::platform {

struct DisplayScale {
    static constexpr int kUnscaledDpi = 96;
    int dpi = kUnscaledDpi;

    constexpr bool Unscaled() const { return dpi == kUnscaledDpi; }

    // The first device pixel showing logical pixel `logical`; for a size, the
    // device pixels it takes.
    constexpr int ToDevice(int logical) const { return CeilDiv(int64_t{logical} * dpi, kUnscaledDpi); }
    // The logical pixel device pixel `device` shows; for the room a device
    // size leaves, the logical pixels that fit in it.
    constexpr int ToLogical(int device) const { return FloorDiv(int64_t{device} * kUnscaledDpi, dpi); }
    // The logical size of something `device` pixels large, rounded up: a
    // frame or a menu bar takes at least that much of the logical room.
    constexpr int LogicalExtent(int device) const { return CeilDiv(int64_t{device} * kUnscaledDpi, dpi); }

    constexpr canvas::Point ToLogical(canvas::Point device) const { return {ToLogical(device.x), ToLogical(device.y)}; }
    constexpr canvas::Size ToDevice(canvas::Size logical) const { return {ToDevice(logical.cx), ToDevice(logical.cy)}; }
    constexpr canvas::Size ToLogical(canvas::Size device) const { return {ToLogical(device.cx), ToLogical(device.cy)}; }

    // The device pixels that show the logical rectangle, no more, no fewer.
    constexpr PixelRect ToDevice(PixelRect logical) const
    {
        if (logical.Empty())
            return {ToDevice(logical.x), ToDevice(logical.y), 0, 0};
        const int x = ToDevice(logical.x), y = ToDevice(logical.y);
        return {x, y, ToDevice(logical.x + logical.cx) - x, ToDevice(logical.y + logical.cy) - y};
    }
    // The logical pixels the device rectangle shows.
    constexpr PixelRect ToLogical(PixelRect device) const
    {
        if (device.Empty())
            return {ToLogical(device.x), ToLogical(device.y), 0, 0};
        const int x = ToLogical(device.x), y = ToLogical(device.y);
        return {x, y, ToLogical(device.x + device.cx - 1) + 1 - x, ToLogical(device.y + device.cy - 1) + 1 - y};
    }

    // Where a window goes, in device pixels, when the layout asks for the
    // logical rectangle `window` whose client area is `window` less
    // `nonclient` (logical frame, caption and menu bar), and the system's own
    // frame around a client area is `deviceNonclient`. The client area is
    // exactly the device size of the logical one. The system's frame need not
    // be the logical one scaled, so the window cannot keep both its logical
    // edges: it keeps its top edge and its horizontal centre (the viewer's
    // window hangs centred from the top of the screen).
    constexpr PixelRect ToDeviceWindow(PixelRect window, canvas::Size nonclient, canvas::Size deviceNonclient) const
    {
        const canvas::Size client = ToDevice(canvas::Size{window.cx - nonclient.cx, window.cy - nonclient.cy});
        const int width = client.cx + deviceNonclient.cx, height = client.cy + deviceNonclient.cy;
        // Twice the centre, in device pixels, less the width, halved, rounded to nearest.
        const int64_t twiceCentre = (2 * int64_t{window.x} + window.cx) * dpi;
        const int x = FloorDiv(twiceCentre - int64_t{width} * kUnscaledDpi + kUnscaledDpi, 2 * kUnscaledDpi);
        return {x, ToDevice(window.y), width, height};
    }

    static constexpr int FloorDiv(int64_t a, int64_t b)
    {
        return static_cast<int>(a / b - ((a % b != 0 && ((a < 0) != (b < 0))) ? 1 : 0));
    }
    static constexpr int CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }
};

// The device pixels `device` as they show `logical` enlarged without
// smoothing: each one a copy of the logical pixel it shows, `outside` where
// that lies beyond the bitmap. Top-down rows of device.cx pixels into `out`
// (resized).
inline void EnlargeNearest(const canvas::Bitmap& logical, PixelRect device, DisplayScale scale,
                           canvas::Color outside, std::vector<canvas::Color>& out)
{
    if (device.Empty()) {
        out.clear();
        return;
    }
    out.resize(static_cast<size_t>(device.cx) * static_cast<size_t>(device.cy));
    std::vector<int> column(static_cast<size_t>(device.cx));
    for (int i = 0; i < device.cx; ++i) {
        const int x = scale.ToLogical(device.x + i);
        column[static_cast<size_t>(i)] = x >= 0 && x < logical.Width() ? x : -1;
    }
    int lastRow = -1;
    for (int j = 0; j < device.cy; ++j) {
        canvas::Color* row = out.data() + static_cast<size_t>(j) * static_cast<size_t>(device.cx);
        const int y = scale.ToLogical(device.y + j);
        if (j > 0 && y == lastRow) {
            // Another row of the same blocks: the one above, again.
            std::copy_n(row - device.cx, device.cx, row);
            continue;
        }
        lastRow = y;
        if (y < 0 || y >= logical.Height()) {
            std::fill_n(row, device.cx, outside);
            continue;
        }
        const canvas::Color* source = logical.Bits() + static_cast<size_t>(y) * static_cast<size_t>(logical.Stride());
        for (int i = 0; i < device.cx; ++i) {
            const int x = column[static_cast<size_t>(i)];
            row[i] = x >= 0 ? source[x] : outside;
        }
    }
}

}  // namespace lumvex::platform
