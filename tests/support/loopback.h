// Loopback helpers: a port nothing listens on, and running main-thread work until a condition
// holds.
#pragma once

#include <chrono>
#include <functional>

#include "platform/main_thread_queue.h"

namespace lumen::testing {

/// A loopback port nothing listens on now (bound, read back, closed): a dead address, or one for
/// a server that is started, stopped and started again on it.
int FreeLoopbackPort();

/// Runs the queue's work as it is posted until `done` holds or the limit passes; returns `done()`.
bool PumpUntil(MainThreadQueue& queue, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace lumen::testing
