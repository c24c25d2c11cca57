// The wardrobe scene of one story: its loader, the wardrobe's view and model, the loading
// screen while the looks load, and the in-story menu (sound, the way to the main menu). Opened by name with the parameter "story" (the story tag) and,
// optionally, "return" (the scene to go back to: "Menu" or a story scene); without "return"
// it goes back to the menu when the menu was the scene last left, else to the story scene.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/asset_service.h"
#include "content/loading_service.h"
#include "gameplay/scene_navigator.h"
#include "gameplay/scene_player_data.h"
#include "gameplay/scene_settings.h"
#include "gameplay/scene_texts.h"
#include "gameplay/views/story_menu_view.h"
#include "gameplay/views/view_context.h"
#include "gameplay/wardrobe_view_model.h"
#include "platform/ui/scene_object.h"

namespace lumen {

class Engine;
class LoadingView;
class Scene;
class WardrobeView;

/// What the program gives every wardrobe scene. Pointers are not owned and outlive the scenes.
struct WardrobeSceneEnvironment {
    IScenePlayerData* playerData = nullptr;
    ISceneTexts* texts = nullptr;
    const ISceneSettings* settings = nullptr;
    /// The in-story menu's sound switch: stores the sound and the music setting together.
    std::function<void(bool on)> setSoundAndMusic;
    LoadingView* loadingView = nullptr;
    /// Makes the scene's loader (each scene has its own).
    std::function<std::unique_ptr<LoadingService>(Engine&)> makeLoader;
    /// The story edited when the scene is loaded without a "story" parameter.
    std::string defaultStoryTag;
    /// The story scene to go back to.
    std::string storyScene = "Story";
    /// Names of the wardrobe's picture ("Background/{name}.png") and music in the story folder.
    std::string background = "wardrobe";
    std::string music = "wardrobe";
    /// Hair colours offered (hair types); a colour without a picture for the hair style is
    /// hidden.
    std::vector<std::string> supportedColours = {"black", "brown", "chestnut", "golden", "red", "grey"};
    /// Who is dressed: the character whose path (or name) this is.
    std::string mainCharacterPath = "Main";
    std::string mainCharacterName;
    /// Told once the scene is built.
    std::function<void(class WardrobeScene&)> onBuilt;
};

/// Registers the wardrobe scene under `sceneName`. The environment must outlive every such scene.
void RegisterWardrobeScene(std::shared_ptr<WardrobeSceneEnvironment> environment, const std::string& sceneName);

class WardrobeScene : public SceneObject, public ISceneNavigator {
public:
    WardrobeScene(Scene& scene, std::shared_ptr<WardrobeSceneEnvironment> environment, std::string storyTag,
                  std::string returnScene);
    ~WardrobeScene() override;

    void Start() override;
    void OnDestroy() override;

    // ISceneNavigator
    std::string ActiveSceneName() const override;
    void LoadScene(const std::string& nameOrAddress) override;

    std::unique_ptr<LoadingService> loader;
    std::unique_ptr<AssetService> assets;
    ViewContext viewContext;
    std::unique_ptr<WardrobeView> wardrobeView;
    std::unique_ptr<WardrobeViewModel> viewModel;
    /// The in-story menu, opened by the wardrobe's "Menu" button.
    std::unique_ptr<StoryMenuViewModel> storyMenuViewModel;
    std::unique_ptr<StoryMenuView> storyMenu;

private:
    /// The statistics' values: the story's variables as its slot holds them.
    const GameVariableList* SavedVariables();

    GameVariableList savedVariables_;
    std::shared_ptr<WardrobeSceneEnvironment> env_;
    Scene* scene_ = nullptr;
};

}  // namespace lumen
