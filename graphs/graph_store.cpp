#include "graphs/graph_record.h"

namespace lumvex {

FollowUp RemoveGraph(GraphSlots& graphs, int32_t& graphCount, int n)
{
    const int32_t count = graphCount;
    if (n < 1 || n > kSlotCount || count < n)
        return FollowUp::None;
    if (count == n) {
        graphCount = n - 1;
        return graphCount == 0 ? FollowUp::EmptyView : FollowUp::ReRender;
    }
    // Slots above the count are copied too: the shift runs to slot 5 whatever
    // the count, and slot 5 keeps what it held.
    for (int slot = n; slot < kSlotCount; ++slot)
        graphs[slot - 1] = graphs[slot];
    graphCount = count - 1;
    return FollowUp::ReRender;
}

FollowUp RemoveAllGraphs(int32_t& graphCount)
{
    graphCount = 0;
    return FollowUp::EmptyView;
}

int32_t DisplayResolution(const GraphSlots& graphs, int32_t graphCount, int32_t fallback)
{
    if (graphCount <= 0)
        return fallback;
    for (int32_t g = 0; g < graphCount && g < kSlotCount; ++g)
        if (graphs[g].valueResolution != kThousandths)
            return kHundredths;
    return kThousandths;
}

}  // namespace lumvex
