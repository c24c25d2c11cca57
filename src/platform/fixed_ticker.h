// Fixed-rate ticks: 50 per second of game time, run from an accumulator once per frame.
// Periodic work counts ticks ("every 251 ticks") instead of measuring time.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/event.h"

namespace lumen {

class FixedTicker {
public:
    static constexpr int kTicksPerSecond = 50;
    static constexpr double kTickSeconds = 1.0 / kTicksPerSecond;

    /// Handlers run once per tick, in subscription order.
    SubscriptionId Subscribe(std::function<void()> onTick) { return tick_.Subscribe(std::move(onTick)); }
    void Unsubscribe(SubscriptionId id) { tick_.Unsubscribe(id); }

    /// Adds the frame's game time and runs every tick now due. Returns how many ran.
    int Run(double scaledDt);

    /// Ticks run since the ticker was made.
    uint64_t tickCount() const { return tickCount_; }

private:
    Event<> tick_;
    double accumulator_ = 0;
    uint64_t tickCount_ = 0;
};

}  // namespace lumen
