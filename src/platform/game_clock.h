// Frame time of the main loop: scaled game time (affected by the time scale) and unscaled time.
#pragma once

#include <cstdint>

namespace lumen {

class GameClock {
public:
    /// Seconds of game time the current frame covers (unscaled delta times the time scale).
    double deltaTime() const { return deltaTime_; }
    /// Seconds of real time the current frame covers.
    double unscaledDeltaTime() const { return unscaledDeltaTime_; }
    /// Game time since the clock started, the current frame included.
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    /// Frames begun so far; 0 before the first frame.
    uint64_t frameCount() const { return frameCount_; }

    double timeScale() const { return timeScale_; }
    /// 0 pauses game time (scaled waits and fixed ticks stop); negative values count as 0.
    void SetTimeScale(double scale) { timeScale_ = scale > 0 ? scale : 0; }

    /// Begins the next frame, which covers unscaledDt seconds of real time.
    void Advance(double unscaledDt);

private:
    double deltaTime_ = 0;
    double unscaledDeltaTime_ = 0;
    double time_ = 0;
    double unscaledTime_ = 0;
    double timeScale_ = 1;
    uint64_t frameCount_ = 0;
};

}  // namespace lumen
