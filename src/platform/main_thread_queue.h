// Work posted from any thread, run on the main thread once per frame (step 5 of the loop).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace lumen {

class MainThreadQueue {
public:
    /// Safe from any thread.
    void Post(std::function<void()> work);

    /// Main thread: runs everything posted before the call began, in posting order; work
    /// posted by that work waits for the next call. Returns how many ran.
    size_t RunPending();

    /// Main thread, for tools and tests without a frame loop: waits up to timeoutMs for
    /// something to be posted, then runs what is pending. Returns how many ran.
    size_t WaitAndRun(int timeoutMs);

    /// Waits up to timeoutMs for something to be pending, without running it; returns whether
    /// something is. For a caller that steps its own frames once an answer is in.
    bool WaitForPosted(int timeoutMs);

    size_t PendingCount() const;
    /// Called (on the posting thread) after every Post: a loop that sleeps while nothing moves
    /// wakes up for the work. Set it before other threads post; clear it before it goes.
    void SetWakeUp(std::function<void()> wakeUp);
    /// Work that ran in RunPending so far.
    uint64_t RunCount() const { return runCount_; }

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
    std::function<void()> wakeUp_;
    uint64_t runCount_ = 0;  // main thread only
};

}  // namespace lumen
