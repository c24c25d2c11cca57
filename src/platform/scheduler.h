// Owner of started routines. Destroying a scheduler destroys its routines (their locals are
// destroyed as usual), so a scene's routines die with the scene. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/routine.h"

namespace lumen {

class FrameLoop;
class GameClock;

class Scheduler {
public:
    /// Stepped by the loop: routines resume in its routine step and at its end of frame.
    explicit Scheduler(FrameLoop& loop);
    /// Stepped by its owner through ResumeFrame and ResumeEndOfFrame. The clock must outlive it.
    explicit Scheduler(const GameClock& clock);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Runs the routine at once up to its first wait; it then resumes in later steps.
    RoutineHandle Start(Routine routine);
    /// Calls fn (which returns a Routine) and keeps fn alive while that routine runs, so a
    /// lambda's captures stay valid.
    template <class F>
    requires std::is_invocable_r_v<Routine, F&> RoutineHandle Start(F fn) {
        auto holder = std::make_shared<F>(std::move(fn));
        Routine routine = (*holder)();
        return StartKeeping(std::move(routine), std::move(holder));
    }

    /// A routine stopped while it runs (it stops itself, or a routine it started does) ends
    /// at its next wait; otherwise it is destroyed at once.
    void Stop(const RoutineHandle& handle);
    void StopAll();
    /// Routines started and not yet ended or stopped.
    size_t RunningCount() const;

    /// Routine step of a frame: resumes routines whose next frame came, whose time is over,
    /// whose condition holds or whose awaited routine ended.
    void ResumeFrame();
    /// Resumes routines waiting for the end of the frame.
    void ResumeEndOfFrame();

private:
    RoutineHandle StartKeeping(Routine routine, std::shared_ptr<void> keepAlive);

    std::shared_ptr<routine_detail::Core> core_;
};

}  // namespace lumen
