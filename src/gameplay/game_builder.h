// Episode loading: the story's character list, the slot's save, the episode script and its
// sheet, every asset the frames name, then the hand-over to the gameplay controller. It is the
// loading screen's provider meanwhile.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/asset_request.h"
#include "gameplay/scene_player_data.h"
#include "gameplay/scene_texts.h"
#include "platform/routine.h"
#include "platform/scheduler.h"
#include "startup/loading_provider.h"

namespace lumen {

class FrameFormerService;
class GameStateModel;
class GameStateViewModel;
class LoadingService;
class LoadingView;
class SaveManager;
class TokenizationService;

class GameBuilder : public ILoadingProvider {
public:
    static GameBuilder* singleton;

    struct Dependencies {
        Scheduler* scheduler = nullptr;
        LoadingService* loader = nullptr;
        /// The shared loading screen; none in tools.
        LoadingView* loadingView = nullptr;
        GameStateModel* gameState = nullptr;
        SaveManager* saveManager = nullptr;
        TokenizationService* tokenizer = nullptr;
        FrameFormerService* frameFormer = nullptr;
        IScenePlayerData* playerData = nullptr;
        ISceneTexts* texts = nullptr;
        /// The requests for every asset of the built episode (the asset request builder's by default).
        std::function<std::vector<AssetRequest>()> buildRequests;
        /// Ends a load that cannot go on with the fatal network error screen.
        std::function<void()> onFatal;
    };

    GameBuilder(std::string storyTag, Dependencies deps);
    ~GameBuilder() override;
    GameBuilder(const GameBuilder&) = delete;
    GameBuilder& operator=(const GameBuilder&) = delete;

    const std::string storyTAG;
    bool isRestart = false;
    GameStateViewModel* gameStateViewModel = nullptr;
    bool isLoadingScript = false;
    /// The character list is always fetched from the server (a local content folder turns it off).
    bool forceOnlineHeroes = true;
    /// Seconds between the script's set-up and the asset requests.
    double assetDelaySeconds = 1.0;

    std::string currentEpisode() const;
    std::string storyPassKeyword() const;

    float loadingProgress() override;
    std::string loadingStatus() override;

    /// Step 1, when the scene's first frame runs.
    void LoadGame();
    void StartLoadingHeroes();
    void OnHeroesLoaded(const LoadedAsset& hereos);
    void StartLoadingScript(const std::string& episode);
    void OnLocalizationLoaded(const LoadedAsset& localization);
    void OnScriptLoaded(const LoadedAsset& script);
    /// Tokenizes the lines and runs every frame-forming pass; then guesses a replay.
    void SetUpScript(const std::vector<std::string>& lines);
    Routine InitializeLoadingAllAssets();
    void OnPreLoadFinished();
    bool TryGuessRestart() const;

    /// A load that ended without reaching the controller.
    bool failed() const { return failed_; }

    /// Splits a script at every line feed.
    static std::vector<std::string> SplitLines(const std::string& text);

private:
    void Fail(const std::string& why);
    void Unsubscribe();

    Dependencies deps_;
    std::optional<uint64_t> preloadSubscription_;
    bool heroesArrived_ = false;
    std::optional<std::string> scriptText_;
    std::optional<std::string> sheetText_;
    bool failed_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
