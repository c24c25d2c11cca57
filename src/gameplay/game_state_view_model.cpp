// [SECTION] set-up  [SECTION] showing a frame  [SECTION] extra screens  [SECTION] taps and
// notices  [SECTION] stage places  [SECTION] ways out
#include "gameplay/game_state_view_model.h"

#include <algorithm>
#include <exception>

#include "gameplay/views/achievement_notification_view.h"
#include "gameplay/views/add_info_view.h"
#include "gameplay/views/audio_view.h"
#include "gameplay/views/background_view.h"
#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/particle_view.h"
#include "gameplay/views/pp_view.h"
#include "gameplay/views/title_view.h"
#include "gameplay/vn_gameplay_controller.h"
#include "platform/debug_log.h"
#include "state/game_state_model.h"
#include "state/save_manager.h"
#include "story/macros.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

// Branch frames without a line are decided at once; after this many in a row the next one
// waits a frame, so that a loop of them neither overflows the stack nor freezes the frame.
constexpr int kBranchesPerFrame = 16;

}  // namespace

// [SECTION] set-up

GameStateViewModel::GameStateViewModel(GameplayViews viewsIn, GameplayServices services)
    : views(viewsIn), services_(std::move(services)) {}

// The handlers subscribed in Init capture this object, so they must go before it does. The two ids
// are meaningful only after Init has subscribed, which subscribed_ records.
GameStateViewModel::~GameStateViewModel() {
    if (subscribed_ && services_.gameState) {
        services_.gameState->FrameChanged.Unsubscribe(frameSubscription_);
        services_.gameState->GameVariableChanged.Unsubscribe(variableSubscription_);
    }
}

const StoryData* GameStateViewModel::Story() const {
    const MenuData* menu = services_.playerData ? services_.playerData->Menu() : nullptr;
    return menu ? menu->GetStoryData(services_.storyTag) : nullptr;
}

// A repeated call does not subscribe again, so a frame change is not handled twice, but it does
// show the current frame again.
void GameStateViewModel::Init() {
    if (!services_.gameState) return;
    if (!subscribed_) {
        subscribed_ = true;
        frameSubscription_ = services_.gameState->FrameChanged.Subscribe(
            [this](const std::shared_ptr<StoryFrame>& frame) { OnFrameChanged(frame); });
        variableSubscription_ = services_.gameState->GameVariableChanged.Subscribe(
            [this](const std::shared_ptr<GameVariable>& variable, int32_t change) {
                OnGameVariableChanged(variable, change);
            });
    }
    OnFrameChanged(services_.gameState->GetCurrentFrame());
}

bool GameStateViewModel::IsShowing() const { return showing_ > 0; }

// Every change starts a routine of its own and does not stop one still running. That is why
// showing_ is a count: with two frames overlapping it is 2, and IsShowing stays true until both
// have ended.
void GameStateViewModel::OnFrameChanged(const std::shared_ptr<StoryFrame>& frame) {
    if (!frame || !services_.scheduler) return;
    services_.scheduler->Start(ShowFrame(frame));
}

// Without a fade view the action runs at once, so results it hands back, such as `started` or
// `loaded`, are still set for the caller.
Routine GameStateViewModel::Fade(std::function<void()> action, double darkDelay) {
    if (views.blackFadeView) {
        {
            Routine step = views.blackFadeView->ActionThroughFade(std::move(action), darkDelay);
            co_await std::move(step);
        }
    } else if (action) {
        action();
    }
}

// Taps are shut off twice: the flag stops ProceedClick, and the raycast target stops taking input
// at all.
void GameStateViewModel::SetTapsEnabled(bool enabled) {
    isClickBlocked = !enabled;
    if (views.backClickRaycastTarget) views.backClickRaycastTarget->SetInputTarget(enabled);
}

// [SECTION] showing a frame

