// The recordings on show, watched while their loggers write them: once a
// second each file is looked at (a stat while it stays as it was) and what
// was appended is read into its graph by the follower its load set up
// (graphs/recording_reader.h, RecordingFollower).
//
// The looks run on a thread of each recording's own: a file on a share that
// went away may hold its look up for as long as the system likes, and the
// window must not wait for it. A look is waited for a moment (kAnswerWait),
// which on a working disk is always enough; one that takes longer is applied
// at a later poll, and that file is not looked at again meanwhile. Without a
// thread to be had, the looks run on the window's thread.
//
// USAGE (the window's)
//   watch.Add(store.Count(), path, follower);   // after a load that set it up
//   watch.Removed(n);  watch.RemovedAll();        // as the store loses graphs
//   RecordingWatch::Poll poll = watch.Look(store);  // at each tick of a timer
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "graphs/graph_store.h"

namespace lumvex {

class RecordingWatch {
public:
    // How often the files are looked at.
    static constexpr std::chrono::milliseconds kInterval{1000};
    // How long a poll waits for the looks it started.
    static constexpr std::chrono::milliseconds kAnswerWait{100};

    RecordingWatch();
    ~RecordingWatch();
    RecordingWatch(const RecordingWatch&) = delete;
    RecordingWatch& operator=(const RecordingWatch&) = delete;

    // Graph n (1..5) was loaded from `path` and its load set up `follower`;
    // a follower with nothing to follow is not kept.
    void Add(int n, const std::filesystem::path& path, const RecordingFollower& follower);
    // Graph n was removed: the graphs above it move down.
    void Removed(int n);
    void RemovedAll();
    // Whether any graph is followed.
    bool Watching() const;

    struct Warning {
        int graph = 0;  // 1..5, as it was when the warning came
        LoadStatus status = LoadStatus::Loaded;
    };
    struct Poll {
        bool changed = false;  // some graph's points or unit: draw again
        std::vector<Warning> warnings;  // the loads' warnings, each once
    };
    // Looks at every followed file whose last look is over, waits a moment
    // for the answers, and reads what came into the store's graphs.
    Poll Look(GraphStore& store);

    // For the tests: what does a look (default ReadTail), and how long a poll
    // waits for its looks. Taken by the recordings added afterwards.
    struct Hooks {
        std::function<TailRead(const std::filesystem::path&, const TailRequest&)> look;
        std::chrono::milliseconds answerWait = kAnswerWait;
    };
    static Hooks& GetHooks();

private:
    class Looker;
    struct Followed;
    std::array<std::unique_ptr<Followed>, kSlotCount> followed_;
};

}  // namespace lumvex
