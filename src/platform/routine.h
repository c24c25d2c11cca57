// Routines: C++20 coroutines that run on the main thread and wait for frames, time, the end of
// a frame, a condition or another routine. A Scheduler owns them (see platform/scheduler.h).
//
//   Routine FadeOut(View& view) {
//       for (double t = 0; t < 1; t += 0.1) { view.SetOpacity(1 - t); co_await WaitNextFrame(); }
//       co_await WaitSeconds(0.5);              // game time (time scale applies)
//       co_await WaitUntil([&] { return view.Idle(); });
//       co_await OtherRoutine();                // starts it on the same scheduler and waits
//   }
//
// Parameters are copied into the routine; references (and lambda captures) must outlive it.
// Scheduler::Start(callable) keeps a capturing lambda alive for as long as its routine runs.
//
// Compiler trap (GCC 12): a lambda that captures a local by copy, written inside the co_await
// expression itself (`co_await WaitUntil([state] { ... })`), has that captured copy destroyed
// when the wait ends, freeing what the routine still uses. Build the predicate first
// (`auto ready = [state] { ... }; co_await WaitUntil(ready);`) or capture by reference.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace lumen {

class Routine;
class RoutineHandle;

namespace routine_detail {

struct Core;
struct Entry;

enum class WaitKind { None, NextFrame, AnyFrame, Seconds, RealSeconds, EndOfFrame, Predicate, Routine };

struct WaitSpec {
    WaitKind kind = WaitKind::None;
    double seconds = 0;
    std::function<bool()> predicate;
};

void BeginWait(Entry* entry, WaitSpec request);
bool StartChildAndWait(Entry* parent, Routine child);
bool WaitForRoutine(Entry* waiter, const RoutineHandle& target);

}  // namespace routine_detail

/// Refers to a started routine without owning it; stays safe after the routine or its
/// scheduler is gone.
class RoutineHandle {
public:
    RoutineHandle() = default;

    /// True until the routine ends, is stopped or its scheduler is destroyed.
    bool IsRunning() const;
    /// Stops the routine; a routine stopping itself ends at its next wait.
    void Stop() const;

    struct Awaiter;
    /// Waits until the routine is no longer running.
    Awaiter operator co_await() const;

private:
    friend struct routine_detail::Core;
    friend bool routine_detail::WaitForRoutine(routine_detail::Entry*, const RoutineHandle&);
    friend bool routine_detail::StartChildAndWait(routine_detail::Entry*, Routine);
    RoutineHandle(std::weak_ptr<routine_detail::Core> core, uint64_t id) : core_(std::move(core)), id_(id) {}

    std::weak_ptr<routine_detail::Core> core_;
    uint64_t id_ = 0;
};

class Routine {
public:
    struct promise_type {
        routine_detail::Entry* entry = nullptr;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        // Suspended at first; Scheduler::Start runs it up to its first wait.
        std::suspend_always initial_suspend() noexcept { return {}; }
        // The scheduler destroys the frame once it sees the routine done.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        /// Logs the error; the routine ends, the game goes on.
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    /// A routine never started is destroyed with its object.
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    bool valid() const { return bool(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

    struct StartAndWait;
    /// Awaiting a routine that was not started starts it on the awaiting routine's scheduler
    /// and waits until it ends (at once when it ends without waiting).
    StartAndWait operator co_await() &&;

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

struct Routine::StartAndWait {
    Routine child;
    bool await_ready() const noexcept { return !child.valid(); }
    bool await_suspend(Handle parent) {
        return routine_detail::StartChildAndWait(parent.promise().entry, std::move(child));
    }
    void await_resume() const noexcept {}
};

inline Routine::StartAndWait Routine::operator co_await() && { return StartAndWait{std::move(*this)}; }

struct RoutineHandle::Awaiter {
    RoutineHandle target;
    bool await_ready() const { return !target.IsRunning(); }
    bool await_suspend(Routine::Handle h) { return routine_detail::WaitForRoutine(h.promise().entry, target); }
    void await_resume() const noexcept {}
};

inline RoutineHandle::Awaiter RoutineHandle::operator co_await() const { return Awaiter{*this}; }

namespace routine_detail {

struct WaitAwaiter {
    WaitSpec request;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h) {
        BeginWait(h.promise().entry, std::move(request));
        return true;
    }
    void await_resume() const noexcept {}
};

struct PredicateAwaiter {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    bool await_suspend(Routine::Handle h) {
        BeginWait(h.promise().entry, WaitSpec{WaitKind::Predicate, 0, std::move(predicate)});
        return true;
    }
    void await_resume() const noexcept {}
};

}  // namespace routine_detail

/// Resumes in the next frame's routine step.
inline routine_detail::WaitAwaiter WaitNextFrame() { return {{routine_detail::WaitKind::NextFrame, 0, {}}}; }
/// Resumes in the next frame that runs, without asking for one: a loop that lets a still
/// screen wait for input may make it wait. For a routine that follows something which moves
/// only now and then (what it changes on screen asks for the frames that follow).
inline routine_detail::WaitAwaiter WaitAnyFrame() { return {{routine_detail::WaitKind::AnyFrame, 0, {}}}; }
/// Resumes in the first frame by which this many seconds of game time have passed (at least
/// one frame later). The time scale applies; a scale of 0 holds the routine.
inline routine_detail::WaitAwaiter WaitSeconds(double seconds) {
    return {{routine_detail::WaitKind::Seconds, seconds, {}}};
}
/// As WaitSeconds, in real time: the time scale does not apply.
inline routine_detail::WaitAwaiter WaitRealSeconds(double seconds) {
    return {{routine_detail::WaitKind::RealSeconds, seconds, {}}};
}
/// Resumes after this frame has been drawn (or the next frame's, when already past that point).
inline routine_detail::WaitAwaiter WaitEndOfFrame() { return {{routine_detail::WaitKind::EndOfFrame, 0, {}}}; }
/// Goes on at once when the condition holds; otherwise resumes in the first frame's routine
/// step where it holds.
inline routine_detail::PredicateAwaiter WaitUntil(std::function<bool()> condition) { return {std::move(condition)}; }
inline routine_detail::PredicateAwaiter WaitWhile(std::function<bool()> condition) {
    return {[c = std::move(condition)] { return !c(); }};
}

}  // namespace lumen