Routine GameStateViewModel::ShowFrame(std::shared_ptr<StoryFrame> frame) {
    // Brings the stage from the last frame to this one, in order: macros, post-processing, extra
    // screens, background and speaker, then info, sound, music, particles and the line itself. The
    // m_ members remember what is on stage, and a view is called only where the frame differs from
    // them. The counter falls in a destructor, so an early co_return lowers it too.
    ++showing_;
    struct Counter {
        int& count;
        ~Counter() { --count; }
    } counter{showing_};

    // Macros run before the branch test, so a frame without a line still has its effects, and they
    // are done when its exit is chosen. One that throws is logged and the next still runs.
    for (const auto& macro : frame->macroses) {
        if (!macro) continue;
        try {
            macro->OnEnter();
        } catch (const std::exception& e) {
            DebugLog::Error(std::string("Macro ") + macro->type + " failed: " + e.what());
        }
    }

    if (frame->type == FrameType::BRANCH && frame->line.empty()) {
        // The first 16 branch frames in a row pass straight on; the 17th resets the count and
        // waits a frame. Any frame that is really shown resets the count as well.
        if (++branchDepth_ > kBranchesPerFrame) {
            branchDepth_ = 0;
            co_await WaitNextFrame();
        }
        // Frames passed through here raise neither FrameShown nor FrameReady, so listeners hear
        // only of frames that reach the stage.
        if (services_.controller) services_.controller->FollowExitFrame();
        co_return;
    }
    branchDepth_ = 0;
    FrameShown.Raise(*frame);

    // A reference into the frame: it stays valid across the waits below because the routine holds
    // its own shared_ptr to the frame.
    const StoryFrameViewModel& vm = frame->sfvm;
    if (m_PPL != vm.postProcessLayer) {
        m_PPL = vm.postProcessLayer;
        if (views.PPView) views.PPView->ApplyLayer(m_PPL);
    }

    {
        // Awaited before the stage is touched. A screen may already have set the frame's
        // background behind itself; the test below then finds no change and plays no second fade.
        Routine step = PlayExtraScreens(frame);
        co_await std::move(step);
    }

    if (m_background != vm.background) {
        m_background = vm.background;
        if (views.backgroundView) {
            views.backgroundView->MoveBackground(0);
            views.backgroundView->SetBackgroundPosition(0);
        }
        {
            // currentHero() looks up the place of m_Hero, so the old speaker must leave before
            // m_Hero is overwritten; afterwards the same call means the new speaker's place.
            Routine step = currentHero().MoveCharOut(m_Hero);
            co_await std::move(step);
        }
        // Copied because the action may run later in the fade, when m_background could already
        // belong to another frame.
        const std::string background = m_background;
        {
            Routine step = Fade(
                [this, background] {
                    if (views.backgroundView) views.backgroundView->SwitchBackground(background);
                },
                kFadeDelay);
            co_await std::move(step);
        }
        m_Hero = frame->actor;
        {
            Routine step = currentHero().MoveCharIn(m_Hero);
            co_await std::move(step);
        }
    } else if (m_Hero != frame->actor) {
        {
            Routine step = currentHero().MoveCharOut(m_Hero);
            co_await std::move(step);
        }
        m_Hero = frame->actor;
        const Character* speaker = services_.gameState->GetCharacterByName(m_Hero);
        if (!speaker) {
            DebugLog::Error("В списке персонажей отсутствует " + m_Hero);
        } else if (views.backgroundView) {
            const std::string path = ToLowerText(speaker->path);
            // The same test as in PlaceOf: a speaker on the left shifts the background to 1, one
            // on the right to -1, and one with the path "none" leaves it where it is.
            if (path == "main" || speaker->overideShowOnLeft) {
                views.backgroundView->MoveBackground(1);
            } else if (path != "none") {
                views.backgroundView->MoveBackground(-1);
            }
        }
        {
            Routine step = currentHero().MoveCharIn(m_Hero);
            co_await std::move(step);
        }
    }

    // Clears places that hold someone else, such as a speaker who got there through an overlapping
    // frame.
    MoveOutAllOtherChars(m_Hero);

    // "None" is neither shown nor remembered: the frames "x", "None", "x" show "x" once, because
    // m_AddInfo is still "x" at the third.
    if (m_AddInfo != vm.addInfo && vm.addInfo != "None") {
        m_AddInfo = vm.addInfo;
        if (views.addInfoView) views.addInfoView->ShowExtraInfo(m_AddInfo);
    }
    // The same name on consecutive frames does not start the sound again; a frame with another
    // value must come between. Music below works alike, so a track plays on across frames.
    if (m_sound != vm.sound) {
        m_sound = vm.sound;
        if (views.audioView) views.audioView->TryPlaySound(m_sound);
    }
    if (m_music != vm.music) {
        m_music = vm.music;
        if (views.audioView) views.audioView->TryPlayMusic(m_music);
    }
    if (m_particles != vm.particles) {
        m_particles = vm.particles;
        if (views.particleView) views.particleView->SetParticles(m_particles);
    }

    currentHero().UpdateSaying(*frame);
    // The scene opened dark; a first frame that went through no fade is revealed here.
    if (views.blackFadeView && views.blackFadeView->LeftDark() && services_.scheduler) {
        services_.scheduler->Start(views.blackFadeView->Reveal());
    }
    // A choice frame does not turn taps back on after ProceedClick has blocked them, so a tap
    // cannot carry the story past the choice.
    if (frame->type != FrameType::CHOICE) SetTapsEnabled(true);
    FrameReady.Raise(*frame);
}

