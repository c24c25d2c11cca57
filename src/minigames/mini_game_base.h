// The base of every mini-game: a scene object in a scene laid over the story scene. It gives
// the game its few ways to talk to the story: ending itself, short texts over the story, a
// change of a story variable, and an achievement earned or proposed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/scene_object.h"

namespace lumen {

struct GameServerData;
class AddInfoView;
class Engine;
class ISceneTexts;
class StoryScene;

/// Uniform integers in [minInclusive, maxExclusive); each game gets its own source so a test
/// or a seeded run fixes the draws.
using MiniGameRandom = std::function<int32_t(int32_t minInclusive, int32_t maxExclusive)>;

class MiniGameBase : public SceneObject {
public:
    /// True while a mini-game scene is in play: the gameplay controller sets it, EndGame clears it.
    static bool gameActive;

    static constexpr double kEndDelay = 3.0;
    static constexpr double kInfoDelay = 2.0;

    /// Set once the game has ended; never cleared.
    bool gameEnded = false;

    /// Ends the game now; a game ends once.
    void EndGame();
    /// Ends the game 3 seconds later, so that a result text can be read first.
    void EndGameWithDelay();
    /// Shows `text` over the story as plain additional information.
    static void TryShowInfo(const std::string& text);
    /// The same, 2 seconds later.
    void TryToShowInfoWithDelay(const std::string& info);
    /// Shows `text` over the story as an achievement notice.
    static void TryShowAchivement(const std::string& text);
    /// Adds `value` to a story variable through the story's own variable change.
    static void ChangeVariable(const std::string& variableName, int32_t value);
    /// Earns achievement `id`; `achivName` is the notice shown when the request ends (may be empty).
    static void AddAchivement(int32_t id, const std::string& achivName);
    /// Proposes achievement `id` to the player.
    static void AddAchivementProposed(int32_t id);
    /// Runs `action` after `delay` seconds of game time, on this game's scene (so it never runs
    /// once the scene is gone).
    void WaitForTimeBeforeAction(double delay, std::function<void()> action);

    /// A scene unloaded before its game ended (the story left) must not leave the flag up.
    void OnDestroy() override;

protected:
    explicit MiniGameBase(Engine& engine) : engine_(&engine) {}

    /// The story scene this game lies over; none when there is no story (tests of a lone game).
    StoryScene* Story() const;
    /// The player's server data as the story scene sees them; none without a story.
    const GameServerData* ServerData() const;
    /// A text of the scene translated through the story's sheets; the key itself without them.
    std::string Text(const std::string& key) const;

    Engine* engine_;
};

}  // namespace lumen
