/*
 * Carries a choice of the story from offering its options to moving on to the chosen exit.
 * ShowChoices offers the current frame's options in a list or one at a time; button presses and
 * the timer's expiry both lead to MakeChoice, which calls TakeOption at once or, for an unpaid
 * option, after the server confirms the purchase. The paths share multipleChoiceCurrent, the
 * option shown in the one-at-a-time view, as well as flags for a running timer and a pending
 * purchase. Purchase replies may arrive after this object is destroyed, so they check a lifetime
 * token before touching it.
 */
#include "gameplay/choice_view_model.h"

#include "content/asset_service.h"
#include "gameplay/views/dialog_panel_view.h"
#include "gameplay/views/hero_view.h"
#include "gameplay/views/timer_view.h"
#include "platform/debug_log.h"
#include "server/logs_manager.h"
#include "state/game_state_model.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

// Serves the log record only; the shown text and the text stored for once-options keep their
// quotes.
std::string WithoutQuotes(std::string text) {
    std::erase(text, '"');
    return text;
}

}  // namespace

ChoiceViewModel::ChoiceViewModel(Dependencies deps) : deps_(std::move(deps)) {
    if (deps_.timerView) {
        expiredSubscription_ = deps_.timerView->Expired.Subscribe([this] {
            // The timer is shared by the stage places: only the one that started it answers.
            if (!timerOwner_) return;
            // Expiry takes the same path as a press, with the default remembered when the timer
            // was started.
            MakeChoice(m_defaultTimerChoice);
        });
    }
    if (deps_.choiceView) {
        ChoiceView& view = *deps_.choiceView;
        // Presses that began before the options settled are taps meant for the line: they take
        // no option and switch nothing.
        for (size_t i = 0; i < view.singleChoicesObjects.size(); ++i) {
            const Button* slot = view.singleChoicesObjects[i].instance;
            view.singleChoicesObjects[i].instance->AddListener([this, i, slot] {
                // The slot number is used directly as the option's index, which holds because
                // OfferChoices passes the list its states in the frame's order.
                if (deps_.choiceView->PressCounts(*slot)) MakeChoice(int32_t(i));
            });
        }
        const Button* card = view.multipleChoiceButton->instance;
        view.multipleChoiceButton->instance->AddListener([this, card] {
            // A negative number stands for the option on show, which MakeChoice reads from
            // multipleChoiceCurrent at the time of the press.
            if (deps_.choiceView->PressCounts(*card)) MakeChoice(-1);
        });
        const Button* left = view.multipleArrowLeft;
        const Button* right = view.multipleArrowRight;
        view.multipleArrowLeft->AddListener([this, left] {
            if (deps_.choiceView->PressCounts(*left)) SwitchChoice(false);
        });
        view.multipleArrowRight->AddListener([this, right] {
            if (deps_.choiceView->PressCounts(*right)) SwitchChoice(true);
        });
    }
}

// The timer view is shared and its handler captures this object, so the subscription has to be
// taken back here. Destroying alive_ likewise makes purchase replies still on their way find their
// token expired.
ChoiceViewModel::~ChoiceViewModel() {
    if (deps_.timerView) deps_.timerView->Expired.Unsubscribe(expiredSubscription_);
}

std::shared_ptr<StoryFrame> ChoiceViewModel::CurrentFrame() const {
    return deps_.gameState ? deps_.gameState->GetCurrentFrame() : nullptr;
}

// Without server data the player counts as having no coins, so an unpaid option leads to the
// no-money panel instead of a request.
int32_t ChoiceViewModel::Coins() const {
    const GameServerData* server = deps_.playerData ? deps_.playerData->ServerData() : nullptr;
    return server ? server->moneyOnAccount : 0;
}

