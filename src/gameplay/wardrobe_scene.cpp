/*
 * Assembles one wardrobe scene and connects its parts. The constructor builds from the bottom up:
 * loader, asset look-ups, view context, view, model, then the button listeners and the in-story
 * menu, each using what came before. Presses go from the view's buttons to the model, which
 * changes scenes through this object as its navigator. Start checks the story tag before it lets
 * the model load, and both ways of ending the scene detach the model from the loading screen.
 */
#include "gameplay/wardrobe_scene.h"

#include "gameplay/story_loader.h"
#include "gameplay/views/wardrobe_view.h"
#include "platform/debug_log.h"
#include "platform/ui/engine.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_registry.h"
#include "startup/loading_view.h"
#include "state/menu_data.h"

namespace lumen {

void RegisterWardrobeScene(std::shared_ptr<WardrobeSceneEnvironment> environment, const std::string& sceneName) {
    // The lambda holds its own share of the environment, so the registration stays usable after
    // the caller drops its pointer. A missing "story" parameter falls back to the default tag.
    RegisterScene(sceneName, [environment](Scene& scene) {
        auto& wardrobe = scene.Add<WardrobeScene>(
            scene, environment, scene.Parameter("story", environment->defaultStoryTag), scene.Parameter("return"));
        if (environment->onBuilt) environment->onBuilt(wardrobe);
    });
}

WardrobeScene::WardrobeScene(Scene& scene, std::shared_ptr<WardrobeSceneEnvironment> environment, std::string storyTag,
                             std::string returnScene)
    : env_(std::move(environment)), scene_(&scene) {
    Engine& engine = scene.GetEngine();
    WardrobeSceneEnvironment& env = *env_;
    // The wardrobe replaces the story scene but reads the same story's folder.
    IScenePlayerData* playerData = env.playerData;
    // The members are declared in this building order, so they are destroyed in reverse: the menu
    // and the model go before the view, and the look-ups before the loader they point to. Keep
    // that order in the class when adding a member.
    loader = MakeStoryLoader(env.makeLoader, engine, playerData, storyTag);
    assets = std::make_unique<AssetService>(loader.get());

    viewContext.scheduler = &scene.Routines();
    viewContext.clock = &engine.Clock();
    viewContext.assets = assets.get();
    viewContext.settings = env.settings;
    viewContext.texts = env.texts;
    // Captures the pointer by value; whether there are player data is thus fixed when the scene is
    // built.
    viewContext.hasPlayerData = [playerData] { return playerData != nullptr; };
    viewContext.loader = loader.get();

    wardrobeView = std::make_unique<WardrobeView>(viewContext, scene.Root(), engine.Audio().Sound(),
                                                  engine.Audio().Music(), env.supportedColours);
    WardrobeViewModel::Dependencies d;
    d.playerData = playerData;
    d.texts = env.texts;
    d.loader = loader.get();
    d.assets = assets.get();
    d.loadingView = env.loadingView;
    d.scheduler = &scene.Routines();
    // The model gets a plain pointer to this scene, which owns it and so outlives it.
    d.navigator = this;
    viewModel = std::make_unique<WardrobeViewModel>(*wardrobeView, d);
    WardrobeViewModel& model = *viewModel;
    model.storySceneAddress = env.storyScene;
    model.returnScene = std::move(returnScene);
    model.background = env.background;
    model.music = env.music;
    // The same list built the view's colour buttons, so a button's index is also the index of its
    // colour in the model.
    model.supportedColours = env.supportedColours;
    model.mainCharacter.path = env.mainCharacterPath;
    model.mainCharacter.name = env.mainCharacterName;
    model.storyTag = storyTag;

    WardrobeView& view = *wardrobeView;
    // The listeners refer to the model by reference, not to the unique_ptr; replacing viewModel
    // later would leave them dangling. The loops below copy i, since each button needs its own
    // index.
    view.leftArrow->AddListener([&model] { model.SwitchElement(false); });
    view.rightArrow->AddListener([&model] { model.SwitchElement(true); });
    for (size_t i = 0; i < view.categorySelectors.size(); ++i) {
        view.categorySelectors[i]->AddListener([&model, i] { model.SwitchCategory(int32_t(i)); });
    }
    for (size_t i = 0; i < view.supportedColours.size(); ++i) {
        view.supportedColours[i]->AddListener([&model, i] { model.SwitchSubItem(int32_t(i)); });
    }
    view.saveStateButton->AddListener([&model] { model.SaveState(); });
    view.restoreButton->AddListener([&model] { model.ReturnState(); });
    // Nothing has been changed yet, so there is nothing to save.
    view.SetIsDirtyFlag(false);

    // The in-story menu. No story runs here: its statistics are the slot's, the episode's
    // progress is not known (the frames are not loaded), and there is no way to the wardrobe.
    StoryMenuViewModel::Dependencies menu;
    // Fetched on demand, so the statistics follow what the slot holds at the time of the call.
    menu.variables = [this] { return SavedVariables(); };
    menu.story = [playerData, storyTag]() -> const StoryData* {
        const MenuData* data = playerData ? playerData->Menu() : nullptr;
        return data ? data->GetStoryData(storyTag) : nullptr;
    };
    // Without settings the sound counts as on, the same default as in ViewContext.
    menu.soundSetting = [this] { return !env_->settings || env_->settings->SoundOn(); };
    menu.setSoundAndMusic = [this](bool on) {
        if (env_->setSoundAndMusic) env_->setSoundAndMusic(on);
    };
    menu.setMusicSetting = [&model](bool on) { model.SetMusicSetting(on); };
    menu.exitToMenu = [&model] { model.LeaveToMenu(); };
    storyMenuViewModel = std::make_unique<StoryMenuViewModel>(std::move(menu));
    storyMenu = std::make_unique<StoryMenuView>(viewContext, *view.storyMenuLayer, *storyMenuViewModel);
    storyMenu->ShowProgress(false);
    view.menuButton->SetAsLastSibling();  // over the menu, so that it closes it too
    view.menuButton->AddListener([this] { storyMenu->mover->TogglePanel(); });
}

// Refills one member list with copies of the slot's variables, so changing a listed variable does
// not touch the slot itself. The returned pointer belongs to the scene, and the next successful
// call replaces the contents behind it. Null when there are no player data or no slot.
const GameVariableList* WardrobeScene::SavedVariables() {
    SaveFile* save = env_->playerData ? env_->playerData->GetCurrentEpisodeSaveFile(viewModel->storyTag) : nullptr;
    if (!save) return nullptr;
    savedVariables_.clear();
    for (const GameVariable& variable : save->gameVariables) {
        savedVariables_.push_back(std::make_shared<GameVariable>(variable));
    }
    return &savedVariables_;
}

WardrobeScene::~WardrobeScene() {
    // The loading screen may still refer to the model as its provider. The model is alive here, as
    // members are destroyed only after this body; OnDestroy does the same for a scene that ends
    // that way.
    if (env_->loadingView && viewModel) env_->loadingView->ForgetProvider(viewModel.get());
}

void WardrobeScene::Start() {
    // A story tag from outside that the menu does not know would open an empty wardrobe and
    // make the player a slot of a story that is not there: back to the menu instead.
    const MenuData* menu = env_->playerData ? env_->playerData->Menu() : nullptr;
    // The tag is checked only against a menu that lists stories; with no player data, no menu or
    // an empty list it is accepted as it is.
    if (menu && !menu->StoryData.empty() && !menu->GetStoryData(viewModel->storyTag)) {
        DebugLog::Error("wardrobe: \"" + viewModel->storyTag + "\" is not a story of menu.json; back to the menu");
        LoadScene("Menu");
        return;
    }
    viewModel->LoadGame();
}

void WardrobeScene::OnDestroy() {
    if (env_->loadingView && viewModel) env_->loadingView->ForgetProvider(viewModel.get());
}

// Answers with the name of this scene, without asking the engine which one is active.
std::string WardrobeScene::ActiveSceneName() const { return scene_->Name(); }

void WardrobeScene::LoadScene(const std::string& nameOrAddress) {
    scene_->GetEngine().Scenes().LoadScene(nameOrAddress);
}

}  // namespace lumen
