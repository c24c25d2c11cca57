// The rule that follows the current frame's exit: a line leads to its exit, a branch decides
// its conditions (and logs the decision).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "story/story_frame.h"

namespace lumen {

class GameStateModel;

class VN_GameplayController {
public:
    static VN_GameplayController* singleton;

    VN_GameplayController(GameStateModel& gameState, std::string storyTag, std::function<std::string()> currentEpisode);
    ~VN_GameplayController();
    VN_GameplayController(const VN_GameplayController&) = delete;
    VN_GameplayController& operator=(const VN_GameplayController&) = delete;

    /// The game state's current frame.
    std::shared_ptr<StoryFrame> currentFrame() const;

    /// Follows the current frame's exit; false when the frame has none to follow (an option
    /// frame, or a frame that is neither a line nor a branch).
    bool FollowExitFrame();

    /// Whether all conditions of a branch hold (tested in order until one fails).
    static bool BranchHolds(const StoryFrame& frame);

private:
    GameStateModel& gameState_;
    std::string storyTag_;
    std::function<std::string()> currentEpisode_;
};

}  // namespace lumen
