/*
 * Builds a story's full-screen panel, keeps it in step with the player's save and starts the
 * story's scenes. While the panel is visible, Update runs Refresh, which reads the current
 * snapshot from UserDataManager and sets texts and buttons from it, so button handlers change the
 * data and leave the redraw to the next frame. StartGame settles the pass, purchase and ticket
 * questions; the routes that may play end in StartGameScene, which puts up the loading screen and
 * loads after a short delay. The loading and ticketPending flags keep a second start out.
 */
#include "menus/story_panel.h"

// [SECTION] building  [SECTION] refresh  [SECTION] playing  [SECTION] the other buttons
// [SECTION] loading the scene

#include <algorithm>
#include <exception>

#include "account/user_data_manager.h"
#include "gameplay/story_sprite_sheet.h"
#include "menus/menu_requests.h"
#include "platform/debug_log.h"
#include "platform/ui/frame_time.h"
#include "platform/ui/scene_registry.h"
#include "startup/loading_view.h"
#include "startup/localization_service.h"
#include "state/save_file.h"

namespace lumen {
namespace {

UserDataManager* Owner() { return UserDataManager::singleton; }

// An empty keyword marks a story without a pass; it counts as not owned, so such a story goes on
// to the ticket rules.
bool OwnsPass(const std::string& keyword) {
    UserDataManager* owner = Owner();
    if (!owner || keyword.empty()) return false;
    const auto& passes = owner->gameServerData.passKeywords;
    return std::find(passes.begin(), passes.end(), keyword) != passes.end();
}

// Gives the highest season number, not the count of different ones. atoi stops at the first
// non-digit, so "S2E4" yields 2, while "S12E1" yields 12 and is cut to 9. Tags without a leading S
// add nothing, and a story with no season tags gives 0.
int32_t SeasonCount(const StoryData& story) {
    int32_t seasons = 0;
    for (const StoryEpisodeData& episode : story.StoryEpisodes) {
        const std::string& tag = episode.episodeTAG;
        if (tag.size() > 1 && tag[0] == 'S') {
            const int32_t season = std::atoi(tag.c_str() + 1);
            seasons = std::max(seasons, std::min(season, 9));
        }
    }
    return seasons;
}

/// "<sprite name=coins> 95   <sprite name=tickets> 3".
std::string Counters(const GameServerData& server) {
    return "<sprite name=coins> " + std::to_string(server.moneyOnAccount) + "    <sprite name=tickets> " +
           std::to_string(server.ticketsOnAccount);
}

}  // namespace

// [SECTION] building

StoryPanel::StoryPanel(Element& parent, Captions& captions, StoryPanelShared shared_, const StoryData& story,
                       std::string storySceneAddress_, std::string wardrobeSceneAddress_)
    : storyPathName(story.storyPathName),
      storyTAG(story.storyTAG),
      connectedStoryData(story),
      storySceneAddress(std::move(storySceneAddress_)),
      wardrobeSceneAddress(std::move(wardrobeSceneAddress_)),
      shared(std::move(shared_)) {
    using namespace menu_style;
    auto& panel = parent.Add<ImageElement>();
    panel.SetName("storyPanel_" + storyTAG);
    panel.Stretch();
    panel.SetColor(kBackground);
    // Stays hidden until Open, and a hidden panel is not refreshed.
    panel.SetVisible(false);
    root = &panel;

    auto& cover = panel.Add<ImageElement>();
    cover.SetName("bgImage");
    cover.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    cover.SetPivot({0.5f, 1.0f});
    cover.SetSizeDelta({0.0f, 880.0f});
    cover.SetPreserveAspect(true);
    cover.SetColor(kPlate);
    cover.SetInputTarget(false);
    bgImage = &cover;
    if (shared.assets) shared.assets->ShowPicture(cover, MenuAssets::CoverPath(story));
    // One cover per season where the story has more than one.
    if (const int32_t seasons = SeasonCount(story); seasons >= 2) {
        // The season covers are children of the main cover and stretch over it. Season s lands at
        // index s - 1, which ShowCovers relies on.
        for (int32_t s = 1; s <= seasons; ++s) {
            auto& seasonCover = cover.Add<ImageElement>();
            seasonCover.SetName("coverSeason" + std::to_string(s));
            seasonCover.Stretch();
            seasonCover.SetPreserveAspect(true);
            seasonCover.SetColor(Color::Clear());
            seasonCover.SetInputTarget(false);
            if (shared.assets) shared.assets->ShowPicture(seasonCover, MenuAssets::CoverPath(story, s));
            coverSeasons.push_back(&seasonCover);
        }
    }

    backButton = &AddButton(panel, captions, "backButton", "Назад", {0.0f, 1.0f}, {30.0f, -30.0f}, {220.0f, 100.0f},
                            nullptr, kQuietButton, kText);
    backButton->SetPivot({0.0f, 1.0f});
    backButton->AddListener([this] { BackButtonPress(); });
    currencyText = &AddText(panel, "storyPanelCurrencies", 42.0f, {0.0f, 0.0f}, {500.0f, 90.0f});
    currencyText->SetAnchor({1.0f, 1.0f});
    currencyText->SetPivot({1.0f, 1.0f});
    currencyText->SetAnchoredPosition({-40.0f, -35.0f});
    currencyText->SetAlignment(HorizontalAlignment::Right, VerticalAlignment::Middle);

    storyTitle =
        &AddCaption(panel, captions, "storyTitle", story.storyShowName, 66.0f, {0.0f, 20.0f}, {900.0f, 100.0f}, kGold);
    etude_info_button = &AddButton(panel, captions, "etudeInfoButton", "", {0.5f, 0.5f}, {470.0f, 20.0f},
                                   {100.0f, 100.0f}, nullptr, kQuietButton, kGold);
    etude_info_button->FindAs<TextElement>("caption")->SetText("?");
    etude_info_button->AddListener([this] { EtudeInfoShow(true); });
    episodeNumber = &AddText(panel, "episodeNumber", 40.0f, {0.0f, -60.0f}, {900.0f, 60.0f}, kDimText);
    episodeName = &AddText(panel, "episodeName", 52.0f, {0.0f, -125.0f}, {960.0f, 80.0f});
    episodeDescription = &AddText(panel, "episodeDescription", 38.0f, {0.0f, -255.0f}, {960.0f, 170.0f}, kDimText);
    statsText = &AddText(panel, "statsText", 44.0f, {0.0f, -385.0f}, {960.0f, 70.0f});

    playButton =
        &AddButton(panel, captions, "playButton", "", {0.5f, 0.5f}, {0.0f, -530.0f}, {600.0f, 150.0f}, &playLabel);
    playLabel->SetFontSize(54.0f);
    playButton->AddListener([this] { StartGame(); });

    const float row = -720.0f;
    restartButton = &AddButton(panel, captions, "restartButton", "Заново", {0.5f, 0.5f}, {-390.0f, row},
                               {240.0f, 110.0f}, nullptr, kQuietButton, kText);
    restartButton->AddListener([this] { ShowRestartMessage(true); });
    slotsButton = &AddButton(panel, captions, "slotsButton", "Слоты", {0.5f, 0.5f}, {-130.0f, row}, {240.0f, 110.0f},
                             nullptr, kQuietButton, kText);
    slotsButton->AddListener([this] { OpenSlots(); });
    WardrobeButton = &AddButton(panel, captions, "wardrobeButton", "Гардероб", {0.5f, 0.5f}, {130.0f, row},
                                {240.0f, 110.0f}, nullptr, kQuietButton, kText);
    WardrobeButton->AddListener([this] { StartWardrobe(); });
    LikeButton = &AddButton(panel, captions, "likeButton", "", {0.5f, 0.5f}, {390.0f, row}, {240.0f, 110.0f}, nullptr,
                            kQuietButton, kText);
    LikeButton->FindAs<TextElement>("caption")->SetText("♡");
    LikeButton->AddListener([this] { SetLikeButtonState(1); });
    // Shares its place with the like button; Refresh shows one of the two, depending on whether
    // the story is in likedStories.
    DislikeButton = &AddButton(panel, captions, "dislikeButton", "", {0.5f, 0.5f}, {390.0f, row}, {240.0f, 110.0f},
                               nullptr, kQuietButton, kGold);
    DislikeButton->FindAs<TextElement>("caption")->SetText("♥");
    DislikeButton->AddListener([this] { SetLikeButtonState(0); });
    // The row's captions fit a word in any of the languages.
    for (Button* button : {restartButton, slotsButton, WardrobeButton}) {
        auto* caption = button->FindAs<TextElement>("caption");
        caption->SetWrap(false);
        caption->SetAutoSize(28.0f);
    }

    // Only a story with statistics needs icons. The sheet is looked up by the path name, or by the
    // tag when that is empty, and Update attaches it once it is installed.
    if (shared.loader && !story.StoryStats.empty()) {
        statIcons_ = std::make_unique<StorySpriteSheet>(
            *shared.loader, story.storyPathName.empty() ? story.storyTAG : story.storyPathName);
        statIcons_->Load();
    }
}

StoryPanel::~StoryPanel() = default;

void StoryPanel::OnDestroy() {
    // StartLoading was given this panel as its provider, so the loading view has to drop the
    // pointer before the panel is gone.
    if (shared.loadingView) shared.loadingView->ForgetProvider(this);
}

void StoryPanel::Open() {
    root->SetVisible(true);
    Refresh();
}

// [SECTION] refresh

const StoryEpisodeData* StoryPanel::EpisodeShown(const SaveFile* save, bool& storyComplete) const {
    // Picks the episode in three steps. The save's own episode is the start; if it has ended, the
    // following one takes its place, so an ended S1E3 shows S1E4. With nothing following, the
    // ended episode stays and the story counts as complete. No save, or a save naming an unknown
    // episode, falls back to the first episode; null is left only for a story without episodes.
    storyComplete = false;
    const StoryData& story = connectedStoryData;
    const StoryEpisodeData* episode = save ? story.GetEpisodeData(save->episodeName) : nullptr;
    if (save && save->hasEndedEpisode == 1 && episode) {
        if (const StoryEpisodeData* next = story.GetFollowingEpisodeData(save->episodeName)) {
            episode = next;
        } else {
            storyComplete = true;
        }
    }
    if (!episode && !story.StoryEpisodes.empty()) episode = &story.StoryEpisodes.front();
    return episode;
}

void StoryPanel::ShowCovers(const std::string& episodeTag) {
    // The constructor adds season covers only for two or more seasons, so past this check the
    // indexes 0 and 1 exist. With every season cover hidden, the main cover beneath them is what
    // shows.
    if (coverSeasons.size() < 2) return;
    for (ImageElement* cover : coverSeasons) cover->SetVisible(false);
    if (episodeTag.rfind("S1", 0) == 0) {
        coverSeasons[0]->SetVisible(true);
    } else if (episodeTag.rfind("S2", 0) == 0) {
        coverSeasons[1]->SetVisible(true);
    }
}

void StoryPanel::Update(const FrameTime&) {
    // The icons may arrive long after the panel is built, so each frame looks for them until they
    // are attached; the flag makes that happen once.
    if (statIcons_ && !statIconsShown_ && statIcons_->installed()) {
        statsText->SetSpriteSet(statIcons_->installed());
        statIconsShown_ = true;
    }
    if (root->Visible()) Refresh();
}

void StoryPanel::Refresh() {
    UserDataManager* owner = Owner();
    if (!owner) return;
    try {
        const std::string& tag = connectedStoryData.storyTAG;
        // The save may be null, for which the code below shows the first episode and zero
        // statistics.
        SaveFile* save = owner->GetCurrentEpisodeSaveFile(tag);
        // This call also writes the member complete, so it has to come before the play button and
        // its label, which both read it.
        const StoryEpisodeData* episode = EpisodeShown(save, complete);
        menu_style::SetText(currencyText, Counters(owner->gameServerData));
        menu_style::SetText(episodeName, episode ? LocalizationService::GetText(episode->episodeName) : "");
        menu_style::SetText(episodeNumber, episode ? LocalizationService::GetText(episode->episodeStats) : "");
        std::string description = episode ? LocalizationService::GetText(episode->episodeDescription) : "";
        bool restartUsable = true;
        // Before the very first episode is started the panel introduces the story instead of the
        // episode, and there is nothing to restart yet.
        if (save && save->hasStartedEpisode == 0 && save->episodeName == "S1E1") {
            description = LocalizationService::GetText(connectedStoryData.storyDescription);
            restartUsable = false;
        }
        menu_style::SetText(episodeDescription, description);
        restartButton->SetInteractable(restartUsable && !loading);

        // The label tells the two unplayable cases apart: a complete story reads as finished,
        // while an episode that is missing or not yet available reads as in development.
        const bool playable = episode && episode->isAvailable == 1 && !complete;
        playButton->SetInteractable(playable && !loading && !ticketPending);
        menu_style::SetText(playLabel, LocalizationService::GetText(playable   ? "Играть"
                                                                    : complete ? "Завершено"
                                                                               : "В разработке"));

        std::string stats;
        for (const specialStatData& stat : connectedStoryData.StoryStats) {
            // A statistic the save does not hold shows as 0. The variable's name is also the
            // sprite's name, so a value of 3 for a variable "x" becomes "<sprite name=x> 3".
            int32_t value = 0;
            if (save) {
                for (const auto& variable : save->gameVariables) {
                    if (variable.name == stat.variableName) value = variable.value;
                }
            }
            stats += "<sprite name=" + stat.variableName + "> " + std::to_string(value) + "   ";
        }
        menu_style::SetText(statsText, stats);
        ShowCovers(episode ? episode->episodeTAG : std::string());

        const auto& liked = owner->gameClientData.likedStories;
        const bool isLiked = std::find(liked.begin(), liked.end(), storyTAG) != liked.end();
        LikeButton->SetVisible(!isLiked);
        DislikeButton->SetVisible(isLiked);
        etude_info_button->SetVisible(!connectedStoryData.passKeyword.empty());

        bool dressed = false;
        if (save) {
            // The wardrobe opens only when body, hair and clothes each hold at least one item in
            // the save.
            const clothingCharData& clothes = save->mainSavedClothes;
            dressed = !clothes.BodyType.itemList.empty() && !clothes.HairState.itemList.empty() &&
                      !clothes.Clothes.itemList.empty();
        }
        // A wardrobe address alone is not enough: the button also stays hidden while no scene is
        // registered under that name.
        WardrobeButton->SetVisible(!wardrobeSceneAddress.empty() && IsSceneRegistered(wardrobeSceneAddress));
        WardrobeButton->SetInteractable(dressed && !loading);
    } catch (const std::exception& e) {
        // An exception leaves the rest of this refresh undone; widgets set before it keep their
        // new values.
        owner->ShowExceptionScreen(LogType::ERROR_FAILED_UPDATE_STORY_PANEL, e.what());
    }
}

// [SECTION] playing

void StoryPanel::StartGame() {
    UserDataManager* owner = Owner();
    // The button is disabled in these states too, but only from the next refresh on, so a press in
    // between has to be stopped here.
    if (!owner || loading || ticketPending) return;
    const std::string tag = storyTAG;
    SaveFile* save = owner->GetCurrentEpisodeSaveFile(tag);
    if (!save) return;
    bool storyComplete = false;
    const StoryEpisodeData* shown = EpisodeShown(save, storyComplete);
    if (!shown || shown->isAvailable != 1 || storyComplete) return;  // the button is not usable then

    // A finished episode moves the snapshot on to the next one first.
    if (save->hasEndedEpisode == 1) {
        // The same test as in EpisodeShown, this time changing the player data: an ended S1E3 is
        // moved on to S1E4. The snapshot is fetched again afterwards because the checks below must
        // see the new episode, not the ended one.
        if (const StoryEpisodeData* next = connectedStoryData.GetFollowingEpisodeData(save->episodeName);
            next && connectedStoryData.GetEpisodeData(save->episodeName)) {
            owner->NextEpisode(tag, next->episodeTAG);
            save = owner->GetCurrentEpisodeSaveFile(tag);
        }
    }
    const StoryEpisodeData* episode = connectedStoryData.GetEpisodeData(save->episodeName);

    if (!connectedStoryData.passKeyword.empty()) {
        // The first press on any story with a pass only opens the help; the player presses play
        // again to go on.
        if (TryShowEtudeInfoFirstTime()) return;
        // A pass owner goes straight in, with neither a ticket nor EnterSave.
        if (OwnsPass(connectedStoryData.passKeyword)) {
            StartGameScene(storySceneAddress);
            return;
        }
        // A locked episode can be opened only by the pass. An unlocked one in a story with a pass
        // falls through to the ticket rules below.
        if (episode && episode->etudeLock == 1) {
            if (!shared.etudeBuy) return;
            // The purchase can finish after the panel is destroyed. The weak pointer expires with
            // alive_, so the callback can tell before it touches this.
            std::weak_ptr<int> alive = alive_;
            const std::string keyword = connectedStoryData.passKeyword;
            shared.etudeBuy->Show(connectedStoryData, [this, alive, keyword] {
                if (alive.expired()) return;
                // Only a pass the server now lists opens the episode.
                if (!OwnsPass(keyword)) {
                    DebugLog::Warning("menu: the pass " + keyword + " was not bought; the episode stays locked");
                    return;
                }
                EnterAndLoad();
            });
            return;
        }
    }

    // A save already entered costs nothing more, so coming back to an episode in progress loads it
    // directly. For one not yet entered, S1E2 with 3 tickets sends a request, S1E2 with 0 opens
    // the pop-up, and S1E1 is entered without a ticket.
    if (!owner->CheckSaveWasEntered(tag)) {
        if (save->episodeName != "S1E1") {
            if (owner->gameServerData.ticketsOnAccount <= 0) {
                if (shared.noTicketsPanel) shared.noTicketsPanel->Appear();
                return;
            }
            // Set before the request goes out, so that another press cannot spend a second ticket
            // while the answer is awaited.
            ticketPending = true;
            std::weak_ptr<int> alive = alive_;
            menu_requests::MakeTicket(
                alive, [this] { EnterAndLoad(); },
                [this, alive] {
                    // A failed request makes the button usable again and fetches the server data,
                    // so the counters do not rest on an old ticket count.
                    ticketPending = false;
                    menu_requests::FetchGameServer(alive);
                });
            return;
        }
        owner->EnterSave(tag);  // the first episode is free
    }
    StartGameScene(storySceneAddress);
}

void StoryPanel::EnterAndLoad() {
    // Shared by the ticket and purchase routes. The save is entered before the scene is asked for,
    // the same order as for the free first episode.
    if (UserDataManager* owner = Owner()) owner->EnterSave(storyTAG);
    StartGameScene(storySceneAddress);
}

bool StoryPanel::TryShowEtudeInfoFirstTime() {
    if (connectedStoryData.passKeyword.empty()) return false;
    // True means the help was called up by this very call, and StartGame then stops; a story
    // without a pass or a player who has seen it gets false.
    if (shared.settings && shared.settings->GetInt(kSeenEtudeHelpKey, 0) == 1) return false;
    if (shared.settings) {
        // The mark is set before the help opens. If writing it to disk fails, that is only logged
        // and the help still appears.
        shared.settings->SetInt(kSeenEtudeHelpKey, 1);
        if (Status saved = shared.settings->Save(); !saved) DebugLog::Warning(saved.error());
    }
    EtudeInfoShow(true);
    return true;
}

void StoryPanel::EtudeInfoShow(bool _Show) {
    if (!shared.etudeInfoPanel) return;
    if (_Show) {
        shared.etudeInfoPanel->Appear();
    } else {
        shared.etudeInfoPanel->Disappear();
    }
}

// [SECTION] the other buttons

void StoryPanel::StartWardrobe() {
    if (wardrobeSceneAddress.empty()) return;
    StartGameScene(wardrobeSceneAddress);
}

void StoryPanel::OpenSlots() {
    if (!shared.slots) return;
    shared.slots->Init(connectedStoryData);
    shared.slots->Show();
}

void StoryPanel::ShowRestartMessage(bool show) {
    if (!shared.restartPanel) return;
    if (!show) {
        shared.restartPanel->Hide();
        return;
    }
    UserDataManager* owner = Owner();
    // Without an owner or a save the restart panel still opens, with an empty episode name.
    const SaveFile* save = owner ? owner->GetCurrentEpisodeSaveFile(storyTAG) : nullptr;
    std::weak_ptr<int> alive = alive_;
    shared.restartPanel->Show(storyTAG, save ? save->episodeName : std::string(), connectedStoryData.passKeyword,
                              [this, alive](int32_t season, int32_t episode) {
                                  if (!alive.expired()) RestartInto(season, episode);
                              });
}

void StoryPanel::RestartInto(int32_t newSeason, int32_t newEpisode) {
    // The save is switched before the scene load begins. No ticket or pass is checked on this
    // route: the episode chosen in the restart panel is loaded as it is.
    if (UserDataManager* owner = Owner()) owner->SwitchEpisodeInto(storyTAG, newSeason, newEpisode);
    ShowRestartMessage(false);
    playButton->SetInteractable(true);
    StartGameScene(storySceneAddress);
}

void StoryPanel::SetLikeButtonState(int32_t state) {
    if (UserDataManager* owner = Owner()) owner->SetStoryLikeState(state, storyTAG);
}

void StoryPanel::GoToShop() {
    // The panel covers the whole screen, so it has to be hidden for the shop tab to be seen.
    BackButtonPress();
    if (shared.switchPanel) shared.switchPanel(3);
}

// Hiding also stops the refreshes, while the panel itself is kept for the next Open.
void StoryPanel::BackButtonPress() { root->SetVisible(false); }

void StoryPanel::TurnOffTicketPanel() {
    if (shared.noTicketsPanel) shared.noTicketsPanel->Disappear();
}

// [SECTION] loading the scene

void StoryPanel::StartGameScene(const std::string& sceneRef) {
    if (loading) return;
    // Set before anything else, so that a second press during the delay returns at the check
    // above.
    loading = true;
    handle = false;
    // The loading picture: the cover of the season shown, else the panel's own.
    SpritePtr picture = bgImage->GetSprite();
    if (coverSeasons.size() >= 2) {
        // Only the first visible season cover is considered. If it has no picture yet, the main
        // cover's sprite chosen above is kept.
        for (ImageElement* cover : coverSeasons) {
            if (!cover->Visible()) continue;
            if (cover->HasPicture()) picture = cover->GetSprite();
            break;
        }
    }
    // The loading screen goes up before the routine starts, and this panel answers its questions
    // about progress and status.
    if (shared.loadingView) shared.loadingView->StartLoading(this, true, false, picture, false);
    Routines().Start(LoadAfterDelay(sceneRef));
}

Routine StoryPanel::LoadAfterDelay(std::string sceneRef) {
    // The wait gives the loading screen time to appear before the scene is built. The routine is
    // suspended here after its caller has returned, which is why sceneRef is taken by value: a
    // reference could outlive its string.
    co_await WaitSeconds(kSceneLoadDelay);
    // Set before the load call, so that the progress and status already report the second stage
    // while the scene is being built.
    handle = true;
    // A missing loadScene counts as a failed start, just like a name it does not know. The scene
    // receives the story's tag and the name of the scene to return to.
    const bool started = shared.loadScene && shared.loadScene(sceneRef, {{"story", storyTAG}, {"return", "Menu"}});
    if (started) {
        DebugLog::Info("menu: loading the scene " + sceneRef + " for " + storyTAG);
    } else {
        DebugLog::Error("Failed to load scene: " + sceneRef + " is not a scene of the program");
        handle = false;
    }
}

float StoryPanel::loadingProgress() {
    // The engine builds a scene in one step: the download share is whole once it is asked for.
    return loading && handle ? 0.5f : 0.0f;
}

std::string StoryPanel::loadingStatus() {
    return LocalizationService::GetText(handle ? "Подготавливаем интерфейсы..." : "Ищем интерфейсы...");
}

}  // namespace lumen
