#include "platform/frame_loop.h"

#include "platform/routine_core.h"

namespace lumen {

FrameLoop::FrameLoop() : ownQueue_(std::make_unique<MainThreadQueue>()), queue_(ownQueue_.get()) {}

FrameLoop::FrameLoop(MainThreadQueue& queue) : queue_(&queue) {}

void FrameLoop::Attach(std::weak_ptr<routine_detail::Core> core) { schedulers_.push_back(std::move(core)); }

void FrameLoop::ResumeRoutines() {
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
        if (core->ownerAlive) core->ResumeFrame();
    }
}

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

void FrameLoop::Step(double unscaledDt) {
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
    Step(dt > kMaxFrameDelta ? kMaxFrameDelta : dt);
}

}  // namespace lumen
