// [SECTION] registration  [SECTION] building  [SECTION] scene hooks  [SECTION] navigation
#include "gameplay/story_scene.h"

#include "gameplay/story_loader.h"
#include "gameplay/views/achievement_notification_view.h"
#include "gameplay/views/add_info_view.h"
#include "gameplay/views/audio_view.h"
#include "gameplay/views/background_view.h"
#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/choice_view.h"
#include "gameplay/views/cutscene_save_controller.h"
#include "gameplay/views/cutscene_view.h"
#include "gameplay/views/dialog_panel_view.h"
#include "gameplay/views/end_panel_view.h"
#include "gameplay/views/hero_view.h"
#include "gameplay/views/hero_view_model.h"
#include "gameplay/views/particle_view.h"
#include "gameplay/views/popup_panel_view.h"
#include "gameplay/views/pp_view.h"
#include "gameplay/views/save_message_popup_view.h"
#include "gameplay/views/screen_safe_area_controls.h"
#include "gameplay/views/stats_info_view.h"
#include "gameplay/views/timer_view.h"
#include "gameplay/views/title_view.h"
#include "gameplay/views/video_view.h"
#include "platform/debug_log.h"
#include "platform/ui/button.h"
#include "platform/ui/engine.h"
#include "platform/ui/particle_library.h"
#include "platform/ui/post_process_volume.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_registry.h"
#include "platform/ui/text_element.h"
#include "startup/loading_view.h"
#include "startup/program_texts.h"

