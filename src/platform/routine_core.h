// Internal to the routine scheduler (scheduler.cpp, frame_loop.cpp): the shared state that
// outlives a Scheduler object while one of its routines is still on the call stack.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/game_clock.h"
#include "platform/routine.h"

namespace lumen::routine_detail {

struct Entry {
    uint64_t id = 0;
    Core* core = nullptr;
    Routine::Handle handle;
    std::shared_ptr<void> keepAlive;  // a callable the routine came from; released after the frame

    WaitSpec wait;
    std::weak_ptr<Core> targetCore;  // for WaitKind::Routine
    uint64_t targetId = 0;
    uint64_t childId = 0;     // a routine it started by awaiting it; stopped along with it
    uint64_t waitFrame = 0;   // frame in which the wait began
    uint64_t waitSerial = 0;  // resume step in which the wait began (end-of-frame waits)
    double waitStart = 0;     // clock time at which a timed wait began

    bool running = false;        // on the call stack: its frame must not be destroyed now
    bool killRequested = false;  // stopped while running: destroy once it suspends
    bool dead = false;           // frame destroyed (or being destroyed)
};

struct Core : std::enable_shared_from_this<Core> {
    explicit Core(const GameClock& c) : clock(&c) {}

    const GameClock* clock;
    std::vector<std::unique_ptr<Entry>> entries;  // creation order; dead ones compacted away
    uint64_t lastId = 0;
    uint64_t serial = 0;   // counts resume steps
    uint64_t resumes = 0;  // counts routines resumed (the frame loop's "something happened")
    int depth = 0;         // nesting of resumes and sweeps; entries are compacted only at 0
    bool ownerAlive = true;

    RoutineHandle Start(Routine routine, std::shared_ptr<void> keepAlive);
    /// `counted`: whether it counts as something having happened in the frame.
    void Resume(Entry& e, bool counted = true);
    void Destroy(Entry& e);
    void Stop(Entry& e);
    void StopAll();
    void WakeWaitersOf(uint64_t id);
    void ResumeFrame();
    void ResumeEndOfFrame();
    void Compact();
    Entry* Find(uint64_t id);
    bool IsRunning(uint64_t id) const;
};

}  // namespace lumen::routine_detail
