// [SECTION] core: starting, resuming, stopping  [SECTION] waits  [SECTION] Scheduler, handles
#include "platform/scheduler.h"

#include <exception>
#include <string>

#include "platform/debug_log.h"
#include "platform/frame_loop.h"
#include "platform/routine_core.h"

namespace lumen {
namespace routine_detail {
namespace {

// Sums of frame deltas drift by a few ulps; 23 frames of 0.1 s must end a 2.3 s wait.
constexpr double kTimeAllowance = 1e-9;

// Entries are erased only when the outermost guard ends. ResumeFrame (depth 1) calls Resume (2),
// which may call Destroy (3); Compact runs once depth is back at 0. Until then indexes and Entry
// references held further up the call stack stay valid.
struct DepthGuard {
    explicit DepthGuard(Core& c) : core(c) { ++core.depth; }
    ~DepthGuard() {
        if (--core.depth == 0) core.Compact();
    }
    Core& core;
};

}  // namespace

// [SECTION] core

RoutineHandle Core::Start(Routine routine, std::shared_ptr<void> keepAlive) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (!ownerAlive) {
        // The scheduler is being destroyed (a routine's local started one): nothing may run.
        h.destroy();
        return {};
    }
    auto entry = std::make_unique<Entry>();
    entry->id = ++lastId;
    entry->core = this;
    entry->handle = h;
    entry->keepAlive = std::move(keepAlive);
    // Set before the first Resume, because the routine's body runs inside that call and BeginWait
    // needs the entry to record a wait.
    h.promise().entry = entry.get();
    Entry* e = entry.get();
    entries.push_back(std::move(entry));
    // Both are taken before Resume: the routine may end there and its entry be erased, so e must
    // not be touched afterwards. A handle to an ended routine just reports that it is not running.
    auto self = shared_from_this();
    uint64_t id = e->id;
    Resume(*e);
    return RoutineHandle(self, id);
}

void Core::Resume(Entry& e, bool counted) {
    if (e.running || e.dead || e.killRequested) return;
    auto keep = shared_from_this();  // the Scheduler may be destroyed while the routine runs
    DepthGuard guard(*this);
    // Cleared before the routine runs, since BeginWait records the next wait during
    // handle.resume(); clearing later would lose it.
    e.wait = WaitSpec{};
    if (counted) ++resumes;
    e.running = true;
    e.handle.resume();
    e.running = false;
    // Read before Destroy, which empties the handle. Only a routine that ran to its end wakes its
    // waiters here; those of a stopped one are noticed by ResumeFrame.
    const bool finished = e.handle.done();
    if (finished || e.killRequested) Destroy(e);
    if (finished) WakeWaitersOf(e.id);
}

void Core::Destroy(Entry& e) {
    if (e.dead) return;
    // Marked first, so that a destructor of a local that stops this same routine returns at once
    // instead of destroying the frame twice.
    e.dead = true;
    Routine::Handle h = std::exchange(e.handle, {});
    DepthGuard guard(*this);  // destructors of the routine's locals may call back in
    if (h) h.destroy();
    // Released after the coroutine frame, whose locals may still use the lambda's captures while
    // they are destroyed.
    e.keepAlive.reset();
    // A routine it was awaiting with co_await Child() is part of it.
    if (e.childId != 0) {
        if (Entry* child = Find(e.childId)) Stop(*child);
    }
}

// A coroutine frame must not be destroyed while it executes, so a running routine is only flagged
// and Resume destroys it once it has suspended.
void Core::Stop(Entry& e) {
    if (e.dead) return;
    if (e.running) {
        e.killRequested = true;
    } else {
        Destroy(e);
    }
}

void Core::StopAll() {
    DepthGuard guard(*this);
    // Destructors may start routines and grow the vector, so the loop goes by index and reads the
    // size each time; iterators could be invalidated.
    for (size_t i = 0; i < entries.size(); ++i) Stop(*entries[i]);
}

void Core::WakeWaitersOf(uint64_t id) {
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry& w = *entries[i];
        if (w.dead || w.running || w.wait.kind != WaitKind::Routine || w.targetId != id) continue;
        // Ids are counted per Core, so the same number in another Core is a different routine.
        if (w.targetCore.lock().get() != this) continue;
        Resume(w);
    }
}

void Core::ResumeFrame() {
    auto keep = shared_from_this();
    DepthGuard guard(*this);
    ++serial;
    const uint64_t frame = clock->frameCount();
    const size_t count = entries.size();  // routines started during this step wait for the next
    for (size_t i = 0; i < count && ownerAlive; ++i) {
        Entry& e = *entries[i];
        if (e.dead || e.running || e.killRequested) continue;
        bool due = false;
        switch (e.wait.kind) {
            case WaitKind::NextFrame:
            case WaitKind::AnyFrame: due = frame > e.waitFrame; break;
            case WaitKind::Seconds:
                // A 0.5 s wait begun at time 2.0 is due at 2.5. The frame test comes first, so
                // even a wait of 0 s lasts until a later frame.
                due = frame > e.waitFrame && clock->time() - e.waitStart + kTimeAllowance >= e.wait.seconds;
                break;
            case WaitKind::RealSeconds:
                due = frame > e.waitFrame && clock->unscaledTime() - e.waitStart + kTimeAllowance >= e.wait.seconds;
                break;
            case WaitKind::Predicate:
                if (frame > e.waitFrame) {
                    try {
                        due = e.wait.predicate();
                    } catch (const std::exception& ex) {
                        DebugLog::Error(std::string("routine: wait condition failed: ") + ex.what());
                        Stop(e);
                    } catch (...) {
                        DebugLog::Error("routine: wait condition failed");
                        Stop(e);
                    }
                }
                break;
            case WaitKind::Routine: {
                // Routines of other schedulers (and stopped ones) are noticed here.
                auto target = e.targetCore.lock();
                due = !target || !target->IsRunning(e.targetId);
                break;
            }
            case WaitKind::EndOfFrame:
            case WaitKind::None: break;
        }
        // The condition may itself have stopped this routine, hence the second look at dead.
        // AnyFrame waits are resumed without adding to resumes.
        if (due && !e.dead) Resume(e, e.wait.kind != WaitKind::AnyFrame);
    }
}

