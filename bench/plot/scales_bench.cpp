/*
 * Times ChooseValueScale over five full slots that FullStore builds once before the loop, then
 * calls it once more untimed to report the chosen step beside the speed.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "plot/scales.h"

namespace {

using namespace lumvex;

// Five full slots whose values span 3 .. 18 V in thousandths: with a
// 700-pixel plot only the table's last step, 500, fits.
std::unique_ptr<GraphSlots> FullStore()
{
    auto slots = std::make_unique<GraphSlots>();
    for (int g = 0; g < kSlotCount; ++g) {
        GraphRecord& r = (*slots)[g];
        for (int i = 0; i < kMaxPoints; ++i) {
            const double phase = double(i) / kMaxPoints;
            // The sine term lies between 0 and 1, so values go from 3000 to 18000; slot g passes
            // through about g + 1 cycles.
            r.values[i] = static_cast<uint16_t>(3000 + 15000 * (0.5 + 0.5 * std::sin(6.28 * phase * (g + 1))));
            r.times[i] = i;
        }
        r.lastIndex = kMaxPoints - 1;
    }
    return slots;
}

void BM_ChooseValueScale_FiveFullSlots(benchmark::State& state)
{
    const auto slots = FullStore();
    for (auto _ : state) {
        ValueScale s = ChooseValueScale(*slots, 700, kThousandths);
        benchmark::DoNotOptimize(s);
    }
    const ValueScale s = ChooseValueScale(*slots, 700, kThousandths);
    state.counters["step"] = s.valueStep;
    // Counts the two-byte values only, not the times.
    state.SetBytesProcessed(state.iterations() * kSlotCount * kMaxPoints * int64_t(sizeof(uint16_t)));
}
BENCHMARK(BM_ChooseValueScale_FiveFullSlots)->Unit(benchmark::kMicrosecond);

}  // namespace
