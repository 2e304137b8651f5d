#include "graphs/graph_store.h"

#include <utility>

#include "base/utf.h"
#include "base/verify.h"

namespace lumvex {

void GraphStore::Verify() const
{
    LUMVEX_VERIFY(count_ >= 0 && count_ <= kSlotCount && "five slots, filled from the first without gaps");
    for (const GraphRecord& g : Shown()) {
        LUMVEX_VERIFY(g.lastIndex >= -1 && g.lastIndex < kMaxPoints && "a graph keeps at most kMaxPoints points");
        LUMVEX_VERIFY((g.valueResolution == kThousandths || g.valueResolution == kHundredths) &&
                      "values are stored in thousandths or hundredths");
    }
    LUMVEX_VERIFY((count_ == 0 || unit_ == DisplayResolution(Shown(), unit_)) &&
                  "the unit on show follows the loaded graphs");
}

LoadResult GraphStore::Add(ByteSource& source, std::u16string name, const ReadProgress& progress,
                           RecordingFollower* follower)
{
    if (Full())
        return LoadResult{LoadStatus::StoreFull};  // the source is not touched
    GraphRecord& slot = (*slots_)[static_cast<size_t>(count_)];
    const LoadResult result = ReadRecording(source, slot, progress, follower);
    if (!result.Added())
        return result;
    slot.name = std::move(name);
    count_ += 1;
    unit_ = DisplayResolution(Shown(), unit_);
    Verify();
    return result;
}

void GraphStore::Adopt(GraphRecord& loaded, const LoadResult& result, std::u16string name)
{
    const GraphRecord* const first = slots_->data() + count_;
    LUMVEX_VERIFY(result.Added() && &loaded >= first && &loaded < slots_->data() + kSlotCount &&
                  "only a load that added a graph, read into a free slot, is adopted");
    // Whatever lies between is a load that added nothing: it gives way.
    if (&loaded != first)
        std::swap((*slots_)[static_cast<size_t>(count_)], loaded);
    (*slots_)[static_cast<size_t>(count_)].name = std::move(name);
    count_ += 1;
    unit_ = DisplayResolution(Shown(), unit_);
    Verify();
}

LoadResult GraphStore::AddFile(const std::filesystem::path& path, const ReadProgress& progress,
                               RecordingFollower* follower)
{
    if (Full())
        return LoadResult{LoadStatus::StoreFull};  // not even opened
    FileSource source(path);
    return Add(source, FileNameText(path), progress, follower);
}

FollowStep GraphStore::Follow(int n, RecordingFollower& follower, const TailRead& read)
{
    if (n < 1 || n > count_)
        return {};
    const FollowStep step = follower.Apply(read, (*slots_)[static_cast<size_t>(n - 1)]);
    if (step.changed)
        unit_ = DisplayResolution(Shown(), unit_);
    Verify();
    return step;
}

FollowUp GraphStore::Remove(int n)
{
    const int32_t count = count_;
    if (n < 1 || n > kSlotCount || count < n)
        return FollowUp::None;
    // Slots above the count are copied too: the shift runs to slot 5 whatever
    // the count, and slot 5 keeps what it held.
    if (count > n)
        for (int slot = n; slot < kSlotCount; ++slot)
            (*slots_)[slot - 1] = (*slots_)[slot];
    count_ = count - 1;
    unit_ = DisplayResolution(Shown(), unit_);
    Verify();
    return count_ == 0 ? FollowUp::EmptyView : FollowUp::ReRender;
}

FollowUp GraphStore::RemoveAll()
{
    // Points, names and unit_ stay as they were; an empty store may hold either unit.
    count_ = 0;
    Verify();
    return FollowUp::EmptyView;
}

}  // namespace lumvex
