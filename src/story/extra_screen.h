// An extra screen shown with a frame: cut-scene, mini-game, title card, video or end panel.
#pragma once

#include <string>

#include "story/story_enums.h"

namespace lumen {

struct ExtraScreen {
    ScreenType type = ScreenType::NONE;
    /// The cut-scene, mini-game, title background or video name.
    std::string subType;
    /// The cut-scene action or the title text.
    std::string action;
};

}  // namespace lumen
