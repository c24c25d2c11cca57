/*
 * Shows a card for the first story of the menu data and takes the player from it into the story
 * scene. Start decides whether play begins by itself or waits for a press, and Update refreshes
 * the card from the player data on each frame. Both kinds of start go through Play, which moves a
 * finished slot on, checks pass and ticket, and ends in StartGameScene. The flags for a running
 * load and a pending ticket are shared by these steps and keep a second press from starting
 * anything twice.
 */
#include "menu_stand_in.h"

// [SECTION] the card  [SECTION] play  [SECTION] registration

#include "account/user_data_manager.h"
#include "gameplay/game_server_requests.h"
#include "lumen_program.h"
#include "platform/debug_log.h"
#include "platform/ui/engine.h"
#include "platform/ui/image_element.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_registry.h"
#include "startup/initialization_manager.h"
#include "startup/loading_view.h"
#include "startup/localization_service.h"
#include "state/menu_data.h"

#include <algorithm>

namespace lumen {
namespace {

constexpr Color kText = Color::FromRgba8(244, 236, 222, 255);
constexpr Color kGold = Color::FromRgba8(232, 186, 96, 255);

// The text starts empty; Update and ShowMessage fill it later. Positions count from the middle of
// the parent, upwards: the title at 400 with height 160 ends at 320, just above the episode text,
// which reaches up to 310.
TextElement& AddText(Element& parent, const char* name, float size, Vec2 position, Vec2 box, Color color) {
    auto& text = parent.Add<TextElement>("", size);
    text.SetName(name);
    text.Place({0.5f, 0.5f}, position, box);
    text.SetWrap(true);
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    text.SetColor(color);
    return text;
}

void SetText(TextElement* element, const std::string& text) {
    // Update calls this on every frame, so an unchanged text is left alone and the element isn't
    // set again for nothing.
    if (element->Text() != text) element->SetText(text);
}

// The owner is looked up at each use instead of being stored, because it can be replaced or
// missing. Callers have to handle null.
UserDataManager* Owner() { return UserDataManager::singleton; }

}  // namespace

// [SECTION] the card

MenuStandIn::MenuStandIn(Scene& scene, LumenProgram& program) : program_(program) {
    Canvas& root = scene.Root();
    auto& background = root.Add<ImageElement>();
    background.SetName("menuBackground");
    background.Stretch();
    background.SetColor(Color::FromRgba8(22, 17, 36, 255));

    auto& card = root.Add<ImageElement>();
    card.SetName("storyCard");
    card.Place({0.5f, 0.5f}, {0.0f, 0.0f}, {920.0f, 1100.0f});
    card.SetColor(Color::FromRgba8(40, 31, 62, 250));
    card.SetInputTarget(false);
    title = &AddText(card, "storyShowName", 72.0f, {0.0f, 400.0f}, {840.0f, 160.0f}, kGold);
    episodeText = &AddText(card, "episodeName", 48.0f, {0.0f, 190.0f}, {840.0f, 240.0f}, kText);
    messageText = &AddText(card, "message", 42.0f, {0.0f, -40.0f}, {840.0f, 200.0f}, kText);
    currencyText = &AddText(card, "currencies", 44.0f, {0.0f, -220.0f}, {840.0f, 90.0f}, kText);

    auto& play = card.Add<Button>();
    play.SetName("playButton");
    play.Place({0.5f, 0.0f}, {0.0f, 70.0f}, {520.0f, 140.0f});
    // With the pivot on the bottom edge, the offset of 70 is the gap below the button, which then
    // covers 70 to 210 above the card's lower edge.
    play.SetPivot({0.5f, 0.0f});
    play.SetColor(Color::FromRgba8(196, 150, 74, 255));
    auto& label = play.Add<TextElement>("", 52.0f);
    label.Stretch(10.0f);
    label.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    label.SetColor(Color::FromRgba8(30, 20, 10, 255));
    play.AddListener([this] { Play(); });
    playButton = &play;
    playLabel = &label;
}

void MenuStandIn::Start() {
    UserDataManager* owner = Owner();
    // From start-up the menu would wait for a press; with one story there is nothing to pick,
    // so play goes on by itself. Back from a story, the card waits for the player.
    const bool fromStory = owner && owner->lastVisitedScene != LumenProgram::kMenuScene;
    // Overwritten only after fromStory has read the old value; the other way round, each visit
    // would look like one from start-up.
    if (owner) owner->lastVisitedScene = LumenProgram::kMenuScene;
    if (!fromStory) {
        Routines().Start([this] { return PlayWhenStartupEnds(); });
        return;
    }
    // The owner needs no null test from here on, since fromStory is true only when there is one.
    const StoryData* story = Story();
    const SaveFile* save = story ? owner->GetCurrentEpisodeSaveFile(story->storyTAG) : nullptr;
    // The end of an episode has moved the slot on to the next one, not yet started.
    bool complete = false;
    // Called just for the flag; the episode it returns isn't needed here. Without a save the flag
    // stays false and the last of the three messages is shown.
    EpisodeToPlay(complete);
    if (complete)
        ShowMessage("Вы прошли всю историю!");
    else if (save && save->hasStartedEpisode == 0)
        ShowMessage("Новая серия ждёт вас!");
    else
        ShowMessage("Продолжим с того же места?");
}

// If there is no start-up manager, the condition holds at once. Play then makes its own checks, so
// a missing story or owner simply leaves the card standing.
Routine MenuStandIn::PlayWhenStartupEnds() {
    // Start-up hides the loading screen a little after the menu is in; the story's own loading
    // screen must not be hidden by that.
    co_await WaitUntil(
        [] { return !InitializationManager::singleton || !InitializationManager::singleton->IsRunning(); });
    Play();
}

void MenuStandIn::Update(const FrameTime&) {
    const StoryData* story = Story();
    UserDataManager* owner = Owner();
    // Until both exist the button stays hidden; the normal path below shows it again once the data
    // is there.
    if (!story || !owner) {
        SetText(title, LocalizationService::GetText("Истории пока не загружены"));
        playButton->SetVisible(false);
        return;
    }
    SetText(title, LocalizationService::GetText(story->storyShowName));
    bool complete = false;
    const StoryEpisodeData* episode = EpisodeToPlay(complete);
    // The flag is tested first because a completed story still yields an episode, namely its last
    // one, whose name would otherwise be shown as the next to play.
    if (complete) {
        SetText(episodeText, LocalizationService::GetText("История пройдена"));
    } else if (episode) {
        SetText(episodeText, LocalizationService::GetText(episode->episodeStats) + "\n" +
                                 LocalizationService::GetText(episode->episodeName));
    }
    const GameServerData& server = owner->gameServerData;
    SetText(currencyText, "<sprite name=coins> " + std::to_string(server.moneyOnAccount) +
                              "     <sprite name=tickets> " + std::to_string(server.ticketsOnAccount));
    // The completed test is needed here too: the last episode can be available and yet have
    // nothing left to play.
    const bool available = episode && episode->isAvailable == 1 && !complete;
    playButton->SetVisible(true);
    // The button greys out while a ticket request or a scene load is under way, matching the guard
    // at the top of Play.
    playButton->SetInteractable(available && !loading_ && !ticketPending_);
    SetText(playLabel, LocalizationService::GetText(available ? "Играть" : complete ? "Завершено" : "В разработке"));
}

// StartLoading gave the loading view this object as its provider, so the view has to drop it
// before the object goes.
void MenuStandIn::OnDestroy() { program_.loadingView().ForgetProvider(this); }

std::string MenuStandIn::loadingStatus() {
    return LocalizationService::GetText(loading_ ? "Подготавливаем интерфейсы..." : "Ищем интерфейсы...");
}

// The pointer leads into the menu data's own list, so it is fetched anew for each use and not kept
// across frames.
const StoryData* MenuStandIn::Story() const {
    const MenuData* menu = program_.Menu();
    if (!menu || menu->StoryData.empty()) return nullptr;
    return &menu->StoryData.front();
}

// Without a save the first episode is chosen. A save on an ended S1E1 gives the episode that
// follows it; an ended last episode sets the flag and is itself returned. A save that names an
// unknown episode falls back to the first one.
const StoryEpisodeData* MenuStandIn::EpisodeToPlay(bool& complete) const {
    complete = false;
    const StoryData* story = Story();
    UserDataManager* owner = Owner();
    if (!story || !owner) return nullptr;
    const SaveFile* save = owner->GetCurrentEpisodeSaveFile(story->storyTAG);
    if (!save) return story->StoryEpisodes.empty() ? nullptr : &story->StoryEpisodes.front();
    const StoryEpisodeData* episode = story->GetEpisodeData(save->episodeName);
    if (save->hasEndedEpisode == 1) {
        const StoryEpisodeData* next = episode ? story->GetFollowingEpisodeData(save->episodeName) : nullptr;
        // An unknown episode name also has no successor, so the episode must have been found
        // before the story counts as complete.
        if (episode && !next) complete = true;
        if (next) episode = next;
    }
    if (!episode && !story->StoryEpisodes.empty()) episode = &story->StoryEpisodes.front();
    return episode;
}

void MenuStandIn::ShowMessage(const std::string& key) { SetText(messageText, LocalizationService::GetText(key)); }

// [SECTION] play

void MenuStandIn::Play() {
    const StoryData* story = Story();
    UserDataManager* owner = Owner();
    if (!story || !owner || loading_ || ticketPending_) return;
    // Copied because the ticket callback carries the tag along and runs after this method has
    // returned.
    const std::string tag = story->storyTAG;
    storyTag_ = tag;
    sceneToLoad_ = program_.EnsureStoryScene(*story);
    owner->InitializeStory(tag);

    SaveFile* save = owner->GetCurrentEpisodeSaveFile(tag);
    if (!save) return;
    // A finished episode moves on to the next one before anything else.
    if (save->hasEndedEpisode == 1) {
        // The current episode must be known as well, the same condition EpisodeToPlay uses. The
        // save is read again below without a new lookup, so the code relies on NextEpisode
        // changing that same object.
        if (const StoryEpisodeData* next = story->GetFollowingEpisodeData(save->episodeName);
            next && story->GetEpisodeData(save->episodeName)) {
            owner->NextEpisode(tag, next->episodeTAG);
        }
    }
    const StoryEpisodeData* episode = story->GetEpisodeData(save->episodeName);
    // An episode still marked as ended at this point had no successor to move to, so the story is
    // over and nothing is loaded.
    if (!episode || episode->isAvailable != 1 || save->hasEndedEpisode == 1) {
        ShowMessage(episode && episode->isAvailable != 1 ? "Эта серия ещё в разработке" : "История пройдена");
        return;
    }

    // A story without a pass keyword skips this block and goes by tickets alone. With one, the
    // pass is checked before any ticket can be spent.
    if (!story->passKeyword.empty()) {
        const auto& passes = owner->gameServerData.passKeywords;
        if (std::find(passes.begin(), passes.end(), story->passKeyword) != passes.end()) {
            StartGameScene();  // the pass owner plays without tickets and without entering
            return;
        }
        if (episode->etudeLock == 1) {
            // The pass purchase belongs to the menus, which are not built yet.
            ShowMessage("Эта серия доступна с абонементом истории");
            return;
        }
    }

    // A save that was entered before goes straight to the scene, so resuming an episode doesn't
    // cost a second ticket.
    if (!owner->CheckSaveWasEntered(tag)) {
        if (save->episodeName != "S1E1") {
            // An empty balance is refused here without asking the server; with 1 ticket the
            // request goes out and the server's answer decides.
            if (owner->gameServerData.ticketsOnAccount <= 0) {
                ShowMessage("Недостаточно билетов");
                return;
            }
            // Set before the request is sent, so a second press during the wait can't spend
            // another ticket.
            ticketPending_ = true;
            ShowMessage("");
            RequestCallbacks callbacks;
            // Only a weak reference goes into the callbacks. A shared one would keep the marker
            // alive and hide that the scene has gone.
            auto alive = std::weak_ptr<int>(alive_);
            // The save is entered only once the ticket has been granted, so after a failure it
            // stays unentered and play can be tried again.
            callbacks.onSuccess = [this, alive, tag](const std::string&) {
                if (alive.expired()) return;
                if (UserDataManager* o = Owner()) o->EnterSave(tag);
                StartGameScene();
            };
            // The counters are fetched even when the scene has gone, since that touches nothing of
            // this object; the flag is a member and needs the check. After a success, loading_
            // keeps the button off once this flag clears.
            callbacks.onResolved = [this, alive] {
                // On any answer the counters come back in line with the server.
                GameServerRequests().FetchGameServer();
                if (!alive.expired()) ticketPending_ = false;
            };
            GameServerRequests().MakeTicket(std::move(callbacks));
            return;
        }
        owner->EnterSave(tag);  // the first episode is free
    }
    StartGameScene();
}

// The pass, a resumed save, the free episode and the ticket callback all end here. loading_ isn't
// cleared again in this class, so one menu scene starts at most one load.
void MenuStandIn::StartGameScene() {
    if (loading_) return;
    loading_ = true;
    program_.loadingView().StartLoading(this, true, false, nullptr, false);
    Routines().Start([this] { return LoadAfterDelay(); });
}

// Scene name and story tag are read from members because this resumes after Play has returned. The
// wait gives the loading screen half a second on display first.
Routine MenuStandIn::LoadAfterDelay() {
    co_await WaitSeconds(kSceneLoadDelay);
    DebugLog::Info("menu: loading the scene " + sceneToLoad_ + " for " + storyTag_);
    GetEngine().Scenes().LoadScene(sceneToLoad_, {{"story", storyTag_}});
}

// [SECTION] registration

void RegisterMenuStandIn(LumenProgram& program) {
    // The factory adds a new object whenever the scene is made, so the flags start out false on
    // each return to the menu.
    RegisterScene(LumenProgram::kMenuScene, [&program](Scene& scene) { scene.Add<MenuStandIn>(scene, program); });
}

}  // namespace lumen