// Price and stat requirement are alternatives: with a price above zero the stat is not looked at.
ChoiceOptionState ChoiceViewModel::Describe(const StoryFrameChoice& choice, const GameVariableList& variables,
                                            const ISceneTexts* texts) {
    ChoiceOptionState state;
    state.text = texts ? texts->GetText(choice.choiceText) : choice.choiceText;
    state.enabled = !(choice.isOnceChoice && choice.wasUsed());
    if (choice.price <= 0) {
        if (!choice.statName.empty()) {
            state.statText = "<sprite name=\"" + choice.statName + "\"> " + std::to_string(choice.statLevel);
            // A stat missing from the variables counts as not met. With a required level of 3, a
            // value of 3 is enough and 2 is not.
            state.enabled = false;
            for (const auto& variable : variables) {
                if (variable && variable->name == choice.statName) {
                    state.enabled = variable->value >= choice.statLevel;
                    break;
                }
            }
        }
    } else {
        state.priced = true;
        state.showCoins = true;
        // A paid option that was already bought still looks priced but shows no number, in line
        // with MakeChoice, which takes it without a new purchase.
        state.priceText = choice.wasPaid() ? std::string() : std::to_string(choice.price);
    }
    return state;
}

// Must agree with the routing in OfferChoices, which repeats these tests in order to adjust the
// hero view on the way.
bool ChoiceViewModel::UsesMultipleView(const StoryFrame& frame) {
    if (frame.choices.size() > ChoiceView::kListSlots) return true;
    for (const auto& choice : frame.choices) {
        if (choice && (choice->type == ChoiceType::HERO || choice->type == ChoiceType::ITEM)) return true;
    }
    return false;
}

void ChoiceViewModel::ShowChoices() {
    std::shared_ptr<StoryFrame> frame = CurrentFrame();
    if (!frame || frame->choices.empty()) return;
    // Reported here and not in OfferChoices, because SwitchChoice calls that one directly and
    // browsing between options is not a new appearance.
    if (deps_.choiceView) deps_.choiceView->OptionsAppeared();
    OfferChoices();
}

void ChoiceViewModel::OfferChoices() {
    std::shared_ptr<StoryFrame> frame = CurrentFrame();
    if (!frame || frame->choices.empty()) return;
    const auto count = int32_t(frame->choices.size());
    // The index may have been left by a longer frame: 4 on a frame with three options becomes 2.
    // The empty case has returned above, so the upper bound is never negative.
    multipleChoiceCurrent = std::clamp(multipleChoiceCurrent, 0, count - 1);

    // Owning the timer already means the countdown is running; without that test each switch
    // between options would start it again.
    if (frame->sfvm.isTimedChoice && deps_.timerView && !timerOwner_) {
        m_defaultTimerChoice = frame->sfvm.defaultTimerChoice;
        timerOwner_ = true;
        deps_.timerView->StartTimer(float(frame->sfvm.timerDuration));
    }
    if (frame->choices.size() > ChoiceView::kListSlots) {
        ShowMultipleChoices(*frame);
        return;
    }
    // The first hero or item option found sends the whole frame to the one-at-a-time view; plain
    // options fall through to the list.
    for (const auto& choice : frame->choices) {
        if (!choice) continue;
        if (choice->type == ChoiceType::HERO) {
            if (deps_.heroView) deps_.heroView->SetLayerShift(true);
            ShowMultipleChoices(*frame);
            return;
        }
        if (choice->type == ChoiceType::ITEM) {
            ShowMultipleChoices(*frame);
            return;
        }
    }
    // The list leaves the frame's line to the dialog panel, while the one-at-a-time view is handed
    // the line itself.
    if (deps_.dialogPanelView) {
        deps_.dialogPanelView->UpdateText(frame->line, frame->actor);
        deps_.dialogPanelView->SetPanel(true);
    }
    if (deps_.choiceView) {
        // gameState needs no check here: CurrentFrame returns a frame only when it is set.
        const GameVariableList& variables = deps_.gameState->gameVaribles;
        std::vector<ChoiceOptionState> states;
        for (const auto& choice : frame->choices) states.push_back(Describe(*choice, variables, deps_.texts));
        deps_.choiceView->ShowSingleChoices(states, Coins());
    }
}

