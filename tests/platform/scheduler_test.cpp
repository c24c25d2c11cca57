/*
 * Checks coroutines that wait for frames, for time or for each other, together with the loop,
 * clock, ticker and queue they run on. Start runs a routine at once up to its first wait. After
 * that, each Step of the FrameLoop advances the clock, runs its stages and lets the schedulers
 * built on it resume the routines whose waits are over. The tests pass the length of each frame
 * themselves, so they can expect exact frame numbers. Most routines refer to locals of their test,
 * which therefore have to outlive them.
 */
#include "platform/scheduler.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "platform/easing.h"
#include "platform/frame_loop.h"
#include "platform/main_thread_queue.h"

namespace lumen {
namespace {

using Trace = std::vector<std::string>;

// Records its destruction, to see that a stopped routine's locals are destroyed.
struct Marker {
    explicit Marker(int& destroyed) : counter(&destroyed) {}
    ~Marker() { ++*counter; }
    // Points at a counter outside the routine, since the count is read after the routine's frame
    // is gone.
    int* counter;
};

// The references are kept in the coroutine frame as references, so doneAtFrame and clock must live
// until the routine ends. seconds is copied.
Routine WaitThenMark(double seconds, int& doneAtFrame, const GameClock& clock) {
    co_await WaitSeconds(seconds);
    doneAtFrame = int(clock.frameCount());
}

TEST(Scheduler, TimedWaitOf2Point3SecondsEndsOnThe23rdStepOf0Point1) {
    FrameLoop loop;
    Scheduler scheduler(loop);
    int doneAt = -1;
    scheduler.Start(WaitThenMark(2.3, doneAt, loop.clock()));
    // 22 steps make 2.2 s, still short of 2.3. Since 0.1 has no exact binary form, the sum is
    // rounded, yet the wait may end neither a frame early nor a frame late.
    loop.StepFrames(22, 0.1);
    EXPECT_EQ(doneAt, -1);
    loop.Step(0.1);
    EXPECT_EQ(doneAt, 23);
    EXPECT_EQ(scheduler.RunningCount(), 0u);
}

Routine Fade(const GameClock& clock, double duration, std::vector<double>& alphas) {
    double elapsed = 0;
    while (elapsed < duration) {
        // The delta is that of the current frame and is zero before the first step, so the part
        // run by Start adds no time.
        elapsed += clock.deltaTime();
        alphas.push_back(Easing::SmoothStep(elapsed / duration));
        co_await WaitNextFrame();
    }
}

TEST(Scheduler, FrameByFrameFadeReachesTheEndInExactSteps) {
    FrameLoop loop;
    Scheduler scheduler(loop);
    std::vector<double> alphas;
    auto fade = scheduler.Start(Fade(loop.clock(), 2.3, alphas));
    // Started before any frame: it ran once at once with no elapsed time.
    ASSERT_EQ(alphas.size(), 1u);
    EXPECT_DOUBLE_EQ(alphas[0], 0.0);
    loop.StepFrames(23, 0.1);
    // One value comes from Start and one from each of the 23 steps.
    ASSERT_EQ(alphas.size(), 24u);
    EXPECT_NEAR(alphas[23], 1.0, 1e-9);
    EXPECT_NEAR(alphas[1], Easing::SmoothStep(0.1 / 2.3), 1e-12);
    // The routine pushed its last value and then waited again, so it needs one more frame to find
    // that elapsed has reached the duration and to end.
    loop.Step(0.1);
    EXPECT_FALSE(fade.IsRunning());
}

TEST(FrameLoop, StepRunsTheStagesInFrameOrder) {
    FrameLoop loop;
    Scheduler scheduler(loop);
    Trace trace;
    loop.pollInput.Subscribe([&] { trace.push_back("input"); });
    loop.fixedTicks().Subscribe([&] { trace.push_back("tick"); });
    loop.update.Subscribe([&] {
        trace.push_back("update");
        // Work posted during update runs in the same step, but only after the routines waiting for
        // the next frame have gone on.
        loop.queue().Post([&] { trace.push_back("posted"); });
    });
    loop.draw.Subscribe([&] { trace.push_back("draw"); });
    scheduler.Start([&]() -> Routine {
        co_await WaitNextFrame();
        trace.push_back("next-frame");
        co_await WaitEndOfFrame();
        trace.push_back("end-of-frame");
    });
    // 0.02 s is exactly one fixed tick, so "tick" appears once.
    loop.Step(0.02);
    EXPECT_EQ(trace, (Trace{"input", "tick", "update", "next-frame", "posted", "draw", "end-of-frame"}));
}

TEST(Scheduler, NextFrameWaitsForALaterFrameEvenWhenStartedMidFrame) {
    FrameLoop loop;
    Scheduler scheduler(loop);
    std::vector<uint64_t> frames;
    bool started = false;
    loop.update.Subscribe([&] {
        // update fires every frame, but the routine must be started only in the first.
        if (started) return;
        started = true;
        scheduler.Start([&]() -> Routine {
            frames.push_back(loop.clock().frameCount());
            // The routines' stage of frame 1 is still to come, because update runs before it. The
            // wait must not end there, or 1 would be recorded twice.
            co_await WaitNextFrame();
            frames.push_back(loop.clock().frameCount());
            co_await WaitNextFrame();
            frames.push_back(loop.clock().frameCount());
        });
    });
    loop.StepFrames(3, 0.1);
    EXPECT_EQ(frames, (std::vector<uint64_t>{1, 2, 3}));
}

TEST(Scheduler, EndOfFrameResumesAfterDrawingOncePerFrame) {
    FrameLoop loop;
    Scheduler scheduler(loop);
    Trace trace;
    loop.draw.Subscribe([&] { trace.push_back("draw" + std::to_string(loop.clock().frameCount())); });
    scheduler.Start([&]() -> Routine {
        for (int i = 0; i < 2; ++i) {
            // The second wait begins inside the end-of-frame stage of frame 1 and must last until
            // that of frame 2. Nothing follows "draw3" because the routine has ended by then.
            co_await WaitEndOfFrame();
            trace.push_back("end" + std::to_string(loop.clock().frameCount()));
        }
    });
    loop.StepFrames(3, 0.1);
    EXPECT_EQ(trace, (Trace{"draw1", "end1", "draw2", "end2", "draw3"}));
}

TEST(Scheduler, TimeScaleHoldsGameTimeWaitsButNotRealTimeWaits) {
    FrameLoop loop;
    Scheduler scheduler(loop);
    int scaledAt = -1, realAt = -1;
    scheduler.Start([&]() -> Routine {
        co_await WaitSeconds(0.5);
        scaledAt = int(loop.clock().frameCount());
    });
    scheduler.Start([&]() -> Routine {
        co_await WaitRealSeconds(0.5);
        realAt = int(loop.clock().frameCount());
    });
    // With a scale of 0 the frames still count and real time still runs: five frames of 0.1 s end
    // the real wait in frame 5, while game time stays at 0.
    loop.clock().SetTimeScale(0);
    loop.StepFrames(5, 0.1);
    EXPECT_EQ(realAt, 5);
    EXPECT_EQ(scaledAt, -1);
    EXPECT_DOUBLE_EQ(loop.clock().time(), 0.0);
    loop.clock().SetTimeScale(2);
    loop.StepFrames(3, 0.1);  // 0.2 s of game time per frame
    // Game time is 0.4 s after frame 7 and 0.6 s after frame 8, the first frame to reach the 0.5 s
    // waited for.
    EXPECT_EQ(scaledAt, 8);
}

TEST(Scheduler, ZeroWaitStillTakesOneFrame) {
    FrameLoop loop;
    Scheduler scheduler(loop);
    int at = -1;
    // Unlike WaitUntil with a condition that already holds, a wait of zero seconds always suspends
    // the routine.
    scheduler.Start(WaitThenMark(0, at, loop.clock()));
    EXPECT_EQ(at, -1);
    loop.Step(0.1);
    EXPECT_EQ(at, 1);
}

TEST(Scheduler, WaitUntilGoesOnAtOnceOrInTheFirstFrameTheConditionHolds) {
    FrameLoop loop;
    Scheduler scheduler(loop);
    bool flag = false;
    Trace trace;
    scheduler.Start([&]() -> Routine {
        co_await WaitUntil([] { return true; });
        trace.push_back("at once");
        co_await WaitUntil([&] { return flag; });
        trace.push_back("flag at " + std::to_string(loop.clock().frameCount()));
        co_await WaitWhile([&] { return flag; });
        trace.push_back("cleared at " + std::to_string(loop.clock().frameCount()));
    });
    EXPECT_EQ(trace, (Trace{"at once"}));
    loop.StepFrames(2, 0.1);
    // update runs before the routines, so they see the new flag in the same frame. It is true in
    // frames 3 and 4 and false from frame 5, which ends WaitWhile there.
    loop.update.Subscribe([&] { flag = loop.clock().frameCount() < 5; });
    loop.Step(0.1);
    EXPECT_EQ(trace.back(), "flag at 3");
    loop.StepFrames(2, 0.1);
    EXPECT_EQ(trace.back(), "cleared at 5");
}

// With frames at 0 the loop never waits, and the child ends within the call that started it.
Routine Child(Trace& trace, const GameClock& clock, int frames) {
    trace.push_back("child start");
    for (int i = 0; i < frames; ++i) co_await WaitNextFrame();
    trace.push_back("child end " + std::to_string(clock.frameCount()));
}

TEST(Scheduler, AwaitingARoutineStartsItAndGoesOnWhenItEnds) {
    FrameLoop loop;
    Scheduler scheduler(loop);
    Trace trace;
    scheduler.Start([&]() -> Routine {
        co_await Child(trace, loop.clock(), 0);  // ends without waiting: no frame lost
        trace.push_back("after quick " + std::to_string(loop.clock().frameCount()));
        // The child ends in frame 2 and the awaiting routine goes on in that same frame, so
        // handing control back costs no frame either.
        co_await Child(trace, loop.clock(), 2);
        trace.push_back("after slow " + std::to_string(loop.clock().frameCount()));
    });
    loop.StepFrames(3, 0.1);
    EXPECT_EQ(trace,
              (Trace{"child start", "child end 0", "after quick 0", "child start", "child end 2", "after slow 2"}));
}

TEST(Scheduler, AwaitingAHandleOfAnotherSchedulerAndOfAStoppedRoutine) {
    FrameLoop loop;
    // The order matters: a is built first and is resumed before b in each step.
    Scheduler a(loop), b(loop);
    Trace trace;
    // This routine ends in frame 2, when a has already had its turn, so a sees it only in frame 3.
    RoutineHandle other = b.Start(Child(trace, loop.clock(), 2));
    RoutineHandle forever = b.Start([]() -> Routine { co_await WaitUntil([] { return false; }); });
    a.Start([&]() -> Routine {
        co_await other;
        trace.push_back("saw other end at " + std::to_string(loop.clock().frameCount()));
        co_await forever;
        trace.push_back("saw stop at " + std::to_string(loop.clock().frameCount()));
    });
    loop.StepFrames(4, 0.1);
    // The other scheduler's routine is noticed in the frame after it ended (a runs before b).
    EXPECT_EQ(trace.back(), "saw other end at 3");
    // A stopped routine must count as ended for those awaiting its handle, or they would wait for
    // good. The stop comes after frame 4, so a notices it in frame 5.
    forever.Stop();
    loop.Step(0.1);
    EXPECT_EQ(trace.back(), "saw stop at 5");
}

TEST(Scheduler, StoppingDestroysTheRoutineAndItsLocals) {
    FrameLoop loop;
    Scheduler scheduler(loop);
    int destroyed = 0, resumed = 0;
    auto make = [&]() -> Routine {
        Marker m(destroyed);
        co_await WaitSeconds(10);
        ++resumed;
    };
    RoutineHandle one = scheduler.Start(make);
    scheduler.Start(make);
    scheduler.Start(make);
    EXPECT_EQ(scheduler.RunningCount(), 3u);
    scheduler.Stop(one);
    EXPECT_FALSE(one.IsRunning());
    EXPECT_EQ(destroyed, 1);
    scheduler.StopAll();
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(scheduler.RunningCount(), 0u);
    // 200 steps are 20 s, twice the wait, so a routine that had survived its stop would have
    // raised resumed.
    loop.StepFrames(200, 0.1);
    EXPECT_EQ(resumed, 0);
    one.Stop();  // stopping again is harmless
}

TEST(Scheduler, ARoutineStoppingItselfEndsAtItsNextWait) {
    FrameLoop loop;
    Scheduler scheduler(loop);
    int destroyed = 0;
    Trace trace;
    RoutineHandle self;
    self = scheduler.Start([&]() -> Routine {
        Marker m(destroyed);
        // This wait has to come before self is used: Start runs the first part before it returns,
        // when self is not yet assigned.
        co_await WaitNextFrame();
        // The routine is running, so its frame cannot be destroyed here. The stop takes effect at
        // the next wait, which also destroys m.
        self.Stop();
        trace.push_back("still running until the wait");
        co_await WaitNextFrame();
        trace.push_back("never");
    });
    loop.StepFrames(3, 0.1);
    EXPECT_EQ(trace, (Trace{"still running until the wait"}));
    EXPECT_EQ(destroyed, 1);
}

TEST(Scheduler, StoppingAParentStopsTheRoutineItIsAwaiting) {
    FrameLoop loop;
    Scheduler scheduler(loop);
    int destroyed = 0;
    // child is a named lambda because a coroutine reads captures through the closure object, which
    // must therefore outlive the routine.
    auto child = [&]() -> Routine {
        Marker m(destroyed);
        co_await WaitSeconds(100);
    };
    RoutineHandle parent = scheduler.Start([&]() -> Routine { co_await child(); });
    // An awaited routine counts as running beside the one awaiting it. The test holds no handle to
    // the child, so only the parent's stop can reach it.
    EXPECT_EQ(scheduler.RunningCount(), 2u);
    parent.Stop();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(scheduler.RunningCount(), 0u);
}

TEST(Scheduler, DestroyingTheSchedulerDestroysItsRoutines) {
    FrameLoop loop;
    int destroyed = 0;
    // Declared outside the block so that it outlives the scheduler. IsRunning and Stop must still
    // work on it then.
    RoutineHandle handle;
    {
        Scheduler scheduler(loop);
        handle = scheduler.Start([&]() -> Routine {
            Marker m(destroyed);
            co_await WaitSeconds(100);
        });
        scheduler.Start([&]() -> Routine {
            Marker m(destroyed);
            co_await WaitEndOfFrame();
        });
        loop.Step(0.1);
        EXPECT_EQ(destroyed, 1);  // the end-of-frame one finished
    }
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(handle.IsRunning());
    handle.Stop();
    loop.StepFrames(3, 0.1);  // the loop forgets the dead scheduler
}

TEST(Scheduler, ARoutineMayDestroyItsOwnScheduler) {
    // A scene change from inside one of the scene's routines.
    FrameLoop loop;
    auto scene = std::make_unique<Scheduler>(loop);
    int destroyed = 0;
    Trace trace;
    scene->Start([&]() -> Routine {
        Marker m(destroyed);
        co_await WaitSeconds(100);
    });
    scene->Start([&]() -> Routine {
        Marker m(destroyed);
        co_await WaitNextFrame();
        // This destroys the scheduler that is resuming this very routine. The waiting routine goes
        // at once, but this one still uses trace through its captures, so its frame and its
        // callable must last until its next wait.
        scene.reset();
        trace.push_back("goes on until its next wait");
        co_await WaitNextFrame();
        trace.push_back("never");
    });
    // Built after the scene, so its turn in the frame comes after the scene's. Three runs in three
    // frames show that losing a scheduler in mid-step does not make the loop skip the next one.
    Scheduler later(loop);
    int laterRuns = 0;
    later.Start([&]() -> Routine {
        for (;;) {
            co_await WaitNextFrame();
            ++laterRuns;
        }
    });
    loop.StepFrames(3, 0.1);
    EXPECT_EQ(trace, (Trace{"goes on until its next wait"}));
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(laterRuns, 3);
}

TEST(Scheduler, RoutinesMayStartOthersAndTheNewOnesRunAtOnce) {
    FrameLoop loop;
    Scheduler scheduler(loop);
    Trace trace;
    scheduler.Start([&]() -> Routine {
        co_await WaitNextFrame();
        // The inner routine's first part runs inside this call, before "outer goes on". Its wait
        // starts in frame 1 and so ends in frame 2, not later in the same frame.
        scheduler.Start([&]() -> Routine {
            trace.push_back("inner first part");
            co_await WaitNextFrame();
            trace.push_back("inner frame " + std::to_string(loop.clock().frameCount()));
        });
        trace.push_back("outer goes on");
    });
    loop.StepFrames(3, 0.1);
    EXPECT_EQ(trace, (Trace{"inner first part", "outer goes on", "inner frame 2"}));
}

TEST(Scheduler, AnErrorInARoutineIsLoggedAndEndsOnlyThatRoutine) {
    FrameLoop loop;
    Scheduler scheduler(loop);
    LogCapture log;
    int other = 0;
    auto failing = scheduler.Start([&]() -> Routine {
        co_await WaitNextFrame();
        // Thrown while the scheduler resumes the routine in frame 1. It must not leave Step, or
        // the counting routine would not reach 3.
        throw std::runtime_error("bad frame");
    });
    scheduler.Start([&]() -> Routine {
        for (int i = 0; i < 3; ++i) {
            co_await WaitNextFrame();
            ++other;
        }
    });
    loop.StepFrames(3, 0.1);
    EXPECT_TRUE(log.Has(LogLevel::Error, "routine: unhandled error: bad frame"));
    EXPECT_FALSE(failing.IsRunning());
    EXPECT_EQ(other, 3);
}

TEST(Scheduler, StartWithACallableKeepsItsCapturesAlive) {
    FrameLoop loop;
    Scheduler scheduler(loop);
    std::string seen;
    {
        auto text = std::make_shared<std::string>("kept");
        // The temporary lambda and the local text are both gone before the first step. The routine
        // reads its captures through the lambda object, so Start has to keep that object for as
        // long as the routine lives.
        scheduler.Start([text, &seen]() -> Routine {
            co_await WaitNextFrame();
            seen = *text;
        });
    }
    loop.Step(0.1);
    EXPECT_EQ(seen, "kept");
}

TEST(Scheduler, StandaloneSchedulerIsSteppedByItsOwner) {
    GameClock clock;
    Scheduler scheduler(clock);
    int at = -1;
    scheduler.Start(WaitThenMark(0.3, at, clock));
    for (int i = 0; i < 3; ++i) {
        // Without a loop the owner keeps the order itself: first advance the clock, then resume
        // the frame waits, then the end-of-frame ones.
        clock.Advance(0.1);
        scheduler.ResumeFrame();
        scheduler.ResumeEndOfFrame();
    }
    EXPECT_EQ(at, 3);
}

TEST(FixedTicker, RunsFiftyTicksPerSecondOfGameTime) {
    struct Case {
        double dt;
        int frames;
        double scale;
        uint64_t ticks;
    };
    // A tick is 0.02 s of game time. One long frame of 1 s must catch up all 50 ticks, and short
    // frames add up: five of 0.004 s make one tick, four make 0.016 s and none. Ten frames of 0.1
    // s at half scale are 0.5 s, so 25 ticks. Sixty frames of 1/60 s must give 50 despite
    // rounding.
    const Case cases[] = {
        {1.0, 1, 1, 50},    {0.02, 50, 1, 50}, {0.004, 5, 1, 1},      {0.004, 4, 1, 0},
        {0.1, 10, 0.5, 25}, {0.1, 10, 0, 0},   {1.0 / 60, 60, 1, 50},
    };
    for (const Case& c : cases) {
        FrameLoop loop;
        loop.clock().SetTimeScale(c.scale);
        int seen = 0;
        loop.fixedTicks().Subscribe([&] { ++seen; });
        loop.StepFrames(c.frames, c.dt);
        EXPECT_EQ(loop.fixedTicks().tickCount(), c.ticks) << c.dt << " x" << c.frames << " scale " << c.scale;
        EXPECT_EQ(uint64_t(seen), c.ticks);
    }
}

TEST(FixedTicker, PeriodicWorkCountsTicks) {
    FrameLoop loop;
    int rotations = 0, ticks = 0;
    loop.fixedTicks().Subscribe([&] {
        // The count reaches 251 once in 500 ticks; the next rotation would come at tick 502.
        if (++ticks % 251 == 0) ++rotations;
    });
    loop.StepFrames(600, 1.0 / 60);  // 10 s = 500 ticks
    EXPECT_EQ(ticks, 500);
    EXPECT_EQ(rotations, 1);
}

TEST(GameClock, CountsFramesAndTime) {
    GameClock clock;
    EXPECT_EQ(clock.frameCount(), 0u);
    clock.SetTimeScale(0.5);
    clock.Advance(0.2);
    clock.Advance(-1);  // a clock going backwards counts as no time
    // The negative step still counts as a frame, but it leaves both times alone and sets the delta
    // to zero.
    EXPECT_EQ(clock.frameCount(), 2u);
    EXPECT_DOUBLE_EQ(clock.time(), 0.1);
    EXPECT_DOUBLE_EQ(clock.unscaledTime(), 0.2);
    EXPECT_DOUBLE_EQ(clock.deltaTime(), 0.0);
    // A negative scale is raised to zero, so game time can stand still but not run backwards.
    clock.SetTimeScale(-3);
    EXPECT_DOUBLE_EQ(clock.timeScale(), 0.0);
}

TEST(MainThreadQueue, WaitForPostedWakesOnAPostFromAnotherThreadAndLeavesTheWorkForTheFrame) {
    MainThreadQueue queue;
    EXPECT_FALSE(queue.WaitForPosted(0));
    // A plain bool is enough: the worker only posts the function, and RunPending on this thread
    // runs it.
    bool ran = false;
    std::thread worker([&] { queue.Post([&] { ran = true; }); });
    // The large number is only an upper limit, since the wait ends as soon as something is posted.
    // It takes nothing from the queue, so one entry is still pending afterwards.
    EXPECT_TRUE(queue.WaitForPosted(60'000));
    worker.join();
    EXPECT_FALSE(ran);
    EXPECT_EQ(queue.PendingCount(), 1u);
    EXPECT_EQ(queue.RunPending(), 1u);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace lumen
