/*
 * Drives one frame by raising events, running ticks and queued work, and resuming routines at two
 * points, before and after drawing. The loop holds only weak references to scheduler cores, so
 * each pass locks them and skips those that are gone or have lost their owner. Other methods only
 * read the cores, to tell when a frame is next needed and how many resumes took place.
 */
#include "platform/frame_loop.h"

#include <algorithm>

#include "platform/routine_core.h"

namespace lumen {

// `ownQueue_` is declared before `queue_` and so is built first, which makes the pointer taken
// from it valid.
FrameLoop::FrameLoop() : ownQueue_(std::make_unique<MainThreadQueue>()), queue_(ownQueue_.get()) {}

FrameLoop::FrameLoop(MainThreadQueue& queue) : queue_(&queue) {}

void FrameLoop::Attach(std::weak_ptr<routine_detail::Core> core) { schedulers_.push_back(std::move(core)); }

void FrameLoop::ResumeRoutines() {
    // The list shrinks only here; the other walks just skip dead entries.
    std::erase_if(schedulers_, [](const auto& w) {
        auto core = w.lock();
        return !core || !core->ownerAlive;
    });
    // A routine may make or destroy schedulers (a scene change): walk a snapshot that keeps
    // each core alive; a scheduler made meanwhile starts with the next frame.
    std::vector<std::shared_ptr<routine_detail::Core>> snapshot;
    snapshot.reserve(schedulers_.size());
    for (const auto& w : schedulers_) {
        if (auto core = w.lock()) snapshot.push_back(std::move(core));
    }
    for (const auto& core : snapshot) {
        // Checked again because a routine resumed earlier in this walk may have destroyed this
        // scheduler; the snapshot keeps just its core alive.
        if (core->ownerAlive) core->ResumeFrame();
    }
}

// Takes a fresh snapshot, so a scheduler made during this frame's main-thread work or drawing
// already takes part.
void FrameLoop::ResumeEndOfFrame() {
    std::vector<std::shared_ptr<routine_detail::Core>> snapshot;
    snapshot.reserve(schedulers_.size());
    for (const auto& w : schedulers_) {
        if (auto core = w.lock()) snapshot.push_back(std::move(core));
    }
    for (const auto& core : snapshot) {
        if (core->ownerAlive) core->ResumeEndOfFrame();
    }
}

RoutineWaits FrameLoop::Waits() const {
    RoutineWaits out;
    for (const auto& w : schedulers_) {
        auto core = w.lock();
        if (!core || !core->ownerAlive) continue;
        for (const auto& e : core->entries) {
            if (e->dead || e->killRequested || e->running) continue;
            switch (e->wait.kind) {
                case routine_detail::WaitKind::NextFrame:
                case routine_detail::WaitKind::EndOfFrame: out.nextFrame = true; break;
                case routine_detail::WaitKind::Seconds:
                    // Waits of 2.5 s begun at 10 and of 1 s begun at 11 end at 12.5 and 12, so 12
                    // is kept. With no timed wait the value stays infinite.
                    out.gameTimeDue = std::min(out.gameTimeDue, e->waitStart + e->wait.seconds);
                    break;
                case routine_detail::WaitKind::RealSeconds:
                    out.realTimeDue = std::min(out.realTimeDue, e->waitStart + e->wait.seconds);
                    break;
                case routine_detail::WaitKind::AnyFrame:
                case routine_detail::WaitKind::Predicate:
                case routine_detail::WaitKind::Routine:
                case routine_detail::WaitKind::None: break;
            }
        }
    }
    return out;
}

// The counts live in the cores, so the total falls when a core is destroyed.
uint64_t FrameLoop::RoutineResumes() const {
    uint64_t n = 0;
    for (const auto& w : schedulers_) {
        if (auto core = w.lock()) n += core->resumes;
    }
    return n;
}

void FrameLoop::Step(double unscaledDt) {
    // The clock goes first because the fixed ticks take their time from its delta.
    BeginFrame(unscaledDt);
    pollInput.Raise();
    RunFixedTicks();
    RunUpdates();
    ResumeRoutines();
    RunMainThreadWork();
    RunDraw();
    ResumeEndOfFrame();
}

void FrameLoop::StepFrames(int count, double dt) {
    for (int i = 0; i < count; ++i) Step(dt);
}

void FrameLoop::StepRealTime() {
    double dt = realTime_.Lap();
    // After a 2 s stall the frame covers 1/3 s; at normal game speed that is 16 ticks of 0.02 s
    // from an empty accumulator, not 100.
    Step(dt > kMaxFrameDelta ? kMaxFrameDelta : dt);
}

}  // namespace lumen
