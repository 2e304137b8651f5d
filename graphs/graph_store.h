// The graph store: the recordings on show, at most five of at most 30000
// points each, with the unit their values are shown in. The slots are one
// block (about 900 KB, base/big_block.h) allocated once with the store;
// nothing is allocated when a graph is added or removed but its name. A graph is identified only by its slot (1..5), which also fixes
// its colour, its legend row and its number in the delete submenu.
//
// Invariants, checked wherever the store changes:
//   - slots 1..Count() hold the loaded graphs in the order they were added,
//     without gaps; Count() is 0..5;
//   - each loaded graph keeps at most kMaxPoints points and is stored in
//     thousandths or hundredths of a volt;
//   - Unit() is hundredths while any loaded graph is, thousandths otherwise;
//     with nothing loaded it stays what it was.
// Slots above the count have no meaning; nothing clears them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/big_block.h"
#include "graphs/graph_record.h"
#include "graphs/recording_reader.h"

namespace lumvex {

// What the view must do after a removal.
enum class FollowUp { None, ReRender, EmptyView };

class GraphStore {
public:
    // The loaded graphs, slot 1 first: what the plot, the export and the
    // summaries read.
    std::span<const GraphRecord> Shown() const { return {slots_->data(), static_cast<size_t>(count_)}; }
    // References, so that the window can keep views of them under its own names.
    const int32_t& Count() const { return count_; }
    const int32_t& Unit() const { return unit_; }
    // All five slots, those above the count included.
    const GraphSlots& Slots() const { return *slots_; }
    // A sixth graph is refused before anything is read.
    bool Full() const { return count_ == kSlotCount; }

    // The Add-graph load: reads `source` into the first free slot. Only a load
    // that adds a graph (see IsLoaded) names the slot, raises the count and
    // brings the unit up to date; any other outcome leaves the store as it
    // was. A full store reads nothing and says StoreFull.
    // With `follower`, the load sets it up to read the file on as it grows.
    LoadResult Add(ByteSource& source, std::u16string name, const ReadProgress& progress = {},
                   RecordingFollower* follower = nullptr);
    // Opens `path` and adds it as above, named by its file name.
    LoadResult AddFile(const std::filesystem::path& path, const ReadProgress& progress = {},
                       RecordingFollower* follower = nullptr);
    // Graph n (1..Count()) read on by the follower its load set up, with what
    // a look at its file found: its points and unit change in place, and the
    // unit on show follows. A number above the count does nothing.
    FollowStep Follow(int n, RecordingFollower& follower, const TailRead& read);

    // Loads that run beside each other (the export tool's) each read into a
    // free slot of their own with ReadRecording, then are adopted in the order
    // of their files: Adopt moves a loaded free slot up to the first free one,
    // names it and counts it, as Add does. A load that added nothing is simply
    // not adopted. Only slots above the count are written until then, so what
    // is shown never changes under a running load.
    std::span<GraphRecord> FreeSlots() { return {slots_->data() + count_, static_cast<size_t>(kSlotCount - count_)}; }
    void Adopt(GraphRecord& loaded, const LoadResult& result, std::u16string name);

    // Removes graph n (1..5): the graphs above it move down one slot, and the
    // shift copies whole records up to slot 5, which keeps its content. A
    // number above the count does nothing.
    FollowUp Remove(int n);
    // Sets the count to 0 and leaves every slot's content in place.
    FollowUp RemoveAll();

private:
    void Verify() const;

    BigBox<GraphSlots> slots_;
    int32_t count_ = 0;
    int32_t unit_ = kThousandths;
};

}  // namespace lumvex
