#include "app/recording_watch.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace lumvex {

// One look at a time at one file, on a thread of its own.
class RecordingWatch::Looker {
public:
    using LookFn = std::function<TailRead(const std::filesystem::path&, const TailRequest&)>;

    Looker(std::filesystem::path path, LookFn look) : shared_(std::make_shared<Shared>())
    {
        shared_->path = std::move(path);
        shared_->look = look ? std::move(look) : LookFn(&ReadTail);
        try {
            thread_ = std::thread([shared = shared_] { Run(*shared); });
        } catch (const std::system_error&) {
            // No thread to be had: each look runs where it is started.
        }
    }

    ~Looker()
    {
        if (!thread_.joinable())
            return;
        bool looking = false;
        {
            const std::lock_guard lock(shared_->mutex);
            shared_->quit = true;
            looking = shared_->looking;
        }
        shared_->wake.notify_all();
        // A look under way may be stuck in the file system for long: the
        // thread is left to end by itself when it returns, with what it
        // shares kept alive by it.
        if (looking)
            thread_.detach();
        else
            thread_.join();
    }

    Looker(const Looker&) = delete;
    Looker& operator=(const Looker&) = delete;

    // Whether a look was started and its answer not yet taken.
    bool Out() const { return out_; }

    void Start(const TailRequest& request)
    {
        out_ = true;
        if (!thread_.joinable()) {
            shared_->answer = shared_->look(shared_->path, request);
            return;
        }
        {
            const std::lock_guard lock(shared_->mutex);
            shared_->request = request;
        }
        shared_->wake.notify_all();
    }

    // The answer of the look out, if it comes by `deadline`.
    std::optional<TailRead> Take(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(shared_->mutex);
        shared_->done.wait_until(lock, deadline, [this] { return shared_->answer.has_value(); });
        std::optional<TailRead> answer = std::exchange(shared_->answer, std::nullopt);
        if (answer)
            out_ = false;
        return answer;
    }

private:
    struct Shared {
        std::filesystem::path path;
        LookFn look;
        std::mutex mutex;
        std::condition_variable wake, done;
        std::optional<TailRequest> request;
        std::optional<TailRead> answer;
        bool looking = false;
        bool quit = false;
    };

    static void Run(Shared& s)
    {
        std::unique_lock lock(s.mutex);
        for (;;) {
            s.wake.wait(lock, [&s] { return s.quit || s.request.has_value(); });
            if (s.quit)
                return;
            const TailRequest request = *std::exchange(s.request, std::nullopt);
            s.looking = true;
            lock.unlock();
            TailRead answer = s.look(s.path, request);
            lock.lock();
            s.looking = false;
            s.answer = std::move(answer);
            s.done.notify_all();
        }
    }

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    bool out_ = false;
};

struct RecordingWatch::Followed {
    Followed(const std::filesystem::path& path, const RecordingFollower& f, const Hooks& hooks)
        : follower(f), looker(path, hooks.look), answerWait(hooks.answerWait)
    {
    }
    RecordingFollower follower;
    Looker looker;
    std::chrono::milliseconds answerWait;
};

RecordingWatch::RecordingWatch() = default;
RecordingWatch::~RecordingWatch() = default;

RecordingWatch::Hooks& RecordingWatch::GetHooks()
{
    static Hooks hooks;
    return hooks;
}

void RecordingWatch::Add(int n, const std::filesystem::path& path, const RecordingFollower& follower)
{
    if (n < 1 || n > kSlotCount)
        return;
    followed_[static_cast<size_t>(n - 1)] =
        follower.Ended() ? nullptr : std::make_unique<Followed>(path, follower, GetHooks());
}

void RecordingWatch::Removed(int n)
{
    if (n < 1 || n > kSlotCount)
        return;
    for (size_t i = static_cast<size_t>(n - 1); i + 1 < followed_.size(); ++i)
        followed_[i] = std::move(followed_[i + 1]);
    followed_.back().reset();
}

void RecordingWatch::RemovedAll()
{
    for (auto& f : followed_)
        f.reset();
}

bool RecordingWatch::Watching() const
{
    for (const auto& f : followed_)
        if (f != nullptr)
            return true;
    return false;
}

RecordingWatch::Poll RecordingWatch::Look(GraphStore& store)
{
    Poll poll;
    const auto now = std::chrono::steady_clock::now();
    // Every file first, so that their looks run side by side.
    std::array<bool, kSlotCount> started{};
    for (size_t i = 0; i < followed_.size(); ++i) {
        Followed* f = followed_[i].get();
        if (f != nullptr && !f->looker.Out()) {
            f->looker.Start(f->follower.NextRequest());
            started[i] = true;
        }
    }
    for (size_t i = 0; i < followed_.size(); ++i) {
        Followed* f = followed_[i].get();
        if (f == nullptr)
            continue;
        const int graph = static_cast<int>(i) + 1;
        // A look left from an earlier poll is taken if it is over, not waited for.
        auto deadline = started[i] ? now + f->answerWait : now;
        // A file written anew is looked at once more, from its start.
        for (int round = 0; round < 2; ++round) {
            const std::optional<TailRead> answer = f->looker.Take(deadline);
            if (!answer)
                break;
            const FollowStep step = store.Follow(graph, f->follower, *answer);
            poll.changed = poll.changed || step.changed;
            if (step.warning != LoadStatus::Loaded)
                poll.warnings.push_back({graph, step.warning});
            if (step.ended || graph > store.Count()) {
                followed_[i].reset();
                break;
            }
            if (!step.again)
                break;
            f->looker.Start(f->follower.NextRequest());
            deadline = std::chrono::steady_clock::now() + f->answerWait;
        }
    }
    return poll;
}

}  // namespace lumvex
