// The options of a choice frame: which view offers them, what each shows (once-options, stat
// requirements, prices), the looks previewed by hero options, the timer, and taking one
// (buying it first when it is paid).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/scene_panels.h"
#include "gameplay/scene_player_data.h"
#include "gameplay/scene_server.h"
#include "gameplay/scene_texts.h"
#include "gameplay/views/choice_view.h"
#include "story/story_frame.h"

namespace lumen {

class DialogPanelView;
class GameStateModel;
class HeroView;
class TimerView;
class AssetService;

class ChoiceViewModel {
public:
    struct Dependencies {
        ChoiceView* choiceView = nullptr;
        DialogPanelView* dialogPanelView = nullptr;
        HeroView* heroView = nullptr;
        TimerView* timerView = nullptr;
        IScenePopup* NoMoneyPanel = nullptr;
        GameStateModel* gameState = nullptr;
        IScenePlayerData* playerData = nullptr;
        ISceneServer* server = nullptr;
        const ISceneTexts* texts = nullptr;
        AssetService* assets = nullptr;
        std::string storyTag;
        /// The episode being played (for the event log).
        std::function<std::string()> currentEpisode;
    };

    explicit ChoiceViewModel(Dependencies deps);
    ~ChoiceViewModel();
    ChoiceViewModel(const ChoiceViewModel&) = delete;
    ChoiceViewModel& operator=(const ChoiceViewModel&) = delete;

    int32_t multipleChoiceCurrent = 0;
    int32_t m_defaultTimerChoice = 0;

    void ShowChoices();
    void TryPreUpdateHero();
    void SwitchChoice(bool right);
    /// A list slot passes its index; the one-at-a-time button a negative number.
    void MakeChoice(int32_t choiceID);

    /// What an option shows: its localized text, whether it can be taken, its stat and price.
    static ChoiceOptionState Describe(const StoryFrameChoice& choice, const GameVariableList& variables,
                                      const ISceneTexts* texts);
    /// Whether the frame's options are offered one at a time.
    static bool UsesMultipleView(const StoryFrame& frame);

    /// Raised when an option is taken (before the game state moves on): the frame and the index.
    Event<const StoryFrame&, int32_t> ChoiceTaken;
    bool purchasePending() const { return purchasePending_; }

private:
    /// The options of the current frame in their view (ShowChoices without the appearance).
    void OfferChoices();
    std::shared_ptr<StoryFrame> CurrentFrame() const;
    void ShowMultipleChoices(const StoryFrame& frame);
    void PreviewHero(const StoryFrameChoice& option, bool alwaysResetFace);
    void TakeOption(const StoryFrame& frame, const StoryFrameChoice& option, int32_t index, bool firstBuy);
    int32_t Coins() const;

    Dependencies deps_;
    SubscriptionId expiredSubscription_ = 0;
    bool purchasePending_ = false;
    // This place started the shared timer.
    bool timerOwner_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
