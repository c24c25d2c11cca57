// Mini-games as the story scene plays them: scenes loaded on top of the story and unloaded by
// name, and the flag that says one is in play.
#pragma once

#include <string>

namespace lumen {

struct MiniGameScene {
    std::string name;
    std::string address;
};

class IMiniGameHost {
public:
    virtual ~IMiniGameHost() = default;
    /// Loads the scene on top of the story scene; false when there is no such scene.
    virtual bool LoadMiniGame(const MiniGameScene& scene) = 0;
    virtual void UnloadMiniGame(const MiniGameScene& scene) = 0;
    /// The shared flag: true while a mini-game is in play (the mini-game clears it).
    virtual bool IsGameActive() const = 0;
    virtual void SetGameActive(bool active) = 0;
};

}  // namespace lumen
