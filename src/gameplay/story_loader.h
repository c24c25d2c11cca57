// The loader of a scene that reads one story's folder (the story scene and its wardrobe).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "content/loading_service.h"
#include "gameplay/scene_player_data.h"

namespace lumen {

class Engine;

/// The program's loader (through `make`), or one that answers from the cache alone when there
/// is none. Its story folder is the story's path name in the menu data, or the tag itself while
/// the menu does not know the story.
std::unique_ptr<LoadingService> MakeStoryLoader(const std::function<std::unique_ptr<LoadingService>(Engine&)>& make,
                                                Engine& engine, IScenePlayerData* playerData,
                                                const std::string& storyTag);

}  // namespace lumen
