/*
 * Moves the game state from its current frame to the next one and keeps no position of its own.
 * FollowExitFrame reads the frame from the game state, picks the target by frame type, using
 * BranchHolds for a branch, and hands the target back to the game state.
 */
#include "gameplay/vn_gameplay_controller.h"

#include "server/logs_manager.h"
#include "state/game_state_model.h"

namespace lumen {

VN_GameplayController* VN_GameplayController::singleton = nullptr;

VN_GameplayController::VN_GameplayController(GameStateModel& gameState, std::string storyTag,
                                             std::function<std::string()> currentEpisode)
    : gameState_(gameState), storyTag_(std::move(storyTag)), currentEpisode_(std::move(currentEpisode)) {
    singleton = this;
}

VN_GameplayController::~VN_GameplayController() {
    // A controller made later may have taken the pointer over; destroying the older one must not
    // clear it.
    if (singleton == this) singleton = nullptr;
}

std::shared_ptr<StoryFrame> VN_GameplayController::currentFrame() const { return gameState_.GetCurrentFrame(); }

// A null condition is skipped, and a branch without conditions holds.
bool VN_GameplayController::BranchHolds(const StoryFrame& frame) {
    for (const auto& condition : frame.branchConditions) {
        if (condition && !condition->PerformCheck()) return false;
    }
    return true;
}

bool VN_GameplayController::FollowExitFrame() {
    std::shared_ptr<StoryFrame> frame = currentFrame();
    if (!frame) return false;
    if (frame->type == FrameType::TEXT) {
        gameState_.SwitchCurrentFrame(frame->exitFrame);
        return true;
    }
    if (frame->type != FrameType::BRANCH) return false;

    // Decided once, so the logged result and the path taken agree.
    const bool result = BranchHolds(*frame);
    std::string conditions;
    for (size_t i = 0; i < frame->branchConditions.size(); ++i) {
        if (i > 0) conditions += "|";
        // A null condition leaves an empty part, so the parts keep their positions: "a", null, "b"
        // is logged as a||b.
        if (frame->branchConditions[i]) conditions += frame->branchConditions[i]->rawExpression;
    }
    std::erase(conditions, '"');
    Json data = Json::object();
    data["result"] = result ? 1 : 0;
    data["condition"] = conditions;
    data["storyTag"] = storyTag_;
    data["episodeTag"] = currentEpisode_ ? currentEpisode_() : std::string();
    LogsManager::SendLog(LogType::BRANCH_ENTER, data);
    gameState_.SwitchCurrentFrame(result ? frame->exitFrame : frame->negativeBranchFrame);
    return true;
}

}  // namespace lumen