void Core::ResumeEndOfFrame() {
    auto keep = shared_from_this();
    DepthGuard guard(*this);
    // If ResumeFrame raises serial to 7, a wait begun there stores 7 and is due in this step, 8.
    // One begun during this step stores 8 and is left for a later call.
    const uint64_t step = ++serial;
    const size_t count = entries.size();
    for (size_t i = 0; i < count && ownerAlive; ++i) {
        Entry& e = *entries[i];
        if (e.dead || e.running || e.killRequested) continue;
        // A wait begun during this very step belongs to the next frame's end.
        if (e.wait.kind == WaitKind::EndOfFrame && e.waitSerial < step) Resume(e);
    }
}

void Core::Compact() {
    std::erase_if(entries, [](const std::unique_ptr<Entry>& e) { return e->dead; });
}

// May return an entry that is dead but not yet erased; Stop ignores those.
Entry* Core::Find(uint64_t id) {
    for (auto& e : entries) {
        if (e->id == id) return e.get();
    }
    return nullptr;
}

bool Core::IsRunning(uint64_t id) const {
    for (const auto& e : entries) {
        if (e->id == id) return !e->dead && !e->killRequested;
    }
    return false;
}

// [SECTION] waits

void BeginWait(Entry* entry, WaitSpec request) {
    if (!entry) return;
    const GameClock& clock = *entry->core->clock;
    entry->waitFrame = clock.frameCount();
    entry->waitSerial = entry->core->serial;
    entry->waitStart = request.kind == WaitKind::RealSeconds ? clock.unscaledTime() : clock.time();
    entry->targetCore.reset();
    entry->targetId = 0;
    entry->childId = 0;
    entry->wait = std::move(request);
}

// True means the parent stays suspended, false that it continues at once. The child runs up to its
// first wait inside Start, so it may already have ended here.
bool StartChildAndWait(Entry* parent, Routine child) {
    if (!parent) return false;
    Core* core = parent->core;
    RoutineHandle started = core->Start(std::move(child), nullptr);
    if (parent->killRequested) return true;  // the owner destroys it as soon as it is suspended
    if (!started.IsRunning()) return false;  // ended without waiting: go straight on
    WaitForRoutine(parent, started);
    // Must follow WaitForRoutine, whose BeginWait resets childId. Destroy uses it to stop the
    // child along with its parent.
    parent->childId = started.id_;
    return true;
}

bool WaitForRoutine(Entry* waiter, const RoutineHandle& target) {
    if (!waiter) return false;
    // BeginWait clears the target, so the target is filled in afterwards. One that has already
    // ended is accepted: the next ResumeFrame finds it not running and resumes the waiter.
    BeginWait(waiter, WaitSpec{WaitKind::Routine, 0, {}});
    waiter->targetCore = target.core_;
    waiter->targetId = target.id_;
    return true;
}

}  // namespace routine_detail

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrown only to learn its type. The error stops here, so the routine counts as finished
        // and its waiters are woken.
        throw;
    } catch (const std::exception& ex) {
        DebugLog::Error(std::string("routine: unhandled error: ") + ex.what());
    } catch (...) {
        DebugLog::Error("routine: unhandled error");
    }
}

// [SECTION] Scheduler, handles

bool RoutineHandle::IsRunning() const {
    auto core = core_.lock();
    return core && core->IsRunning(id_);
}

void RoutineHandle::Stop() const {
    auto core = core_.lock();
    if (!core) return;
    if (auto* e = core->Find(id_)) {
        // Declared after core, so the guard is released while the Core still exists.
        routine_detail::DepthGuard guard(*core);
        core->Stop(*e);
    }
}

Scheduler::Scheduler(FrameLoop& loop) : core_(std::make_shared<routine_detail::Core>(loop.clock())) {
    loop.Attach(core_);
}

Scheduler::Scheduler(const GameClock& clock) : core_(std::make_shared<routine_detail::Core>(clock)) {}

Scheduler::~Scheduler() {
    auto core = core_;  // kept for the sweep; routines on the call stack keep their own reference
    // Cleared before the sweep, so that Start refuses routines launched by destructors and a step
    // in progress ends its loop.
    core->ownerAlive = false;
    core->StopAll();
}

RoutineHandle Scheduler::Start(Routine routine) { return core_->Start(std::move(routine), nullptr); }

RoutineHandle Scheduler::StartKeeping(Routine routine, std::shared_ptr<void> keepAlive) {
    return core_->Start(std::move(routine), std::move(keepAlive));
}

void Scheduler::Stop(const RoutineHandle& handle) { handle.Stop(); }

void Scheduler::StopAll() { core_->StopAll(); }

size_t Scheduler::RunningCount() const {
    size_t n = 0;
    for (const auto& e : core_->entries) {
        // During a step, ended entries can still be in the list, so its size would count too many.
        if (!e->dead && !e->killRequested) ++n;
    }
    return n;
}

void Scheduler::ResumeFrame() { core_->ResumeFrame(); }

void Scheduler::ResumeEndOfFrame() { core_->ResumeEndOfFrame(); }

}  // namespace lumen
