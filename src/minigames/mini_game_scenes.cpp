/*
 * Ties the story's names for mini-games to scene addresses and registers, for each address, a
 * function that adds the game to a newly loaded scene. UnregisterMiniGameScenes walks
 * DefaultMiniGameScenes, so an address registered here but absent from that list would stay
 * registered.
 */
#include "minigames/mini_game_scenes.h"

#include <memory>
#include <random>

#include "minigames/drag_games.h"
#include "minigames/mini_game_tic_tac.h"
#include "minigames/shooting_games.h"
#include "minigames/tetris_mg.h"
#include "minigames/touch_games.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_registry.h"

namespace lumen {
namespace {

constexpr const char* kTetrisScene = "TetrisMG";
constexpr const char* kTicTacScene = "MiniGameTicTac";

}  // namespace

MiniGameRandom SeededMiniGameRandom(uint64_t seed) {
    auto engine = std::make_shared<std::mt19937_64>(seed);
    // The engine is shared, so copies of the returned function continue one sequence instead of
    // each restarting it. The upper bound is excluded: (0, 9) gives 0 to 8.
    return [engine](int32_t lo, int32_t hi) {
        // An empty range yields lo without advancing the sequence; the distribution itself
        // requires its lower bound not to exceed its upper one.
        if (hi <= lo) return lo;
        return std::uniform_int_distribution<int32_t>(lo, hi - 1)(*engine);
    };
}

std::vector<MiniGameScene> DefaultMiniGameScenes() {
    return {{"tetris", kTetrisScene}, {"tictactoe", kTicTacScene},    {"cans", "CMShootMG"},
            {"target", "POShootMG"},  {"talisman", "MiniGameGriGri"}, {"popcorn", "MiniGamePopCorn"},
            {"tea", "TeaMiniGame"},   {"bag", "MiniGameShakingBag"},  {"digging", "DiggingMiniGame"}};
}

std::vector<std::string> MiniGameTexts() {
    return {TetrisMG::kStartText,     TetrisMG::kRecordText, TetrisMG::kRecordRewardText, TetrisMG::kPauseLabel,
            TetrisMG::kContinueLabel, TetrisMG::kExitLabel,  MiniGameTicTac::kStartText,  MiniGameTicTac::kWinText};
}

void RegisterMiniGameScenes(MiniGameSceneOptions options) {
    // Runs when a scene is loaded, not at registration, so each load gets its own source. The
    // options are captured by copy because the registered functions outlive this call.
    auto random = [options] { return options.makeRandom ? options.makeRandom() : MiniGameRandom{}; };
    RegisterScene(kTetrisScene, [random](Scene& scene) { scene.Add<TetrisMG>(scene, random()); });
    RegisterScene(kTicTacScene, [random](Scene& scene) { scene.Add<MiniGameTicTac>(scene, random()); });
    RegisterScene("CMShootMG", [random](Scene& scene) { scene.Add<CMShootMG>(scene, random()); });
    RegisterScene("POShootMG", [random](Scene& scene) { scene.Add<POShootMG>(scene, random()); });
    RegisterScene("MiniGameGriGri", [](Scene& scene) { scene.Add<MiniGameGriGri>(scene); });
    RegisterScene("MiniGamePopCorn", [](Scene& scene) { scene.Add<MiniGamePopCorn>(scene); });
    RegisterScene("TeaMiniGame", [](Scene& scene) { scene.Add<TeaMiniGame>(scene); });
    RegisterScene("MiniGameShakingBag", [](Scene& scene) { scene.Add<MiniGameShakingBag>(scene); });
    RegisterScene("DiggingMiniGame", [random](Scene& scene) { scene.Add<DiggingMiniGame>(scene, random()); });
}

void UnregisterMiniGameScenes() {
    for (const MiniGameScene& scene : DefaultMiniGameScenes()) UnregisterScene(scene.address);
}

}  // namespace lumen
