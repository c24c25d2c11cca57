// The times one frame hands to everything that moves.
#pragma once

#include <cstdint>

namespace lumen {

struct FrameTime {
    float deltaTime = 0.0f;          // scaled game time since the last frame, seconds
    float unscaledDeltaTime = 0.0f;  // real time since the last frame, seconds
    double time = 0.0;               // scaled game time since start
    double unscaledTime = 0.0;
    uint64_t frameCount = 0;
};

}  // namespace lumen
