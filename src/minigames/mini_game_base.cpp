/*
 * Lets a mini-game act on the story through GameBuilder::singleton and StoryRuntime, which are
 * looked up at each use because they may be null. With no story behind it, a call logs an error or
 * does nothing, and the game plays on. Delayed steps go through WaitForTimeBeforeAction.
 * gameActive is shared by the games, while gameEnded belongs to one.
 */
#include "minigames/mini_game_base.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

#include "gameplay/game_builder.h"
#include "gameplay/game_state_view_model.h"
#include "gameplay/story_scene.h"
#include "gameplay/views/add_info_view.h"
#include "platform/debug_log.h"
#include "platform/routine.h"
#include "platform/scheduler.h"
#include "platform/ui/engine.h"
#include "platform/ui/scene.h"
#include "story/game_variable.h"
#include "story/story_runtime.h"

namespace lumen {
namespace {

// The story's add-info view, reached through the episode loader's gameplay controller.
AddInfoView* StoryAddInfoView() {
    GameBuilder* builder = GameBuilder::singleton;
    if (!builder || !builder->gameStateViewModel) return nullptr;
    return builder->gameStateViewModel->views.addInfoView;
}

void FetchServerData() {
    if (StoryServer* server = StoryRuntime::Server()) server->FetchGameServer();
}

}  // namespace

bool MiniGameBase::gameActive = false;

void MiniGameBase::EndGame() {
    if (gameEnded) return;
    gameEnded = true;
    gameActive = false;
}

// Input and updates go on during the delay. Calling this twice does no harm, since the second
// EndGame returns at once.
void MiniGameBase::EndGameWithDelay() {
    WaitForTimeBeforeAction(kEndDelay, [this] { EndGame(); });
}

void MiniGameBase::TryShowInfo(const std::string& text) {
    AddInfoView* view = StoryAddInfoView();
    if (!view) {
        DebugLog::Error("Failed to show text from mini game");
        return;
    }
    view->ShowExtraInfo(text);
}

void MiniGameBase::TryToShowInfoWithDelay(const std::string& info) {
    WaitForTimeBeforeAction(kInfoDelay, [info] { TryShowInfo(info); });
}

void MiniGameBase::TryShowAchivement(const std::string& text) {
    AddInfoView* view = StoryAddInfoView();
    if (!view) {
        DebugLog::Error("Failed to show text from mini game");
        return;
    }
    view->ShowAchivement(text);
}

void MiniGameBase::ChangeVariable(const std::string& variableName, int32_t value) {
    try {
        StoryGameState* state = StoryRuntime::GameState();
        // Thrown to be caught just below, so a missing state and a failing change end alike in one
        // log entry.
        if (!state) throw std::runtime_error("no game state");
        auto change = std::make_shared<GameVariable>(
            std::vector<std::string>{variableName, variableName, std::to_string(value), "+"});
        change->UpdateValueFromParameters();
        state->SetGameVariable(change);
    } catch (const std::exception&) {
        DebugLog::Error("Something scary happened with Game State Model");
    }
}

void MiniGameBase::AddAchivement(int32_t id, const std::string& achivName) {
    StoryServer* server = StoryRuntime::Server();
    // Runs once the request ends, whatever its result, and also directly when there is no server,
    // so the notice doesn't depend on success.
    auto resolved = [achivName](bool) {
        FetchServerData();
        if (!achivName.empty()) TryShowAchivement(achivName);
    };
    if (!server) {
        resolved(false);
        return;
    }
    server->GetAchievement(id, false, true, resolved);
}

void MiniGameBase::AddAchivementProposed(int32_t id) {
    StoryServer* server = StoryRuntime::Server();
    if (!server) return;
    // Captures the id alone, so the answer may come after the game object is gone. The proposal is
    // shown on success only; the data is fetched again either way.
    server->GetAchievement(id, true, false, [id](bool success) {
        if (success) {
            try {
                StoryPresenter* presenter = StoryRuntime::Presenter();
                if (!presenter) throw std::runtime_error("no gameplay controller");
                presenter->OnAchivementProposed(id);
            } catch (const std::exception&) {
                DebugLog::Error("Failed to show proposed achievement");
            }
        }
        FetchServerData();
    });
}

void MiniGameBase::WaitForTimeBeforeAction(double delay, std::function<void()> action) {
    Routines().Start([delay, action = std::move(action)]() -> Routine {
        co_await WaitSeconds(delay);
        if (action) action();
    });
}

void MiniGameBase::OnDestroy() {
    // After a normal end the shared flag is left alone, since it may already have been set for
    // another game.
    if (gameEnded) return;
    gameEnded = true;
    gameActive = false;
}

// Searches the loaded scenes in order and returns the first story found, so callers must handle
// null.
StoryScene* MiniGameBase::Story() const {
    for (Scene* scene : engine_->Scenes().LoadedScenes()) {
        if (StoryScene* story = scene->Find<StoryScene>()) return story;
    }
    return nullptr;
}

const GameServerData* MiniGameBase::ServerData() const {
    StoryScene* story = Story();
    IScenePlayerData* data = story ? story->environment().playerData : nullptr;
    return data ? data->ServerData() : nullptr;
}

std::string MiniGameBase::Text(const std::string& key) const {
    StoryScene* story = Story();
    ISceneTexts* texts = story ? story->environment().texts : nullptr;
    return texts ? texts->GetText(key) : key;
}

}  // namespace lumen
