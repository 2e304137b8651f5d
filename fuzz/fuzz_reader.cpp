// libFuzzer target of the recording reader: any bytes may arrive from disk, and
// none may crash, hang, overrun a slot or disturb the graphs already on show,
// neither when they load nor when their load is cancelled. Loaded in part and
// then followed as the rest is appended, they must give what a load of the
// whole gives, the load's warning included.
// The number conversions are also checked against the C library's own wcstol
// and wcstod, which this process runs in the classic "C" locale.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "graphs/graph_store.h"
#include "tests/common/recordings.h"

using namespace lumvex;

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz_reader: %s\n", what);
        std::abort();
    }
}

// Two graphs on show, one in each unit, so a failed load can be seen touching them.
struct Window {
    GraphStore store;
    GraphSlots reference;

    Window()
    {
        for (int s = 0; s < 2; ++s) {
            // a.raz: 101 keyed points in thousandths; b.zar: 201 table rows above 20 V, in hundredths.
            std::u16string text = s == 0 ? u"" : u"Секунды\r\n";
            for (int i = 0; i <= 100 * (s + 1); ++i) {
                const std::string line = s == 0 ? "U_" + std::to_string(i * 10) + "=" + std::to_string(1 + i % 2)
                                                : std::to_string(i * 10 + s) + "\t" + std::to_string(25 + i % 7) + "\t";
                text += testing::Ascii16(line + "\r\n");
            }
            const std::vector<uint8_t> bytes = testing::Utf16Le(text, true);
            MemorySource source(bytes);
            Check(store.Add(source, s == 0 ? u"a.raz" : u"b.zar").status == LoadStatus::Loaded, "set-up");
        }
        reference = store.Slots();
        Check(store.Unit() == kHundredths, "set-up unit");
    }

    bool LoadedSlotsIntact() const
    {
        for (int s = 0; s < 2; ++s) {
            const GraphRecord& a = store.Slots()[s];
            const GraphRecord& b = reference[s];
            if (a.values != b.values || a.times != b.times || a.lastIndex != b.lastIndex || a.name != b.name ||
                a.valueResolution != b.valueResolution)
                return false;
        }
        return true;
    }

    // Back to the two graphs after a load that added a third.
    void Restore() { Check(store.Remove(3) == FollowUp::ReRender, "remove the third"); }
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

// A look at the file `bytes` as ReadTail takes it, from memory: a later
// write time than the load saw, the same file.
TailRead Look(std::span<const uint8_t> bytes, const TailRequest& request, int64_t written)
{
    TailRead read;
    read.kind = TailRead::Kind::Read;
    read.stamp = {0, 0, bytes.size(), written};
    if (!request.force && read.stamp.Unchanged(request.known)) {
        read.kind = TailRead::Kind::Unchanged;
        return read;
    }
    read.from = std::min<uint64_t>(request.from, bytes.size());
    const uint64_t end = std::min<uint64_t>(bytes.size(), read.from + request.limit);
    read.bytes.assign(bytes.begin() + static_cast<ptrdiff_t>(read.from), bytes.begin() + static_cast<ptrdiff_t>(end));
    read.head.assign(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(request.head, bytes.size())));
    return read;
}

// The first `cut` bytes loaded, the rest appended and followed, then a look
// at the file left as it is: the graph a load of the whole file gives.
void CheckFollowed(const uint8_t* data, size_t size, size_t cut, const LoadResult& whole, const GraphRecord& wholeSlot,
                   GraphRecord& slot)
{
    RecordingFollower follower;
    MemorySource start({data, cut});
    const LoadResult first = ReadRecording(start, slot, {}, &follower);
    if (!first.Added() || follower.Ended())
        return;  // a load that stopped is not followed
    // Voltages kept at their bounds are said once, by the load or a look,
    // besides the one warning of a stop. (Said of a last line still being
    // written, they may be gone once it is whole: "70" becoming "70e-1".)
    bool clampSaid = first.status == LoadStatus::ValuesClamped;
    LoadStatus warning = LoadStatus::Loaded;
    for (int look = 0; look < 64 && !follower.Ended(); ++look) {
        const TailRead read = Look({data, size}, follower.NextRequest(), 1);
        const FollowStep step = follower.Apply(read, slot);
        if (step.warning == LoadStatus::ValuesClamped) {
            Check(!clampSaid, "clamped voltages said twice");
            clampSaid = true;
        } else if (step.warning != LoadStatus::Loaded) {
            Check(warning == LoadStatus::Loaded, "a second warning");
            warning = step.warning;
        }
        Check(slot.lastIndex >= -1 && slot.lastIndex < kMaxPoints, "followed past the slot");
        if (read.kind == TailRead::Kind::Unchanged && !step.changed)
            break;  // quiet and shown
    }
    if (warning != LoadStatus::Loaded) {
        Check(warning == whole.status, "the warning differs from the whole file's load");
    } else if (whole.status == LoadStatus::ValuesClamped) {
        Check(clampSaid, "the whole file's clamped voltages were not said");
    } else {
        Check(!whole.Added() || whole.status == LoadStatus::Loaded, "the whole file's warning was not given");
    }
    if (!whole.Added())
        return;  // the whole file has no layout a part of it had: nothing to compare with
    Check(slot.lastIndex == wholeSlot.lastIndex && slot.valueResolution == wholeSlot.valueResolution,
          "followed: another point count or unit than a load");
    for (int i = 0; i <= slot.lastIndex; ++i)
        Check(slot.times[i] == wholeSlot.times[i] && slot.values[i] == wholeSlot.values[i],
              "followed: another point than a load");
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
    const LoadResult added = w.store.Add(source, u"fuzz.raz");
    Check(added.status == plain.status && added.pointCount == plain.pointCount, "add differs from read");
    Check(w.LoadedSlotsIntact(), "a loaded slot changed");
    if (added.Added()) {
        Check(w.store.Count() == 3, "commit");
        Check(w.store.Unit() == kHundredths, "the unit on show is the coarsest");
        CheckResult(added, w.store.Slots()[2]);
        Check(w.store.Slots()[2].name == u"fuzz.raz", "name");
        w.Restore();
    } else {
        Check(w.store.Count() == 2 && w.store.Unit() == kHundredths, "failed load changed the window");
    }

    // The same load cancelled at its first progress report: nothing changes.
    bool asked = false;
    const LoadResult cancelled =
        w.store.Add(source, u"fuzz.raz", [&asked](uint64_t, uint64_t) { return asked = true, false; });
    Check(asked ? cancelled.status == LoadStatus::Cancelled : cancelled.status == plain.status, "cancel");
    Check(w.LoadedSlotsIntact(), "a cancelled load changed a loaded slot");
    if (cancelled.Added())
        w.Restore();
    else
        Check(w.store.Count() == 2 && w.store.Unit() == kHundredths, "cancelled load changed the window");

    // Loaded at a place the bytes choose, then followed to their end.
    if (size > 0) {
        static auto followed = std::make_unique<GraphRecord>();
        const size_t cut = size * (data[size / 2] % 8) / 8;
        CheckFollowed(data, size, cut, plain, *scratch, *followed);
    }

    CheckConversions(data, size);
    return 0;
}
