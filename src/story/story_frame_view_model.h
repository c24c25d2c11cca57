// What the presentation shows with a frame. "None" means nothing was said; an empty string is a
// real value (music or post-processing switched off).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "story/extra_screen.h"

namespace lumen {

struct StoryFrameViewModel {
    std::string background = "None";
    std::string music = "None";
    std::string sound = "None";
    std::string addInfo = "None";
    std::string postProcessLayer = "None";
    std::string particles = "None";
    std::vector<ExtraScreen> extraScreens;
    bool isTimedChoice = false;
    /// Index from 0 of the option taken when the timer runs out.
    int32_t defaultTimerChoice = 0;
    int32_t timerDuration = 0;
};

}  // namespace lumen
