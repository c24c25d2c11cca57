// A monotonic stopwatch (latency samples, frame timing).
#pragma once

#include <chrono>
#include <cstdint>

namespace lumen {

class Stopwatch {
public:
    Stopwatch() : start_(Clock::now()) {}

    void Restart() { start_ = Clock::now(); }
    int64_t ElapsedMilliseconds() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    }
    double ElapsedSeconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
    /// Seconds since the last lap (or start), and starts the next lap.
    double Lap() {
        auto now = Clock::now();
        double s = std::chrono::duration<double>(now - start_).count();
        start_ = now;
        return s;
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_;
};

}  // namespace lumen
