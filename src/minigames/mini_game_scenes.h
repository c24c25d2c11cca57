// The mini-game scenes the program knows: their scene names (what the story scene loads on top
// of itself) and the names a story's "#G" tag asks for.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gameplay/mini_game_host.h"
#include "minigames/mini_game_base.h"

namespace lumen {

struct MiniGameSceneOptions {
    /// A fresh random source for each game loaded; the platform's own when empty.
    std::function<MiniGameRandom()> makeRandom;
};

/// A source of uniform integers of its own, the same sequence for the same seed.
MiniGameRandom SeededMiniGameRandom(uint64_t seed);

/// The story-facing list: the name a "#G" tag gives (in any case) and the scene it loads.
std::vector<MiniGameScene> DefaultMiniGameScenes();

/// Every text a mini-game shows the player (the keys of the translation sheets).
std::vector<std::string> MiniGameTexts();

/// Registers every mini-game scene under its address (process-wide, like every scene).
void RegisterMiniGameScenes(MiniGameSceneOptions options = {});
void UnregisterMiniGameScenes();

}  // namespace lumen