namespace lumen {
namespace {

// Decorative pictures must not swallow the taps meant for the story or for buttons under them.
// `keep` (the pop-ups' layer) is left as built: a pop-up's veil takes the taps under it.
void MakeDecorative(Element& element, const Element* keep) {
    for (const auto& child : element.Children()) {
        if (child.get() == keep) continue;
        // A Button is an ImageElement too, so the second cast is what keeps buttons tappable.
        // Elements that are not pictures are left alone, but the walk still goes into their
        // children.
        if (auto* image = dynamic_cast<ImageElement*>(child.get()); image && !dynamic_cast<Button*>(image)) {
            image->SetInputTarget(false);
        }
        MakeDecorative(*child, keep);
    }
}

// The anchor serves as the pivot too, so `position` is the distance between the parent's corner
// and the button's same corner. With anchor {1, 1} and position {-30, -30} the button sits 30
// units inward on both axes; a positive offset there would push it outside.
Button& CornerButton(Element& parent, const char* name, const std::string& label, Vec2 anchor, Vec2 position) {
    auto& button = parent.Add<Button>();
    button.SetName(name);
    button.Place(anchor, position, {150.0f, 110.0f});
    button.SetPivot(anchor);
    button.SetColor(Color::FromRgba8(28, 22, 44, 200));
    auto& text = button.Add<TextElement>(label, 40.0f);
    text.Stretch(6.0f);
    text.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    return button;
}

}  // namespace

// [SECTION] registration

void RegisterStoryScene(std::shared_ptr<StorySceneEnvironment> environment, const std::string& sceneName) {
    // The registration shares ownership of the environment, so it outlives the caller's pointer,
    // and scenes opened under this name all work with the same object.
    RegisterScene(sceneName, [environment](Scene& scene) {
        const std::string tag = scene.Parameter("story", environment->defaultStoryTag);
        auto& story = scene.Add<StoryScene>(scene, environment, tag);
        // Runs after the constructor, and so after Build(): the views and view models already
        // exist when the callback gets the scene.
        if (environment->onBuilt) environment->onBuilt(story);
    });
}

// [SECTION] building

StoryScene::StoryScene(Scene& scene, std::shared_ptr<StorySceneEnvironment> environment, std::string storyTag)
    : env_(std::move(environment)), storyTag_(std::move(storyTag)), scene_(&scene) {
    Build(scene);
}

StoryScene::~StoryScene() {
    // Done in the destructor's body because the members, gameBuilder among them, are destroyed
    // only after it; the loading view has to let go of the pointer while it is still valid.
    if (env_->loadingView && gameBuilder) env_->loadingView->ForgetProvider(gameBuilder.get());
    // The frames are this scene's episode. Left behind (a reload that is no way out, such as
    // the retry after a network error), the next scene's save would switch to one of them and
    // apply its variable changes before its own script is set up.
    FrameFormerService::CleanAllData();
}

// Creates the scene in dependency order: services, then views from back to front, then the view
// models that drive them, and the GameBuilder last. The order in which views are added to the root
// decides what covers what and who gets a tap first, so moving a block changes behaviour. The
// parts refer to each other by raw pointers to objects this scene owns.
void StoryScene::Build(Scene& scene) {
    Engine& engine = scene.GetEngine();
    StorySceneEnvironment& env = *env_;

    IScenePlayerData* playerData = env.playerData;
    const std::string tag = storyTag_;
    loader = MakeStoryLoader(env.makeLoader, engine, playerData, tag);
    assets = std::make_unique<AssetService>(loader.get());
    spriteSheet = std::make_unique<StorySpriteSheet>(*loader);
    tokenizer = std::make_unique<TokenizationService>();
    frameFormer = std::make_unique<FrameFormerService>();
    gameState = std::make_unique<GameStateModel>();
    // A cross-cast between two unrelated interfaces: it gives null when there are no player data
    // or when the object does not implement PlayerDataAccess as well. SaveManager is built either
    // way.
    PlayerDataAccess* access = dynamic_cast<PlayerDataAccess*>(playerData);
    saveManager = std::make_unique<SaveManager>(access, gameState.get());
    saveManager->sceneStoryTag = storyTag_;
    // Asked at call time, because gameBuilder is created at the end of Build(); until then the
    // episode name is empty. The view models below get copies of this lambda.
    auto episode = [this] { return gameBuilder ? gameBuilder->currentEpisode() : std::string(); };
    controller = std::make_unique<VN_GameplayController>(*gameState, storyTag_, episode);

    viewContext.scheduler = &scene.Routines();
    viewContext.clock = &engine.Clock();
    viewContext.assets = assets.get();
    viewContext.settings = env.settings;
    viewContext.texts = env.texts;
    viewContext.hasPlayerData = [playerData] { return playerData != nullptr; };
    GameStateModel* state = gameState.get();
    viewContext.findCharacter = [state](const std::string& name) -> const Character* {
        return state->GetCharacterByName(name);
    };
    viewContext.loader = loader.get();

    Canvas& root = scene.Root();
    auto& stage = root.Add<Element>("Stage");
    stage.Stretch();
    backgroundView = std::make_unique<BackgroundView>(viewContext, stage);
    // An unknown effect name gives null. Otherwise the placer adopts the effect and the caller
    // gets a shared pointer to the same element; it starts playing only once it is in the tree.
    backgroundView->makeParticles = [](const std::string& name, Element& placer) -> std::shared_ptr<Element> {
        auto effect = ParticleLibrary::BuiltIn().Create(name);
        if (!effect) return nullptr;
        effect->Stretch();
        placer.Adopt(effect);
        effect->Play();
        return effect;
    };
    for (const std::string& name : ParticleLibrary::BuiltIn().Names()) {
        backgroundView->particlesDic.push_back(name);
        // A background named like an effect carries it.
        backgroundView->backgroundData.push_back({name, name});
    }
    // A player given by the environment takes precedence, and then backgroundVideoView stays null.
    if (env.backgroundVideoPlayer) {
        backgroundView->bgVideo = env.backgroundVideoPlayer;
    } else {
        // Its own sound output: a background switched under a story video must not stop
        // the story video's sound.
        backgroundVideoView =
            std::make_unique<VideoView>(viewContext, *backgroundView->backgroundParent,
                                        &engine.Audio().Output("backgroundVideo"), VideoView::Backdrop::None);
        // Puts the video directly after the still picture among its siblings: with the picture at
        // index 0 the video goes to 1, covering the picture but not what comes after it.
        backgroundVideoView->root->SetSiblingIndex(backgroundView->backGround->SiblingIndex() + 1);
        BackgroundView* background = backgroundView.get();
        backgroundVideoView->onPictureShown = [background](ImageElement& picture) { background->FitToStage(picture); };
        backgroundView->bgVideo = backgroundVideoView.get();
    }

    auto& heroes = stage.Add<Element>("Heroes");
    heroes.Stretch();
    leftHeroView = std::make_unique<HeroView>(viewContext, heroes, "leftHero");
    rightHeroView = std::make_unique<HeroView>(viewContext, heroes, "rightHero");
    middleHeroView = std::make_unique<HeroView>(viewContext, heroes, "middleHero");
    // The places mirror each other around x = 540, where the middle hero stands. Left and right
    // wait at 540 - 210 = 330 and 540 + 210 = 750, and leave to 540 - 1060 = -520 and 540 + 1060 =
    // 1600. The anchor offsets of 210 and -210 equal the way back to 540. The middle hero's two
    // points are the same, so there is no distance between them. Change one side and the other has
    // to follow.
    leftHeroView->inPoint = {330.0f, 300.0f};
    leftHeroView->outPoint = {-520.0f, 300.0f};
    leftHeroView->MiddleAnchorPosition = {210.0f, 0.0f};
    rightHeroView->inPoint = {750.0f, 300.0f};
    rightHeroView->outPoint = {1600.0f, 300.0f};
    rightHeroView->MiddleAnchorPosition = {-210.0f, 0.0f};
    middleHeroView->inPoint = {540.0f, 300.0f};
    middleHeroView->outPoint = {540.0f, 300.0f};
    for (HeroView* view : {leftHeroView.get(), rightHeroView.get(), middleHeroView.get()}) view->PlaceOut();

    auto& volume = root.Add<PostProcessVolume>();
    volume.Stretch();
    ppView = std::make_unique<PPView>(viewContext, volume);
    auto& particles = root.Add<Element>("Particles");
    particles.Stretch();
    particleView = std::make_unique<ParticleView>(particles);

    // An invisible button over the whole stage that takes the taps which move the story on. It is
    // added after the pictures and before the menu, dialogs and pop-ups, so controls added later
    // lie above it and get their taps first.
    auto& tap = root.Add<Button>();
    tap.SetName("backClickRaycastTarget");
    tap.Stretch();
    tap.SetColor(Color::Clear());
    tap.SetColors(ButtonColors{Color::Clear(), Color::Clear(), Color::Clear(), 0.0f});
    tapArea = &tap;

    // The in-story menu: above the story's tap area, under the corner buttons that open it.
    StoryMenuViewModel::Dependencies menuDependencies;
    // These callables look the members up when they run instead of capturing their present values,
    // since gameStateViewModel does not exist yet at this point. Hence the null tests in them.
    menuDependencies.variables = [this]() -> const GameVariableList* {
        return gameState ? &gameState->gameVaribles : nullptr;
    };
    menuDependencies.currentFrameId = [this] { return gameState ? gameState->currentFrameId : -1; };
    menuDependencies.frames = [this]() -> const FrameList* { return frameFormer ? frameFormer->frameList : nullptr; };
    menuDependencies.story = [playerData, tag]() -> const StoryData* {
        const MenuData* menu = playerData ? playerData->Menu() : nullptr;
        return menu ? menu->GetStoryData(tag) : nullptr;
    };
    // Without a settings object the sound counts as on, which matches the default of a key absent
    // from the store.
    menuDependencies.soundSetting = [this] { return !env_->settings || env_->settings->SoundOn(); };
    menuDependencies.setSoundAndMusic = [this](bool on) {
        if (env_->setSoundAndMusic) {
            env_->setSoundAndMusic(on);
        } else if (env_->settingsStore) {
            // Off has to be written as a value, because an absent key reads as on.
            // StoreSceneSettings takes exactly 1 as on, so -1 reads as off. This path is used only
            // when the environment gives no setter of its own; with neither setter nor store the
            // switch changes nothing here.
            env_->settingsStore->SetInt("soundSetting", on ? 1 : -1);
            env_->settingsStore->SetInt("musicSetting", on ? 1 : -1);
        }
    };
    menuDependencies.setMusicSetting = [this](bool on) {
        if (gameStateViewModel) gameStateViewModel->SetMusicSetting(on);
    };
    menuDependencies.exitToMenu = [this] {
        if (gameStateViewModel) gameStateViewModel->ExitToMenu("");
    };
    storyMenuViewModel = std::make_unique<StoryMenuViewModel>(std::move(menuDependencies));
    storyMenu = std::make_unique<StoryMenuView>(viewContext, root, *storyMenuViewModel);
    storyMenu->canDress = [this] { return saveManager && CanDress(); };
    // The menu's view model handles the press first, then the scene change is requested.
    storyMenu->dressButton->AddListener([this] {
        storyMenuViewModel->ClickDress();
        if (gameStateViewModel) gameStateViewModel->GoToWardrobe();
    });

    std::function<Rect()> safeArea = env.safeArea;
    // The environment's area wins, otherwise the engine is asked each time. The lambda holds the
    // engine by reference, so the engine must outlive the controls.
    if (!safeArea) safeArea = [&engine] { return engine.SafeArea(); };
    auto ui = std::make_shared<ScreenSafeAreaControls>(safeArea, "SafeArea");
    root.Adopt(ui);
    leftDialog = std::make_unique<DialogPanelView>(viewContext, *ui, DialogPanelView::NameSide::Left);
    middleDialog = std::make_unique<DialogPanelView>(viewContext, *ui, DialogPanelView::NameSide::Middle);
    rightDialog = std::make_unique<DialogPanelView>(viewContext, *ui, DialogPanelView::NameSide::Right);
    leftChoices = std::make_unique<ChoiceView>(viewContext, *ui);
    middleChoices = std::make_unique<ChoiceView>(viewContext, *ui);
    rightChoices = std::make_unique<ChoiceView>(viewContext, *ui);
    // Choices start hidden.
    for (ChoiceView* view : {leftChoices.get(), middleChoices.get(), rightChoices.get()}) view->SetPanel(false);
    timerView = std::make_unique<TimerView>(viewContext, *ui);
    menuButton =
        &CornerButton(*ui, "menuButton", viewContext.Text(ProgramTexts::kMenuButton), {0.0f, 1.0f}, {30.0f, -30.0f});
    statsButton =
        &CornerButton(*ui, "statsButton", viewContext.Text(ProgramTexts::kStatsButton), {1.0f, 1.0f}, {-30.0f, -30.0f});
    // Sits below the menu button: that one starts 30 units from the edge and is 110 high, so it
    // ends at 140, and an offset of 160 leaves a gap of 20. The episode reset button uses the same
    // offset on the other side. Changing the height in CornerButton() means changing these
    // offsets.
    dressButton = &CornerButton(*ui, "dressButton", viewContext.Text("Гардероб"), {0.0f, 1.0f}, {30.0f, -160.0f});
    dressButton->SetVisible(false);
    episodeResetButton =
        &CornerButton(*ui, "episodeResetButton", viewContext.Text("Заново"), {1.0f, 1.0f}, {-30.0f, -160.0f});

    // Added to the root after the safe-area controls, so a playing story video covers the dialogs
    // and corner buttons. With a player from the environment, videoView stays null.
    if (!env.videoPlayer) {
        videoView =
            std::make_unique<VideoView>(viewContext, root, &engine.Audio().VideoSound(), VideoView::Backdrop::Black);
    }
    titleView = std::make_unique<TitleView>(viewContext, root);
    // The save controller works on the scene's own cut-scene view, so it is made only together
    // with that view. When the environment brings its own player but no controller, the controller
    // handed to the view model further down is null.
    if (!env.cutscenePlayer) {
        cutsceneView = std::make_unique<CutsceneView>(viewContext, root, env.cutsceneConfigFolder);
        if (!env.cutsceneSaveController) {
            LoadingService* storyLoader = loader.get();
            cutsceneSaveController = std::make_unique<CutsceneSaveController>(
                viewContext, *cutsceneView, CutsceneProfileAccess{playerData, env.server, env.texts}, env.settingsStore,
                [storyLoader] { return storyLoader->storyPath(); });
        }
        saveMessagePopup = std::make_unique<SaveMessagePopupView>(viewContext, root);
    }
    addInfoView = std::make_unique<AddInfoView>(viewContext, *ui);
    achievementView = std::make_unique<AchievementNotificationView>(viewContext, root);
    endPanelView = std::make_unique<EndPanelView>(viewContext, root);
    // The given panels share one layer, which lets the final MakeDecorative() pass skip them as a
    // whole and gives the scene's own pop-ups a fixed place to go under.
    if (env.makePanels) {
        auto& layer = root.Add<Element>("ScenePanels");
        layer.Stretch();
        panelLayer = &layer;
        panels = env.makePanels(ScenePanelContext{layer, scene.Routines(), engine.Clock()});
    }
    // A ScenePanels with all pointers null stands in when none were built, so the choices below
    // need no null test on `panels`.
    const ScenePanels none;
    const ScenePanels& built = panels ? *panels : none;
    // Precedence is the same for the four panels: first the environment's pointer, then the one
    // built for this scene. The purchase and reset panels may stay null after this, while the
    // ticket and money pop-ups are filled in below.
    IEtudeBuyPanel* etudeBuy = env.etudeBuy ? env.etudeBuy : built.etudeBuy;
    IEpisodeResetPanel* episodeReset = env.episodeReset ? env.episodeReset : built.episodeReset;
    IScenePopup* noTicket = env.noTicketPanel ? env.noTicketPanel : built.noTicketPanel;
    IScenePopup* noMoney = env.noMoneyPanel ? env.noMoneyPanel : built.noMoneyPanel;
    // The scene's own plain pop-ups stand in only for those nobody gave (a scene without the
    // menus, as in headless tests), under the given panels' layer.
    auto ownPopup = [&](const char* name, const char* message) {
        auto popup = std::make_unique<PopupPanelView>(viewContext, root, name, message, ProgramTexts::kOk);
        if (panelLayer) popup->root->SetSiblingIndex(panelLayer->SiblingIndex());
        return popup;
    };
    // The two pop-up pointers must be settled before the view models are made, since `noMoney` is
    // copied into the choice dependencies and `noTicket` into those of the end panel.
    if (!noTicket) {
        noTicketPopup = ownPopup("noTicketPanel", ProgramTexts::kNotEnoughTickets);
        noTicket = noTicketPopup.get();
    }
    if (!noMoney) {
        noMoneyPopup = ownPopup("NoMoneyPanel", ProgramTexts::kNotEnoughCoins);
        noMoney = noMoneyPopup.get();
    }
    statsInfoViewModel =
        std::make_unique<StatsInfoViewModel>([playerData] { return playerData ? playerData->Menu() : nullptr; },
                                             [playerData, tag]() -> const StoryData* {
                                                 const MenuData* menu = playerData ? playerData->Menu() : nullptr;
                                                 return menu ? menu->GetStoryData(tag) : nullptr;
                                             },
                                             env.texts);
    statsInfoView = std::make_unique<StatsInfoView>(viewContext, root, *statsInfoViewModel, statsButton);
    blackFadeView = std::make_unique<BlackFadeView>(viewContext, root);
    // Starts dark so that the half-prepared stage is not seen while the episode loads. The fade
    // lies over the views added before it; the error panel is added after it, so a failed load can
    // still be shown on top of the darkness.
    blackFadeView->StartDark();
    fatalErrorView = std::make_unique<PopupPanelView>(viewContext, root, "fatalNetworkErrorScreen",
                                                      ProgramTexts::kStoryLoadFailed, ProgramTexts::kRetry);

    // Builds one speaking place. Hero, dialog and choices are its own, while the timer, the game
    // state and the money pop-up are shared by all three places. The lambda captures locals by
    // reference and must not be kept beyond Build().
    auto makePlace = [&](HeroViewModel::Place place, HeroView& hero, DialogPanelView& dialog, ChoiceView& choices) {
        ChoiceViewModel::Dependencies d;
        d.choiceView = &choices;
        d.dialogPanelView = &dialog;
        d.heroView = &hero;
        d.timerView = timerView.get();
        d.NoMoneyPanel = noMoney;
        d.gameState = gameState.get();
        d.playerData = playerData;
        d.server = env.server;
        d.texts = env.texts;
        d.assets = assets.get();
        d.storyTag = storyTag_;
        d.currentEpisode = episode;
        return std::make_unique<HeroViewModel>(place, hero, dialog, choices,
                                               std::make_unique<ChoiceViewModel>(std::move(d)), gameState.get());
    };
    leftHero = makePlace(HeroViewModel::Place::Left, *leftHeroView, *leftDialog, *leftChoices);
    middleHero = makePlace(HeroViewModel::Place::Middle, *middleHeroView, *middleDialog, *middleChoices);
    rightHero = makePlace(HeroViewModel::Place::Right, *rightHeroView, *rightDialog, *rightChoices);

    EndPanelViewModel::Dependencies e;
    e.endPanelView = endPanelView.get();
    e.etudeBuyViewModel = etudeBuy;
    e.noTicketPanel = noTicket;
    e.playerData = playerData;
    e.server = env.server;
    e.texts = env.texts;
    e.saveManager = saveManager.get();
    e.storyTag = storyTag_;
    // Gives false while there is no builder, so asking early is harmless.
    e.isRestart = [this] { return gameBuilder && gameBuilder->isRestart; };
    // Unlike the menu's callbacks, this one and the next use gameStateViewModel without a test. It
    // is created further down, so neither may be called before Build() has finished.
    e.goToNextEpisode = [this] { gameStateViewModel->GoToNextEpisode(); };
    e.exitToMenu = [this] { gameStateViewModel->ExitToMenu(""); };
    endPanel = std::make_unique<EndPanelViewModel>(std::move(e));
    // The button goes to the end panel's view model first; the scene's own transition runs when
    // that calls goToNextEpisode, so its checks are not bypassed.
    endPanelView->nextEpisode->AddListener([this] { endPanel->GoToNextEpisode(); });
    endPanelView->menuButton->AddListener([this] { endPanel->ExitToMenu(); });

    audioView = std::make_unique<AudioView>(viewContext, engine.Audio().Sound(), engine.Audio().Music());

    GameplayViews views;
    views.audioView = audioView.get();
    views.blackFadeView = blackFadeView.get();
    views.backgroundView = backgroundView.get();
    views.leftHero = leftHero.get();
    views.middleHero = middleHero.get();
    views.rightHero = rightHero.get();
    views.addInfoView = addInfoView.get();
    views.achievementNotificationView = achievementView.get();
    // The environment's players and controller replace the scene's own here, matching the
    // conditions under which the own ones were created above.
    views.cutsceneView = env.cutscenePlayer ? env.cutscenePlayer : cutsceneView.get();
    views.cutsceneSaveController =
        env.cutsceneSaveController ? env.cutsceneSaveController : cutsceneSaveController.get();
    views.titleView = titleView.get();
    views.endPanel = endPanel.get();
    views.PPView = ppView.get();
    views.videoView = env.videoPlayer ? env.videoPlayer : videoView.get();
    views.noTicketPanelView = e.noTicketPanel;
    views.episodeReset = episodeReset;
    views.particleView = particleView.get();
    views.backClickRaycastTarget = tapArea;

    GameplayServices services;
    services.scheduler = &scene.Routines();
    services.gameState = gameState.get();
    services.saveManager = saveManager.get();
    services.controller = controller.get();
    services.playerData = playerData;
    services.texts = env.texts;
    // The scene itself carries out scene changes and mini-games, through the methods at the end of
    // this class.
    services.navigator = this;
    services.miniGames = this;
    services.storyTag = storyTag_;
    services.currentEpisode = episode;
    services.cleanFrameFormer = [] { FrameFormerService::CleanAllData(); };
    gameStateViewModel = std::make_unique<GameStateViewModel>(views, std::move(services));
    gameStateViewModel->miniGameScenes = env.miniGameScenes;
    // The scene's own name serves as the address, so a jump to it is recognised in LoadScene() as
    // a reload and keeps the scene's parameters.
    gameStateViewModel->storySceneAddress = scene.Name();
    gameStateViewModel->wardrobeSceneAddress = env.wardrobeScene;
    tap.AddListener([this] { gameStateViewModel->ProceedClick(); });
    menuButton->AddListener([this] { storyMenu->mover->TogglePanel(); });
    dressButton->AddListener([this] { gameStateViewModel->GoToWardrobe(); });
    // With no reset panel from either source, the button has nothing to open and is hidden.
    episodeResetButton->SetVisible(episodeReset != nullptr);
    episodeResetButton->AddListener([this] { gameStateViewModel->EpisodeResetButtonPressed(); });
    // Checked again at each ready frame, since the unlocked clothes may change as the story goes
    // on. The button was hidden at creation, so it first appears here.
    gameStateViewModel->FrameReady.Subscribe([this](const StoryFrame&) { dressButton->SetVisible(CanDress()); });

    // Retry reopens this scene under its own name, and with it the same parameters, so the same
    // story is tried again.
    fatalErrorView->onOk = [this] { LoadScene(scene_->Name()); };
    fatalErrorView->SetSecondButton(ProgramTexts::kToTheMenu, [this] { LoadScene("Menu"); });

    GameBuilder::Dependencies b;
    b.scheduler = &scene.Routines();
    b.loader = loader.get();
    b.loadingView = env.loadingView;
    b.gameState = gameState.get();
    b.saveManager = saveManager.get();
    b.tokenizer = tokenizer.get();
    b.frameFormer = frameFormer.get();
    b.playerData = playerData;
    b.texts = env.texts;
    b.onFatal = [this] { ShowFatalNetworkError(); };
    // Made last because it needs nearly everything above. From here on the `episode` lambda and
    // the end panel's isRestart get real answers.
    gameBuilder = std::make_unique<GameBuilder>(storyTag_, std::move(b));
    gameBuilder->gameStateViewModel = gameStateViewModel.get();
    gameBuilder->forceOnlineHeroes = env.forceOnlineHeroes;
    // The loader's failures and the builder's onFatal lead to the same panel, so showing it has to
    // tolerate more than one call.
    loader->OnFatalNetworkError.Subscribe([this] { ShowFatalNetworkError(); });

    // Runs once the tree is complete; pictures added later keep their own input setting. With no
    // panel layer the second argument is null, which matches no child, so nothing is skipped.
    MakeDecorative(root, panelLayer);
    // The tap area must keep its raycast: it is the story's own button.
    tap.SetInputTarget(true);
}

// Dressing needs a registered wardrobe scene and at least one unlocked item of each of the three
// kinds. Two body types and one hair style without any clothes still give false.
bool StoryScene::CanDress() const {
    if (!gameState || !IsSceneRegistered(env_->wardrobeScene)) return false;
    const clothingCharData& unlocked = gameState->mainSavedClothes;
    return !unlocked.BodyType.itemList.empty() && !unlocked.HairState.itemList.empty() &&
           !unlocked.Clothes.itemList.empty();
}

// Ends the loading display before the panel comes up, so the player is not left with a load that
// will not finish.
void StoryScene::ShowFatalNetworkError() {
    if (env_->loadingView) env_->loadingView->StopLoading();
    fatalErrorView->Appear();
}

void StoryScene::ShowUnknownStory() {
    if (env_->loadingView) env_->loadingView->StopLoading();
    // Trying again would not help: only the way back to the menu is offered.
    fatalErrorView->messageText->SetText(viewContext.Text("Эта история недоступна."));
    fatalErrorView->okButton->SetVisible(false);
    // With the first button hidden, the remaining one moves to the horizontal centre, x = 0.
    fatalErrorView->secondButton->SetAnchoredPosition({0.0f, 50.0f});
    fatalErrorView->Appear();
}

// [SECTION] scene hooks

void StoryScene::Start() {
    // Taps wait until the first frame has been shown.
    gameStateViewModel->isClickBlocked = true;
    tapArea->SetInputTarget(false);
    // The stat icons load beside the episode, not in its requests: it does not wait for them.
    if (env_->loadEpisode) {
        // An episode loader from the environment replaces the normal path completely: neither the
        // menu check below nor GameBuilder::LoadGame() runs.
        spriteSheet->Load();
        env_->loadEpisode(*this);
        return;
    }
    // A story tag from outside (a scene parameter) that the menu does not know has no folder
    // on the asset server: say so instead of asking for files that are not there.
    const MenuData* menu = env_->playerData ? env_->playerData->Menu() : nullptr;
    // A null or empty menu does not prove the story unknown, so loading goes on and
    // MakeStoryLoader's source uses the tag as the folder. The error is shown only when the menu
    // has stories and this tag is not among them.
    if (menu && !menu->StoryData.empty() && !menu->GetStoryData(storyTag_)) {
        DebugLog::Error("story scene: \"" + storyTag_ + "\" is not a story of menu.json");
        ShowUnknownStory();
        return;
    }
    spriteSheet->Load();
    gameBuilder->LoadGame();
}

void StoryScene::FixedUpdate() { endPanel->FixedUpdate(); }

void StoryScene::OnDestroy() {
    // The builder still exists at this point; the destructor makes the same call with the same
    // pointer.
    if (env_->loadingView && gameBuilder) env_->loadingView->ForgetProvider(gameBuilder.get());
}

// [SECTION] navigation

std::string StoryScene::ActiveSceneName() const { return scene_->Name(); }

// What goes along depends on the target. This scene's own name keeps all current parameters, the
// wardrobe gets just the story tag, and any other scene, such as "Menu", opens without parameters.
// The own name is compared first, so it wins if the two names are equal.
void StoryScene::LoadScene(const std::string& nameOrAddress) {
    SceneManager& scenes = scene_->GetEngine().Scenes();
    if (nameOrAddress == scene_->Name()) {
        scenes.LoadScene(nameOrAddress, scene_->Parameters());
    } else if (nameOrAddress == env_->wardrobeScene) {
        scenes.LoadScene(nameOrAddress, {{"story", storyTag_}});
    } else {
        scenes.LoadScene(nameOrAddress);
    }
}

bool StoryScene::LoadMiniGame(const MiniGameScene& scene) {
    // The address, not the name, is what must be registered. An unknown one returns false with
    // nothing loaded, so the caller can go on without the game.
    if (!IsSceneRegistered(scene.address)) return false;
    scene_->GetEngine().Scenes().LoadSceneOnTop(scene.address, {{"story", storyTag_}});
    return true;
}

// Uses the address again, the same key under which LoadMiniGame() opened the scene.
void StoryScene::UnloadMiniGame(const MiniGameScene& scene) { scene_->GetEngine().Scenes().UnloadScene(scene.address); }

// The reading and writing callbacks belong together: if the environment gives only one of them,
// SetGameActive() writes to one place while this reads another, and a change is not seen.
bool StoryScene::IsGameActive() const { return env_->isMiniGameActive ? env_->isMiniGameActive() : ownMiniGameActive_; }

void StoryScene::SetGameActive(bool active) {
    if (env_->setMiniGameActive) {
        env_->setMiniGameActive(active);
    } else {
        ownMiniGameActive_ = active;
    }
}

}  // namespace lumen
