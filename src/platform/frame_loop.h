// The order of one frame of the main loop, piece by piece, and Step(dt) which runs a whole
// frame with a given delta time (the manual clock of tests and tools):
//   1. poll input (pollInput handlers)          5. main-thread work (posted from workers)
//   2. fixed-rate ticks due                     6. draw (draw handlers)
//   3. per-frame updates (update handlers)      7. routines waiting for the end of the frame
//   4. routines: next frame, timed, conditions
// The engine layer may call the pieces itself in this order instead of Step.
#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "platform/event.h"
#include "platform/fixed_ticker.h"
#include "platform/game_clock.h"
#include "platform/main_thread_queue.h"
#include "platform/stopwatch.h"

namespace lumen {

namespace routine_detail {
struct Core;
}

/// What the routines of a loop wait for, after a frame: whether one of them wants the next
/// frame itself (it waits for it, or for its end), and the first time a timed wait is over.
struct RoutineWaits {
    bool nextFrame = false;
    double gameTimeDue = std::numeric_limits<double>::infinity();  // scaled waits
    double realTimeDue = std::numeric_limits<double>::infinity();  // unscaled waits
};

class FrameLoop {
public:
    /// The longest frame StepRealTime lets through, so a stall does not make every timer jump.
    static constexpr double kMaxFrameDelta = 1.0 / 3.0;

    /// With a queue of its own.
    FrameLoop();
    /// With the program's queue (which must outlive the loop).
    explicit FrameLoop(MainThreadQueue& queue);
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    GameClock& clock() { return clock_; }
    const GameClock& clock() const { return clock_; }
    FixedTicker& fixedTicks() { return ticker_; }
    MainThreadQueue& queue() { return *queue_; }

    Event<> pollInput;
    Event<> update;
    Event<> draw;

    // The pieces, in frame order.
    void BeginFrame(double unscaledDt) { clock_.Advance(unscaledDt); }
    void RunFixedTicks() { ticker_.Run(clock_.deltaTime()); }
    void RunUpdates() { update.Raise(); }
    /// Every scheduler made on this loop, in the order they were made.
    void ResumeRoutines();
    void RunMainThreadWork() { queue_->RunPending(); }
    void RunDraw() { draw.Raise(); }
    void ResumeEndOfFrame();

    /// What the routines of every scheduler on this loop wait for now. Waits for a condition
    /// or for another routine ask for no frame of their own: they are checked in every frame
    /// that runs.
    RoutineWaits Waits() const;
    /// Routines resumed so far, over every scheduler on this loop.
    uint64_t RoutineResumes() const;

    /// One whole frame covering unscaledDt seconds.
    void Step(double unscaledDt);
    /// Steps count frames of dt seconds each.
    void StepFrames(int count, double dt);
    /// One frame covering the real time since the previous call (at most kMaxFrameDelta).
    void StepRealTime();

private:
    friend class Scheduler;
    void Attach(std::weak_ptr<routine_detail::Core> core);

    GameClock clock_;
    FixedTicker ticker_;
    std::unique_ptr<MainThreadQueue> ownQueue_;
    MainThreadQueue* queue_;
    std::vector<std::weak_ptr<routine_detail::Core>> schedulers_;
    Stopwatch realTime_;
};

}  // namespace lumen