// Switches without a fade, for use while an extra screen covers the stage. Recording the new value
// keeps ShowFrame from switching again afterwards.
void GameStateViewModel::UpdateBackground(const StoryFrame& frame) {
    if (m_background == frame.sfvm.background) return;
    m_background = frame.sfvm.background;
    if (!views.backgroundView) return;
    views.backgroundView->MoveBackground(0);
    views.backgroundView->SetBackgroundPosition(0);
    views.backgroundView->SwitchBackground(m_background);
}

// [SECTION] extra screens

const MiniGameScene* GameStateViewModel::FindMiniGame(const std::string& subType) const {
    // Only the scene's name is lowered, so subType has to arrive in lower case to match. Of two
    // scenes with the same name the first wins.
    for (const MiniGameScene& scene : miniGameScenes) {
        if (ToLowerText(scene.name) == subType) return &scene;
    }
    return nullptr;
}

// Plays the frame's screens one after another. Those that cover the stage share a pattern: appear
// through a fade, change the background and send the speaker off behind it, wait for the end, and
// leave through another fade. A screen whose view or host is missing is skipped, so the story goes
// on.
Routine GameStateViewModel::PlayExtraScreens(std::shared_ptr<StoryFrame> frame) {
    std::vector<ExtraScreen> screens = frame->sfvm.extraScreens;
    // Higher enum values play first, and the stable sort keeps the script's order among equals:
    // types 1, 3, 3 become 3, 3, 1. It works on a copy, so the frame itself stays as written.
    std::stable_sort(screens.begin(), screens.end(),
                     [](const ExtraScreen& a, const ExtraScreen& b) { return int(a.type) > int(b.type); });

    for (const ExtraScreen& screen : screens) {
        ExtraScreenStarted.Raise(*frame, screen);
        switch (screen.type) {
            case ScreenType::VIDEO: {
                IVideoPlayer* video = views.videoView;
                if (!video) {
                    DebugLog::Warning("No video player: video " + screen.subType + " skipped");
                    break;
                }
                bool started = false;
                {
                    // `started` can be captured by reference because it lives in this routine,
                    // which reads it only after the fade has been awaited.
                    Routine step = Fade([&] { started = video->PlayVideo(screen.subType, false); }, kFadeDelay);
                    co_await std::move(step);
                }
                UpdateBackground(*frame);
                {
                    Routine step = currentHero().MoveCharOut(m_Hero);
                    co_await std::move(step);
                }
                // A video that did not start has no end to wait for, so the wait is skipped.
                if (started) {
                    // Waits that look at a state ask for no frames of their own: a still
                    // screen may wait for input meanwhile.
                    auto videoEnded = [&video] { return video->ended(); };
                    co_await WaitUntil(videoEnded);
                }
                // With exactly two screens, one fade takes the video away and puts up the title
                // card for the last of them, so the stage does not flash up in between. The
                // co_return below keeps the loop from playing that one again.
                if (screens.size() == 2 && views.titleView) {
                    const ExtraScreen lowest = screens.back();
                    TitleView* title = views.titleView;
                    {
                        Routine step = Fade(
                            [video, title, lowest] {
                                video->TurnOffVideo();
                                title->Show(lowest.subType, lowest.action);
                            },
                            kFadeDelay);
                        co_await std::move(step);
                    }
                    // Raised by hand, because the loop does not get to this screen.
                    ExtraScreenStarted.Raise(*frame, lowest);
                    // Clicks count only during the wait, so a tap during the fades cannot end the
                    // card.
                    title->allowClick = true;
                    co_await title->AwaitEnded();
                    title->allowClick = false;
                    {
                        Routine step = Fade([title] { title->TurnOff(); }, kFadeDelay);
                        co_await std::move(step);
                    }
                    co_return;
                }
                {
                    Routine step = Fade([video] { video->TurnOffVideo(); }, kFadeDelay);
                    co_await std::move(step);
                }
                break;
            }
            case ScreenType::MINI_GAME: {
                const MiniGameScene* scene = FindMiniGame(screen.subType);
                IMiniGameHost* host = services_.miniGames;
                if (!scene || !host) {
                    // Waiting for a mini-game that was never loaded would hold the story forever.
                    DebugLog::Warning("Mini game " + screen.subType + " has no scene: skipped");
                    break;
                }
                // A copy, because the pointer leads into miniGameScenes and is needed again for
                // unloading, many frames later.
                const MiniGameScene chosen = *scene;
                bool loaded = false;
                {
                    Routine step = Fade([&] { loaded = host->LoadMiniGame(chosen); }, kLongFadeDelay);
                    co_await std::move(step);
                }
                if (!loaded) {
                    DebugLog::Warning("Mini game " + screen.subType + " could not be loaded: skipped");
                    break;
                }
                // Must come before the wait below, which ends as soon as the game is not active.
                host->SetGameActive(true);
                UpdateBackground(*frame);
                {
                    Routine step = currentHero().MoveCharOut(m_Hero);
                    co_await std::move(step);
                }
                auto gameOver = [&host] { return !host->IsGameActive(); };
                co_await WaitUntil(gameOver);
                {
                    Routine step = Fade([host, chosen] { host->UnloadMiniGame(chosen); }, kFadeDelay);
                    co_await std::move(step);
                }
                break;
            }
            case ScreenType::CUT_SCENE: {
                ICutscenePlayer* cutscene = views.cutsceneView;
                if (!cutscene) {
                    DebugLog::Warning("No cut-scene view: cut-scene " + screen.subType + " skipped");
                    break;
                }
                {
                    Routine step =
                        Fade([cutscene, screen] { cutscene->Show(screen.subType, screen.action); }, kFadeDelay);
                    co_await std::move(step);
                }
                UpdateBackground(*frame);
                {
                    Routine step = currentHero().MoveCharOut(m_Hero);
                    co_await std::move(step);
                }
                // The picture stands for 1.5 seconds before a click counts, so a tap meant for the
                // previous line does not dismiss it.
                co_await WaitSeconds(1.5);
                cutscene->SetAllowClick(true);
                // The save controller gets the same pair the cut-scene was shown with. It is told
                // of the beginning and the end, so its part is limited to the time when clicks are
                // allowed.
                if (views.cutsceneSaveController)
                    views.cutsceneSaveController->BeginStoryCutscene(screen.subType, screen.action);
                auto cutsceneEnded = [&cutscene] { return cutscene->ended(); };
                co_await WaitUntil(cutsceneEnded);
                cutscene->SetAllowClick(false);
                if (views.cutsceneSaveController) views.cutsceneSaveController->EndStoryCutscene();
                {
                    Routine step = Fade([cutscene] { cutscene->CleanupAndHide(); }, kFadeDelay);
                    co_await std::move(step);
                }
                break;
            }
            case ScreenType::TITLE: {
                TitleView* title = views.titleView;
                if (!title) break;
                {
                    Routine step = Fade([title, screen] { title->Show(screen.subType, screen.action); }, kFadeDelay);
                    co_await std::move(step);
                }
                UpdateBackground(*frame);
                {
                    Routine step = currentHero().MoveCharOut(m_Hero);
                    co_await std::move(step);
                }
                // Holds the card for a second before a tap can close it.
                co_await WaitSeconds(1.0);
                title->allowClick = true;
                co_await title->AwaitEnded();
                title->allowClick = false;
                {
                    Routine step = Fade([title] { title->TurnOff(); }, kFadeDelay);
                    co_await std::move(step);
                }
                break;
            }
            case ScreenType::END_PANEL: {
                EndPanelViewModel* panel = views.endPanel;
                {
                    Routine step = Fade(
                        [panel] {
                            if (!panel) return;
                            // The stats must be read first: GoToNextSave moves the slot to the
                            // next episode, and the current and previous saves would then no
                            // longer be those of the episode just played.
                            panel->ShowSceneEnd();
                            panel->GoToNextSave();
                        },
                        kLongFadeDelay);
                    co_await std::move(step);
                }
                break;
            }
            case ScreenType::NONE: break;
        }
    }
}

