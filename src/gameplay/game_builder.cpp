/*
 * Loads an episode as a chain of preloads on one loader: the character list, then the script with
 * its text sheet, then the assets the built frames ask for. The end of each step starts the next,
 * and OnPreLoadFinished hands over to the view model's Init. preloadSubscription_ holds the single
 * listener for the end of the current preload, so every step drops the old one before it
 * subscribes. A missing character list or script shows as a flag or text still unset when its
 * preload ends, and Fail then stops the chain.
 */
#include "gameplay/game_builder.h"

#include "content/asset_path.h"
#include "content/asset_request_builder.h"
#include "content/loading_service.h"
#include "gameplay/game_state_view_model.h"
#include "platform/debug_log.h"
#include "startup/loading_view.h"
#include "startup/program_texts.h"
#include "state/game_state_model.h"
#include "state/save_manager.h"
#include "story/frame_former_service.h"
#include "story/macros.h"
#include "story/tokenization_service.h"

namespace lumen {

GameBuilder* GameBuilder::singleton = nullptr;

GameBuilder::GameBuilder(std::string storyTag, Dependencies deps)
    : storyTAG(std::move(storyTag)), deps_(std::move(deps)) {
    singleton = this;
    // A builder passed in by the caller is kept; the default covers the frames from index 0.
    if (!deps_.buildRequests) deps_.buildRequests = [] { return AssetRequestBuilder::BuildRequestsFromFrames(0); };
}

GameBuilder::~GameBuilder() {
    Unsubscribe();
    if (deps_.loadingView) deps_.loadingView->ForgetProvider(this);
    // A newer builder may already have taken the place, and clearing it without this test would
    // lose that one.
    if (singleton == this) singleton = nullptr;
}

// Resetting the id makes repeated calls harmless, which the steps, Fail and the destructor count
// on.
void GameBuilder::Unsubscribe() {
    if (preloadSubscription_ && deps_.loader) deps_.loader->OnPreloadComplete.Unsubscribe(*preloadSubscription_);
    preloadSubscription_.reset();
}

std::string GameBuilder::currentEpisode() const {
    if (!deps_.playerData) return {};
    const SaveFile* save = deps_.playerData->GetCurrentEpisodeSaveFile(storyTAG);
    return save ? save->episodeName : std::string();
}

std::string GameBuilder::storyPassKeyword() const {
    const MenuData* menu = deps_.playerData ? deps_.playerData->Menu() : nullptr;
    const StoryData* story = menu ? menu->GetStoryData(storyTAG) : nullptr;
    return story ? story->passKeyword : std::string();
}

// This provider covers the upper half of the bar: it stands at 0.5 until the asset requests are
// set, then follows the loader, so a loader progress of 0.4 gives 0.7.
float GameBuilder::loadingProgress() {
    if (isLoadingScript || !deps_.loader) return 0.5f;
    return 0.5f + 0.5f * deps_.loader->GetLoadingProgress();
}

std::string GameBuilder::loadingStatus() {
    const std::string key = isLoadingScript ? ProgramTexts::kStatusScript : ProgramTexts::kStatusCharacters;
    return deps_.texts ? deps_.texts->GetText(key) : key;
}

// There is one more line than there are line feeds: "a\nb\n" gives "a", "b" and "", and an empty
// text gives one empty line. A carriage return stays at the end of its line.
std::vector<std::string> GameBuilder::SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// failed_ is never cleared, so onFatal runs at most once and StartLoadingScript and the asset step
// refuse to go on. Dropping the subscription keeps the end of a running preload from starting the
// next step.
void GameBuilder::Fail(const std::string& why) {
    if (failed_) return;
    failed_ = true;
    isLoadingScript = false;
    Unsubscribe();
    DebugLog::Error(why);
    if (deps_.loadingView) deps_.loadingView->StopLoading();
    if (deps_.onFatal) deps_.onFatal();
}

void GameBuilder::LoadGame() {
    if (deps_.loadingView) deps_.loadingView->StartLoading(this, true, true, nullptr, true);
    StartLoadingHeroes();
}

void GameBuilder::StartLoadingHeroes() {
    isLoadingScript = true;
    heroesArrived_ = false;
    if (!deps_.loader) return Fail("Episode loading: no loader");
    std::weak_ptr<int> alive = alive_;
    std::vector<AssetRequest> requests;
    requests.emplace_back(
        "heroes.json", AssetType::Text,
        [this, alive](const LoadedAsset& asset) {
            if (!alive.expired()) OnHeroesLoaded(asset);
        },
        std::string(), forceOnlineHeroes);
    Unsubscribe();
    // A missing file calls no completion; the end of the preload tells that it did not come.
    preloadSubscription_ = deps_.loader->OnPreloadComplete.Subscribe([this, alive] {
        if (alive.expired()) return;
        if (!heroesArrived_) Fail("Episode loading: the character list heroes.json of " + storyTAG + " is missing");
    });
    // Started only after the subscription is in place, so that a preload which ends at once is
    // still heard.
    deps_.loader->InitializeAssetRequests(std::move(requests), 1);
    deps_.loader->StartPreload();
}

void GameBuilder::OnHeroesLoaded(const LoadedAsset& hereos) {
    TextAssetPtr text = hereos.Text();
    // Leaves heroesArrived_ false, so the end of the preload reports the list as missing.
    if (!text) return;
    heroesArrived_ = true;
    if (deps_.gameState) {
        // A list that arrives but cannot be read is only logged, and loading goes on.
        if (Status loaded = deps_.gameState->LoadCharacterList(text->text); !loaded) DebugLog::Error(loaded.error());
    }
    // The slot's save is loaded before currentEpisode() is asked, because the script's file names
    // are made from its answer.
    if (deps_.saveManager) deps_.saveManager->LoadCurrentSaveFile(storyTAG);
    if (!deps_.scheduler) return StartLoadingScript(currentEpisode());
    // This runs inside a completion of the loader. Waiting a frame lets it return before the same
    // loader is given the next batch.
    std::weak_ptr<int> alive = alive_;
    deps_.scheduler->Start([this, alive]() -> Routine {
        co_await WaitNextFrame();
        if (!alive.expired()) StartLoadingScript(currentEpisode());
    });
}

void GameBuilder::StartLoadingScript(const std::string& episode) {
    if (failed_ || !deps_.loader) return;
    // Cleared so that text from an earlier load cannot hide a file that is missing now.
    scriptText_.reset();
    sheetText_.reset();
    std::weak_ptr<int> alive = alive_;
    std::vector<AssetRequest> requests;
    requests.emplace_back("Text/" + episode + ".ink", AssetType::Text, [this, alive](const LoadedAsset& asset) {
        if (!alive.expired()) OnScriptLoaded(asset);
    });
    requests.emplace_back("Text/" + episode + ".tsv", AssetType::Text, [this, alive](const LoadedAsset& asset) {
        if (!alive.expired()) OnLocalizationLoaded(asset);
    });
    Unsubscribe();
    // The script is set up once both files are in (or known missing), so that the texts
    // looked up while it is set up (title cards) find the episode's sheet.
    preloadSubscription_ = deps_.loader->OnPreloadComplete.Subscribe([this, alive, episode] {
        if (alive.expired()) return;
        Unsubscribe();
        // Only the script is required. Without its sheet the episode still loads.
        if (!scriptText_) {
            Fail("Episode loading: the script " + AssetPath::Lower("Text/" + episode + ".ink") + " of " + storyTAG +
                 " is missing");
            return;
        }
        const std::string script = *scriptText_;
        SetUpScript(SplitLines(script));
        if (deps_.scheduler) deps_.scheduler->Start(InitializeLoadingAllAssets());
    });
    deps_.loader->InitializeAssetRequests(std::move(requests), 2);
    deps_.loader->StartPreload();
}

void GameBuilder::OnLocalizationLoaded(const LoadedAsset& localization) {
    TextAssetPtr text = localization.Text();
    if (!text) return;
    sheetText_ = text->text;
    // GameStateViewModel::LeaveScene removes the sheet under this same key, so the two names have
    // to change together.
    if (deps_.texts) deps_.texts->AddSheet(text->text, "currentEpisode");
}

void GameBuilder::OnScriptLoaded(const LoadedAsset& script) {
    TextAssetPtr text = script.Text();
    if (!text) return;
    scriptText_ = text->text;
}

void GameBuilder::SetUpScript(const std::vector<std::string>& lines) {
    // Frame ids must count from 0 for the saved frame to mean the same frame.
    FrameFormerService::CleanAllData();
    // Each stage feeds the next: lines become tokens, tokens become frames, the passes finish the
    // frames, and TryGuessRestart searches the finished ones.
    if (deps_.tokenizer) {
        deps_.tokenizer->strings = lines;
        deps_.tokenizer->Tokenization();
    }
    if (deps_.frameFormer) {
        if (deps_.tokenizer) {
            deps_.frameFormer->ConstructFrames(deps_.tokenizer->tokenList);
        } else {
            deps_.frameFormer->ConstructFrames();
        }
        deps_.frameFormer->RunPasses();
    }
    isRestart = TryGuessRestart();
}

Routine GameBuilder::InitializeLoadingAllAssets() {
    co_await WaitSeconds(assetDelaySeconds);
    if (failed_ || !deps_.loader) co_return;
    std::weak_ptr<int> alive = alive_;
    Unsubscribe();
    preloadSubscription_ = deps_.loader->OnPreloadComplete.Subscribe([this, alive] {
        if (!alive.expired()) OnPreLoadFinished();
    });
    // Built only now, because the list is drawn from the frames that SetUpScript made.
    std::vector<AssetRequest> requests = deps_.buildRequests ? deps_.buildRequests() : std::vector<AssetRequest>{};
    const auto count = int32_t(requests.size());
    deps_.loader->InitializeAssetRequests(std::move(requests), count);
    // From here loadingProgress follows the loader, so the new requests must already be set;
    // otherwise the bar would show the finished script preload.
    isLoadingScript = false;
    deps_.loader->StartPreload();
}

void GameBuilder::OnPreLoadFinished() {
    Unsubscribe();
    if (deps_.loadingView) deps_.loadingView->StopLoading();
    if (deps_.loader) deps_.loader->StartBackgroundLoading();
    // Comes last because Init shows the first frame, which needs the preloaded assets and an
    // uncovered stage.
    if (gameStateViewModel) gameStateViewModel->Init();
}

// Searches from the last frame backwards and judges by the first achievement macro of the first
// frame that has one: if the account already holds that achievement, the episode counts as
// replayed. Without server data or any such macro it counts as new.
bool GameBuilder::TryGuessRestart() const {
    const FrameList& frames = FrameFormerService::frames;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (!*it) continue;
        for (const auto& macro : (*it)->macroses) {
            auto* achievement = dynamic_cast<const AchievementMacros*>(macro.get());
            if (!achievement) continue;
            const GameServerData* server = deps_.playerData ? deps_.playerData->ServerData() : nullptr;
            if (!server) return false;
            return std::find(server->achievements.begin(), server->achievements.end(), achievement->achivID) !=
                   server->achievements.end();
        }
    }
    return false;
}

}  // namespace lumen
