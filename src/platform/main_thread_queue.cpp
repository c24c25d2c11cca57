/*
 * Collects callables under a mutex and runs them in batches outside it. Post appends, signals
 * waiting threads and calls the wake-up; RunPending takes the whole queue at once.
 */
#include "platform/main_thread_queue.h"

#include <chrono>

namespace lumen {

void MainThreadQueue::Post(std::function<void()> work) {
    std::function<void()> wakeUp;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        // Copied under the lock but called after it, so the callback may use this queue without
        // deadlock.
        wakeUp = wakeUp_;
    }
    posted_.notify_all();
    if (wakeUp) wakeUp();
}

void MainThreadQueue::SetWakeUp(std::function<void()> wakeUp) {
    std::lock_guard lock(mutex_);
    wakeUp_ = std::move(wakeUp);
}

size_t MainThreadQueue::RunPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties queue_, so work that posts more neither deadlocks nor extends this
        // batch.
        batch.swap(queue_);
    }
    runCount_ += batch.size();
    for (auto& work : batch) work();
    return batch.size();
}

size_t MainThreadQueue::WaitAndRun(int timeoutMs) {
    {
        std::unique_lock lock(mutex_);
        // The predicate catches work posted before the wait and ignores spurious wake-ups.
        posted_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !queue_.empty(); });
    }
    return RunPending();
}

bool MainThreadQueue::WaitForPosted(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !queue_.empty(); });
}

size_t MainThreadQueue::PendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace lumen
