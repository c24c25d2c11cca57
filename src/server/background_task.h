// Work that must not hold the main thread (an exchange retried until it is answered, a
// server measurement) run on a worker thread, its result awaited from a routine:
//   auto task = BackgroundTask<std::string>::Run([](std::stop_token stop) { return ...; });
//   co_await task.Wait();
//   use(task.Result());
// Dropping the task (its routine stopped with the scene) asks the work to stop.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "platform/routine.h"

namespace lumen {

template <class T>
class BackgroundTask {
public:
    static BackgroundTask Run(std::function<T(std::stop_token)> work) {
        auto state = std::make_shared<State>();
        std::thread([state, work = std::move(work)] {
            T result = work(state->stop.get_token());
            std::lock_guard lock(state->mutex);
            state->result = std::move(result);
        }).detach();
        return BackgroundTask(std::move(state));
    }

    BackgroundTask(BackgroundTask&&) noexcept = default;
    BackgroundTask& operator=(BackgroundTask&&) noexcept = default;
    ~BackgroundTask() {
        if (state_) state_->stop.request_stop();
    }

    bool Ready() const {
        std::lock_guard lock(state_->mutex);
        return state_->result.has_value();
    }
    /// A default value until Ready.
    T Result() const {
        std::lock_guard lock(state_->mutex);
        return state_->result.value_or(T{});
    }
    /// Goes on in the first routine step where the result is there.
    routine_detail::PredicateAwaiter Wait() const {
        std::shared_ptr<State> state = state_;
        return WaitUntil([state] {
            std::lock_guard lock(state->mutex);
            return state->result.has_value();
        });
    }

private:
    struct State {
        std::mutex mutex;
        std::optional<T> result;
        std::stop_source stop;
    };
    explicit BackgroundTask(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace lumen
