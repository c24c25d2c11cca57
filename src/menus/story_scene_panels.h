// The menus' pop-ups built into a story scene: the pass purchase (from the end panel's next
// episode), the episode reset (from the scene's restart button) and the no-tickets and
// no-money panels they lead to, in the menus' look. The program gives this to every story scene.
#pragma once

#include <memory>

#include "gameplay/scene_panels.h"

namespace lumen {

std::unique_ptr<ScenePanels> MakeStoryScenePanels(const ScenePanelContext& context);

}  // namespace lumen
