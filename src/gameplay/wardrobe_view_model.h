// The wardrobe's logic: reads the look of the story's main character and the items the story
// has unlocked from the slot's current save, preloads their pictures behind the loading screen,
// steps through the items of four categories and the hair colours, and saves the look into the
// save or goes back without saving; then fades out to the story scene or the menu.
//
// The items offered are a copy of the slot's unlocked items: what the wardrobe adds to them
// (the current look, the faces it shows, the "nothing" choices) is never written to the save.
#pragma once

// [SECTION] set-up  [SECTION] loading  [SECTION] dressing  [SECTION] leaving

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/loaded_asset.h"
#include "gameplay/scene_navigator.h"
#include "gameplay/scene_player_data.h"
#include "gameplay/scene_texts.h"
#include "platform/routine.h"
#include "platform/scheduler.h"
#include "startup/loading_provider.h"
#include "state/character.h"
#include "state/clothing_char_data.h"

namespace lumen {

class AssetService;
class LoadingService;
class LoadingView;
class WardrobeView;

class WardrobeViewModel : public ILoadingProvider {
public:
    enum Category : int32_t { BodyAndMakeUp = 0, Hair = 1, Clothes = 2, Trinkets = 3 };

    // [SECTION] set-up

    struct Dependencies {
        IScenePlayerData* playerData = nullptr;
        ISceneTexts* texts = nullptr;
        LoadingService* loader = nullptr;
        AssetService* assets = nullptr;
        LoadingView* loadingView = nullptr;
        Scheduler* scheduler = nullptr;
        ISceneNavigator* navigator = nullptr;
    };

    /// The model in charge while its scene lives.
    static WardrobeViewModel* singleton;

    WardrobeViewModel(WardrobeView& view, Dependencies dependencies);
    ~WardrobeViewModel() override;
    WardrobeViewModel(const WardrobeViewModel&) = delete;
    WardrobeViewModel& operator=(const WardrobeViewModel&) = delete;

    std::string storySceneAddress;
    /// Set when the scene was opened with a place to go back to ("Menu" or a story scene);
    /// empty: the scene left last decides.
    std::string returnScene;
    std::string background;
    std::string music;
    std::vector<std::string> supportedColours;
    Character mainCharacter;
    clothingCharData mainCharacterData;
    int32_t currentCategory = 0;
    int32_t currentItem = 0;
    int32_t currentSubItem = 0;
    std::string storyTag;
    WardrobeView* wardrobeView = nullptr;

    // [SECTION] loading

    /// Opens the loading screen, reads the slot and preloads what the wardrobe shows.
    void LoadGame();
    void LoadSaveFile();
    void OnLoadFinished();
    void OnLocalizationLoaded(const LoadedAsset& localization);
    float loadingProgress() override;
    std::string loadingStatus() override;

    // [SECTION] dressing

    /// True when the slot's saved look of the character differs from the one on screen.
    bool isDirty() const;
    void SwitchCategory(int32_t categoryID);
    void SwitchElement(bool isRight);
    void SwitchSubItem(int32_t subItemID);
    void SaveState();
    void ReturnState();
    void SetMusicSetting(bool enabled);

    // [SECTION] leaving

    Routine WaitForSecondsAndExit();
    void ExitToPrevScene();
    void ExitToMenu();
    /// The in-story menu's way out: the player's data written, then ExitToMenu; the look on
    /// screen is not saved. Nothing once saving or going back has begun.
    void LeaveToMenu();
    /// Saving or going back has begun: the scene is on its way out.
    bool leaving() const { return leaving_; }

    /// The looks the wardrobe shows besides the unlocked ones, so that their pictures are
    /// preloaded: the plain body state, the calm face and the wide smile of a saved look.
    static void AddWardrobeLooks(clothingCharData& data);

private:
    SaveFile* Save() const;
    /// The first character of the save that is the main character (by path or name).
    Character* SavedCharacter(SaveFile& save) const;
    bool IsMainCharacter(const Character& character) const;
    std::vector<bool> ColourAvailability() const;
    /// The name of category 0's item: body, then " + " and the make-up when it has a name.
    std::string BodyAndMakeUpName(size_t body, size_t makeUp) const;
    clothingCategoty* ListOf(int32_t category);
    std::string* ValueOf(int32_t category);
    void Leave();
    /// The current look among the offered items; the lists cleaned of empty and repeated paths.
    void AddCurrentLook();
    /// The empty trinket ("Ничего") and make-up choices, first in their lists.
    void AddNothingChoices();
    std::string Text(const std::string& key) const;

    Dependencies deps_;
    bool leaving_ = false;
    bool loading_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    uint64_t preloadSubscription_ = 0;
};

}  // namespace lumen
