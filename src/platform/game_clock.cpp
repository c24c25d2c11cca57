/*
 * Moves scaled and unscaled time forward together; a negative or NaN delta still counts a frame.
 */
#include "platform/game_clock.h"

namespace lumen {

void GameClock::Advance(double unscaledDt) {
    if (!(unscaledDt > 0)) unscaledDt = 0;  // also catches NaN
    unscaledDeltaTime_ = unscaledDt;
    deltaTime_ = unscaledDt * timeScale_;
    unscaledTime_ += unscaledDt;
    time_ += deltaTime_;
    ++frameCount_;
}

}  // namespace lumen
