// The in-story menu of a story and of its wardrobe: a panel that slides in from the top edge
// with the story's statistics and their icons, how far the episode has got in percent, a sound
// switch, the way back to the main menu and, when the look allows it, the wardrobe. It hides
// itself three seconds after the last touch (MoveStoryMenu). StoryMenuViewModel computes the
// texts and carries out the commands; the scene that builds it says where each command goes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "gameplay/views/move_story_menu.h"
#include "gameplay/views/view_context.h"
#include "platform/event.h"
#include "platform/image.h"
#include "story/frame_former_service.h"
#include "story/game_variable.h"

namespace lumen {

class Button;
class ImageElement;
class TextElement;
struct StoryData;

class StoryMenuViewModel {
public:
    struct Dependencies {
        /// The running story's live variables and its current frame; none: no story runs.
        std::function<const GameVariableList*()> variables;
        std::function<int32_t()> currentFrameId;
        /// The episode's frames in order.
        std::function<const FrameList*()> frames;
        /// The running story's menu entry (its statistics).
        std::function<const StoryData*()> story;
        std::function<bool()> soundSetting;
        /// Stores the sound and the music setting (the two always end equal).
        std::function<void(bool on)> setSoundAndMusic;
        /// Hands the music setting to what plays the music (the gameplay controller, or the
        /// wardrobe).
        std::function<void(bool on)> setMusicSetting;
        /// The way back to the main menu, the save written first (the controller's, or the
        /// wardrobe's).
        std::function<void()> exitToMenu;
    };

    explicit StoryMenuViewModel(Dependencies dependencies);

    Event<bool> OnSoundChanged;
    Event<> OnExitClick, OnRestartClick, OnDressClick;

    /// Raises OnSoundChanged with the current sound setting.
    void Initialize();
    std::string StatsText() { return GetStatsText(); }
    std::string PercentOfSeries() { return GetPercentOfSeries(); }
    std::string GetStatsText() const;
    std::string GetPercentOfSeries();
    void SoundSwitch();
    void ClickExit();
    void ClickRestart();
    void ClickDress();

    std::map<int32_t, size_t> _indexLookup;

private:
    Dependencies d_;
    bool lookupBuilt_ = false;
};

class StoryMenuView {
public:
    /// The panel is built under `parent` (anchored to its top edge) and starts hidden.
    StoryMenuView(const ViewContext& context, Element& parent, StoryMenuViewModel& model);
    ~StoryMenuView();

    /// Refreshes the texts and the dress button; bound to the menu button and to touches.
    void OnInteraction();
    void SoundChanged(bool value);
    /// Shows or hides the episode's progress (where the episode's frames are not at hand).
    void ShowProgress(bool shown);

    /// Whether the wardrobe may open (a save manager runs and the look has a body, a hair
    /// style and clothes); none: hidden.
    std::function<bool()> canDress;

    SpritePtr _soundOnSprite, _soundOffSprite;
    TextElement* statsText = nullptr;
    ImageElement* soundImage = nullptr;
    Button* dressButton = nullptr;
    TextElement* percentText = nullptr;
    TextElement* percentLabel = nullptr;
    Button* soundButton = nullptr;
    Button* exitButton = nullptr;
    Button* panel = nullptr;
    std::unique_ptr<MoveStoryMenu> mover;
    StoryMenuViewModel& viewModel;

private:
    SubscriptionId soundSubscription_ = 0;
};

}  // namespace lumen
