/*
 * Formats the time and value under a canvas pixel, and checks a mapping's scales.
 */
#include "plot/mapping.h"

#include "base/verify.h"
#include "plot/format.h"

namespace lumvex {

Readout PlotMapping::ReadoutAt(canvas::Point point) const
{
    return {FormatHoursMinutesSeconds(SecondsAt(point.x)), Widen(VoltsAscii(ValueAt(point.y), unit)) + u" В"};
}

void PlotMapping::Verify() const
{
    // This check and the next cover the divisors of XAt, YAt, SecondsAt and ValueAt.
    LUMVEX_VERIFY(plotWidth > 0 && value.plotHeight > 0 && "a plot has room");
    LUMVEX_VERIFY(window.Seconds() > 0 && window.Values() > 0 && "positive scales before any division");
    LUMVEX_VERIFY(window.Inside(Full()) && "the window inside the recordings' extent");
}

}  // namespace lumvex