void ChoiceViewModel::PreviewHero(const StoryFrameChoice& option, bool alwaysResetFace) {
    if (!deps_.heroView || !deps_.gameState) return;
    Character* character = deps_.gameState->GetCharacterByName(option.character);
    if (!character) return;
    deps_.heroView->UpdateChar(character);
    deps_.heroView->ShowCharClothing(*character, option.layer, option.updatedLook, "");
    const std::string layer = ToLowerText(option.layer);
    // Trying on clothing puts the face back to normal, but a facestate or makeup option is itself
    // a change to the face, so it is kept unless the caller insists. For a bodytype option the new
    // look is passed along with the face.
    if (alwaysResetFace || (layer != "facestate" && layer != "makeup")) {
        deps_.heroView->ShowCharClothing(*character, "facestate", "normal",
                                         layer == "bodytype" ? option.updatedLook : std::string());
    }
}

void ChoiceViewModel::ShowMultipleChoices(const StoryFrame& frame) {
    // Relies on the caller having clamped the index, as OfferChoices does.
    const StoryFrameChoice& option = *frame.choices[size_t(multipleChoiceCurrent)];
    if (option.type == ChoiceType::HERO) PreviewHero(option, false);
    if (!deps_.choiceView) return;
    ImagePtr item;
    // The item image stays null for a hero or plain option, and when there is no asset service.
    if (option.type == ChoiceType::ITEM && deps_.assets) item = deps_.assets->GetGameItem(option.itemTexture);
    deps_.choiceView->ShowMultipleChoices(Describe(option, deps_.gameState->gameVaribles, deps_.texts), frame.line,
                                          int32_t(frame.choices.size()), item, Coins());
}

// Dresses the hero for the option at the current index without showing options or starting the
// timer. It does nothing unless that option is a hero one, and it always resets the face, even for
// makeup.
void ChoiceViewModel::TryPreUpdateHero() {
    std::shared_ptr<StoryFrame> frame = CurrentFrame();
    if (!frame || frame->type != FrameType::CHOICE || frame->choices.empty()) return;
    bool hasHero = false;
    for (const auto& choice : frame->choices) hasHero = hasHero || (choice && choice->type == ChoiceType::HERO);
    if (!hasHero) return;
    multipleChoiceCurrent = std::clamp(multipleChoiceCurrent, 0, int32_t(frame->choices.size()) - 1);
    const StoryFrameChoice& option = *frame->choices[size_t(multipleChoiceCurrent)];
    if (option.type == ChoiceType::HERO) PreviewHero(option, true);
}

void ChoiceViewModel::SwitchChoice(bool right) {
    std::shared_ptr<StoryFrame> frame = CurrentFrame();
    if (!frame || frame->choices.empty()) return;
    const auto count = int32_t(frame->choices.size());
    // Adding count before the second remainder keeps the result from going negative. With three
    // options, left from 0 gives -1, then 2, and right from 2 gives 0.
    multipleChoiceCurrent = ((multipleChoiceCurrent + (right ? 1 : -1)) % count + count) % count;
    if (deps_.choiceView) {
        deps_.choiceView->SetPanel(false);
        deps_.choiceView->TriggerShowHideMultiChoice();
    }
    OfferChoices();
}

// Shared end of the free and the paid path. The caller must hold the frame and the option through
// shared pointers, since both are still read here while the state changes.
void ChoiceViewModel::TakeOption(const StoryFrame& frame, const StoryFrameChoice& option, int32_t index,
                                 bool firstBuy) {
    GameStateModel& state = *deps_.gameState;
    if (!option.choiceVariableSave.empty()) {
        state.SetGameVariable(std::make_shared<GameVariable>(option.choiceVariableSave, 1));
    }
    // Recorded by its raw text, before localization, so the record does not depend on the
    // language.
    if (option.isOnceChoice) state.reChoicesMade.push_back(option.choiceText);
    Json data = Json::object();
    data["firstBuy"] = firstBuy ? 1 : 0;
    data["storyTag"] = deps_.storyTag;
    data["episodeTag"] = deps_.currentEpisode ? deps_.currentEpisode() : std::string();
    data["price"] = option.price;
    data["question"] = WithoutQuotes(frame.line);
    data["choice"] = WithoutQuotes(option.choiceText);
    LogsManager::SendLog(LogType::CHOICE_MADE, data);
    if (deps_.playerData) {
        // A first purchase completes both promo steps, the paid and the free one; any other taking
        // completes only the free one.
        if (firstBuy) deps_.playerData->NewComerPromoReceiveCompletion("PAID_CHOICE");
        deps_.playerData->NewComerPromoReceiveCompletion("FREE_CHOICE");
    }
    ChoiceTaken.Raise(frame, index);
    // Comes last, so that the log record and the ChoiceTaken listeners are done while the state is
    // still on the frame where the choice was made.
    state.SwitchCurrentFrame(option.exitFrame);
}

