#include "plot/mapping.h"

#include "plot/format.h"

namespace lumvex {

Readout PlotMapping::ReadoutAt(canvas::Point point) const
{
    return {FormatHoursMinutesSeconds(SecondsAt(point.x)), Widen(VoltsAscii(ValueAt(point.y), unit)) + u" В"};
}

}  // namespace lumvex
