// How a long operation (a load) shows a person its progress: a short one
// shows nothing beyond the wait cursor; one that runs past kProgressDelay
// shows how far it got, redrawn at a steady pace. The viewer's progress window
// (every window backend) and the export tool's line on a terminal follow this
// one rule.
#pragma once

#include <chrono>
#include <cstdint>

namespace lumvex {

inline constexpr std::chrono::milliseconds kProgressDelay{500};
// Between two updates of a shown progress: often enough that the window
// answers at once, seldom enough to cost nothing next to the work.
inline constexpr std::chrono::milliseconds kProgressInterval{50};

class ProgressPacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit ProgressPacer(Clock::time_point start) : start_(start) {}

    // True when the progress is to be shown (the first time) or updated at `now`.
    bool Due(Clock::time_point now)
    {
        if (now - start_ < kProgressDelay || (shown_ && now - last_ < kProgressInterval))
            return false;
        shown_ = true;
        last_ = now;
        return true;
    }
    bool Shown() const { return shown_; }

private:
    Clock::time_point start_;
    Clock::time_point last_{};
    bool shown_ = false;
};

// The fraction done in thousandths, for a progress bar.
constexpr int Permille(uint64_t done, uint64_t total)
{
    if (total == 0)
        return 0;
    return done >= total ? 1000 : static_cast<int>(static_cast<double>(done) * 1000.0 / static_cast<double>(total));
}

}  // namespace lumvex