// [SECTION] taps and notices

void GameStateViewModel::ProceedClick() {
    // Up to three connection errors are tolerated; from the fourth on, taps do nothing.
    if (services_.playerData && services_.playerData->ConnectionErrorsCount() > 3) return;
    if (isClickBlocked) return;
    HeroViewModel& speaker = currentHero();
    // The first tap only completes a line that is still appearing; it takes another to move on.
    if (speaker.IsTextAppearing()) {
        speaker.ForceFinishText();
        return;
    }
    // Blocked before the exit is followed: if the next frame is shown within that call, it turns
    // taps on itself, and blocking afterwards would undo that.
    SetTapsEnabled(false);
    const bool followed = services_.controller && services_.controller->FollowExitFrame();
    // A frame with nowhere to go must not leave the screen deaf to taps for good.
    if (!followed) SetTapsEnabled(true);
}

// Announces only variables listed among the story's stats; others change silently. A change of 2
// on a stat shown as "Love" gives "+2 Love", and one of -1 gives "-1 Love". The variable's own
// name goes along as the second argument.
void GameStateViewModel::OnGameVariableChanged(const std::shared_ptr<GameVariable>& variable, int32_t change) {
    if (change == 0 || !variable) return;
    const StoryData* story = Story();
    if (!story) return;
    for (const specialStatData& stat : story->StoryStats) {
        if (stat.variableName != variable->name) continue;
        const std::string amount = change > 0 ? "+" + std::to_string(change) : std::to_string(change);
        const std::string shown = services_.texts ? services_.texts->GetText(stat.showName) : stat.showName;
        if (views.addInfoView) views.addInfoView->ShowExtraInfo(amount + " " + shown, stat.variableName);
        return;
    }
}

