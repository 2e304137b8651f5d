// libFuzzer target of the recording reader: any bytes may arrive from disk, and
// none may crash, hang, overrun a slot or disturb the graphs already on show,
// neither when they load nor when their load is cancelled.
// The number conversions are also checked against the C library's own wcstol
// and wcstod, which this process runs in the classic "C" locale.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <memory>
#include <string>

#include "graphs/recording_reader.h"

using namespace lumvex;

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_reader: %s\n", what);
        std::abort();
    }
}

// Two graphs on show, known content, so a failed load can be seen touching them.
struct Window {
    GraphSlots graphs;
    GraphSlots reference;
    int32_t count = 2;
    int32_t resolution = kHundredths;

    Window()
    {
        for (int s = 0; s < 2; ++s) {
            for (int i = 0; i < kMaxPoints; ++i) {
                graphs[s].values[i] = static_cast<uint16_t>(i * 7 + s);
                graphs[s].times[i] = i * 10 + s;
            }
            graphs[s].lastIndex = 100 * (s + 1);
            graphs[s].name = s == 0 ? u"a.raz" : u"b.zar";
            graphs[s].valueResolution = s == 0 ? kThousandths : kHundredths;
        }
        reference = graphs;
    }

    bool LoadedSlotsIntact() const
    {
        for (int s = 0; s < 2; ++s) {
            const GraphRecord& a = graphs[s];
            const GraphRecord& b = reference[s];
            if (a.values != b.values || a.times != b.times || a.lastIndex != b.lastIndex || a.name != b.name ||
                a.valueResolution != b.valueResolution)
                return false;
        }
        return true;
    }
};

void CheckResult(const LoadResult& r, const GraphRecord& slot)
{
    Check(r.valueResolution == kThousandths || r.valueResolution == kHundredths, "unit");
    if (!r.Added())
        return;
    Check(slot.lastIndex >= -1 && slot.lastIndex < kMaxPoints, "lastIndex out of the slot");
    Check(r.pointCount == slot.lastIndex + 1, "point count");
    Check(slot.valueResolution == r.valueResolution, "slot unit");
    if (r.layout == RecordingLayout::Keyed)
        for (int i = 1; i <= slot.lastIndex; ++i)
            Check(slot.values[i] != slot.values[i - 1], "keyed repeat kept");
    if (r.status == LoadStatus::Truncated)
        Check(slot.lastIndex == kMaxPoints - 1, "truncated before the slot was full");
}

// The first units of the input as a number text, compared with the C library.
void CheckConversions(const uint8_t* data, size_t size)
{
    std::u16string text;
    std::wstring wide;
    for (size_t k = 0; k + 1 < size && text.size() < 80; k += 2) {
        const char16_t c = static_cast<char16_t>(data[k] | (data[k + 1] << 8));
        if (c == 0)
            break;
        // Keep to characters that mean the same as UTF-16 and as wchar_t.
        if (c >= 0xD800 && c <= 0xDFFF)
            break;
        text.push_back(c);
        wide.push_back(static_cast<wchar_t>(c));
    }
    const double ours = ConvertValue(text);
    const double theirs = std::wcstod(wide.c_str(), nullptr);
    if (std::isnan(ours) || std::isnan(theirs))
        Check(std::isnan(ours) && std::isnan(theirs), "value: NaN differs from wcstod");
    else
        Check(std::memcmp(&ours, &theirs, sizeof ours) == 0, "value differs from wcstod");

    long t = std::wcstol(wide.c_str(), nullptr, 10);
    t = std::max<long>(std::min<long>(t, std::numeric_limits<int32_t>::max()), std::numeric_limits<int32_t>::min());
    Check(ConvertTime(text) == static_cast<int32_t>(t), "time differs from wcstol");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto window = std::make_unique<Window>();
    static auto scratch = std::make_unique<GraphRecord>();

    MemorySource source({data, size});
    const LoadResult plain = ReadRecording(source, *scratch);
    CheckResult(plain, *scratch);

    // The same bytes as the window loads them, into slot 3.
    Window& w = *window;
    const LoadResult added = AddRecording(w.graphs, w.count, w.resolution, source, u"fuzz.raz");
    Check(added.status == plain.status && added.pointCount == plain.pointCount, "add differs from read");
    Check(w.LoadedSlotsIntact(), "a loaded slot changed");
    if (added.Added()) {
        Check(w.count == 3 && w.resolution == added.valueResolution, "commit");
        CheckResult(added, w.graphs[2]);
        Check(w.graphs[2].name == u"fuzz.raz", "name");
        w.count = 2;
        w.resolution = kHundredths;
    } else {
        Check(w.count == 2 && w.resolution == kHundredths, "failed load changed the window");
    }

    // The same load cancelled at its first progress report: nothing changes.
    bool asked = false;
    const LoadResult cancelled = AddRecording(w.graphs, w.count, w.resolution, source, u"fuzz.raz",
                                              [&asked](uint64_t, uint64_t) { return asked = true, false; });
    Check(asked ? cancelled.status == LoadStatus::Cancelled : cancelled.status == plain.status, "cancel");
    Check(w.LoadedSlotsIntact(), "a cancelled load changed a loaded slot");
    if (cancelled.Added()) {
        w.count = 2;
        w.resolution = kHundredths;
    } else {
        Check(w.count == 2 && w.resolution == kHundredths, "cancelled load changed the window");
    }

    CheckConversions(data, size);
    return 0;
}