void ChoiceViewModel::MakeChoice(int32_t choiceID) {
    // A purchase on its way: another tap must not buy again or take a second option.
    if (purchasePending_ || !deps_.gameState) return;
    std::shared_ptr<StoryFrame> frame = CurrentFrame();
    if (!frame || frame->type != FrameType::CHOICE) return;
    // Remembered before the reset below, which lets the next choice start at its first option; the
    // branches that keep the player here put it back.
    const int32_t shown = multipleChoiceCurrent;
    const int32_t index = choiceID < 0 ? shown : choiceID;
    multipleChoiceCurrent = 0;
    // The timer may be running for another stage place, so only the place that started it stops
    // it.
    if (deps_.timerView && timerOwner_) deps_.timerView->StopTimerRoutine();
    timerOwner_ = false;
    // The index can also come from a frame's default timer choice, so it is checked against the
    // options before use.
    if (index < 0 || size_t(index) >= frame->choices.size() || !frame->choices[size_t(index)]) {
        DebugLog::Error("Choice " + std::to_string(index) + " does not exist on frame " + std::to_string(frame->id));
        return;
    }
    std::shared_ptr<StoryFrameChoice> option = frame->choices[size_t(index)];

    if (option->price > 0 && !option->wasPaid()) {
        // While the player stays on the choice, the one-at-a-time view keeps the option it
        // shows, so that the next press takes that one and not the first.
        if (Coins() < option->price) {
            multipleChoiceCurrent = shown;
            if (deps_.NoMoneyPanel) deps_.NoMoneyPanel->Appear();
            return;
        }
        if (!deps_.server) {
            multipleChoiceCurrent = shown;
            return;
        }
        // Set before the request goes out, so that even a reply delivered during the call finds it
        // set and clears it.
        purchasePending_ = true;
        // A weak copy of the token: it expires with this object, and the callbacks test it before
        // they use any member.
        std::weak_ptr<int> alive = alive_;
        ISceneServer* server = deps_.server;
        RequestCallbacks callbacks;
        // The captured frame and option are shared pointers, which keeps both valid until the
        // reply arrives.
        callbacks.onSuccess = [this, alive, frame, option, index](const std::string&) {
            if (alive.expired()) return;
            purchasePending_ = false;
            // Only if the player is still on that choice (the scene may have moved on).
            if (CurrentFrame() == frame) TakeOption(*frame, *option, index, true);
        };
        callbacks.onFail = [this, alive, frame, shown](const std::string& error) {
            // Logged before the lifetime check, so the failure is recorded even when the scene is
            // gone.
            DebugLog::Error(error);
            if (alive.expired()) return;
            purchasePending_ = false;
            if (CurrentFrame() == frame) multipleChoiceCurrent = shown;
        };
        // The server pointer is captured on its own because the player's data is fetched again
        // even after this object is destroyed; the server must therefore outlive its requests.
        callbacks.onResolved = [this, alive, server] {
            if (!alive.expired()) purchasePending_ = false;
            server->FetchGameServer();
        };
        // The server knows the option by its pricedID, not by its index in the frame.
        server->MakeChoice(option->pricedID, std::move(callbacks));
        return;
    }
    // Free options and ones paid for earlier arrive here, hence firstBuy is false.
    TakeOption(*frame, *option, index, false);
}

}  // namespace lumen