void GameStateViewModel::SetBackgroundPosition(int32_t position) {
    if (views.backgroundView) views.backgroundView->SetBackgroundPosition(position);
}

void GameStateViewModel::OnAchivementGot(const std::string& text) {
    if (views.addInfoView) views.addInfoView->ShowAchivement(text);
}

void GameStateViewModel::OnAchivementProposed(int32_t id) {
    if (!views.achievementNotificationView) return;
    // An unknown id, or no player data, gives an empty card, and Play is still called with it.
    std::optional<AchievementCard> card =
        services_.playerData ? services_.playerData->FindAchievement(id) : std::nullopt;
    views.achievementNotificationView->Play(card);
}

// Switching off plays "None" but leaves m_music alone, so switching on again brings back the track
// of the current frame.
void GameStateViewModel::SetMusicSetting(bool enabled) {
    if (views.audioView) views.audioView->TryPlayMusic(enabled ? m_music : std::string("None"));
}

// [SECTION] stage places

HeroViewModel& GameStateViewModel::PlaceOf(const std::string& speaker) {
    // "none" stands in the middle, "main" or a character marked for the left stands left, and
    // everyone else, unknown names included, stands right. A reference is returned, so all three
    // hero views must be set before a frame is shown.
    const Character* character = services_.gameState ? services_.gameState->GetCharacterByName(speaker) : nullptr;
    if (!character) return *views.rightHero;
    const std::string path = ToLowerText(character->path);
    if (path == "none") return *views.middleHero;
    if (path == "main" || character->overideShowOnLeft) return *views.leftHero;
    return *views.rightHero;
}

HeroViewModel& GameStateViewModel::currentHero() { return PlaceOf(m_Hero); }

// The departures are started, not awaited, so they run alongside the new line. If the speaker is
// not in the character list nobody is sent off.
void GameStateViewModel::MoveOutAllOtherChars(const std::string& speaker) {
    const Character* character = services_.gameState ? services_.gameState->GetCharacterByName(speaker) : nullptr;
    if (!character || !services_.scheduler) return;
    HeroViewModel& own = PlaceOf(speaker);
    for (HeroViewModel* place : {views.leftHero, views.middleHero, views.rightHero}) {
        if (place && place != &own) services_.scheduler->Start(place->MoveCharOut(speaker));
    }
}

// [SECTION] ways out

void GameStateViewModel::LeaveScene(const std::string& lastScene, const std::string& target) {
    // The episode's own data goes first: its sheet, under the key GameBuilder added it with, and
    // its frames. The save and the last visited scene are then recorded before LoadScene, which
    // comes last because it replaces this scene.
    if (services_.texts) services_.texts->RemoveSheet("currentEpisode");
    if (services_.cleanFrameFormer) services_.cleanFrameFormer();
    if (services_.saveManager) services_.saveManager->UpdateSaveFile();
    if (services_.playerData) services_.playerData->SetLastVisitedScene(lastScene);
    if (services_.navigator) services_.navigator->LoadScene(target);
}

void GameStateViewModel::GoToNextEpisode() {
    const std::string active = services_.navigator ? services_.navigator->ActiveSceneName() : std::string();
    // With no story scene address set, the active scene is loaded again, and it then builds the
    // slot's current episode.
    LeaveScene(active, storySceneAddress.empty() ? active : storySceneAddress);
}

void GameStateViewModel::ExitToMenu(const std::string& actionMessage) {
    const std::string active = services_.navigator ? services_.navigator->ActiveSceneName() : std::string();
    // The message is joined to the scene's name, so whoever reads the last visited scene gets both
    // in one string.
    LeaveScene(active + actionMessage, "Menu");
}

void GameStateViewModel::GoToWardrobe() {
    const std::string active = services_.navigator ? services_.navigator->ActiveSceneName() : std::string();
    LeaveScene(active, wardrobeSceneAddress);
}

void GameStateViewModel::EpisodeResetButtonPressed() {
    if (!views.episodeReset) return;
    const StoryData* story = Story();
    const std::string episode = services_.currentEpisode ? services_.currentEpisode() : std::string();
    views.episodeReset->Show(
        services_.storyTag, episode, story ? story->passKeyword : std::string(),
        [this](int32_t season, int32_t episodeNumber) { RestartIntoEpisode(season, episodeNumber); });
}

void GameStateViewModel::RestartIntoEpisode(int32_t newSeason, int32_t newEpisode) {
    // The slot is switched first, because GoToNextEpisode saves and reloads the scene for
    // whichever episode is current by then.
    if (services_.playerData) services_.playerData->SwitchEpisodeInto(services_.storyTag, newSeason, newEpisode);
    GoToNextEpisode();
}

}  // namespace lumen
