// The menu scene "Menu": what the program gives it (MenuEnvironment) and the object that
// builds and owns its views: the stories tab with the carousel and the list, one story panel
// per story, the save slots, the episode reset, the pass purchase, the pop-ups, the tab bar
// with the panels other parts install, and the main menu controller.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "menus/afisha_panel.h"
#include "menus/episode_reset_view_model.h"
#include "menus/etude_buy_view_model.h"
#include "menus/infinite_scroll.h"
#include "menus/main_menu.h"
#include "menus/main_menu_slots_view_model.h"
#include "menus/menu_afisha_item.h"
#include "menus/menu_assets.h"
#include "menus/menu_tabs.h"
#include "menus/story_panel.h"
#include "platform/ui/scene_object.h"
#include "state/menu_data.h"

namespace lumen {

class Engine;
class LoadingService;
class LoadingView;
class SettingsStore;

/// What the program gives the menu scene. Pointers are not owned and outlive the scenes.
struct MenuEnvironment {
    SettingsStore* settings = nullptr;
    LoadingView* loadingView = nullptr;
    /// The menu data start-up read; none (or empty) shows no stories.
    std::function<const MenuData*()> menu;
    /// The scene that plays a story (registered on first use by the program); its name.
    std::function<std::string(const StoryData&)> storyScene;
    /// The story's wardrobe scene; empty while none is registered (the button then hides).
    std::function<std::string(const StoryData&)> wardrobeScene;
    /// Loads a scene in place of the menu; false when no such scene exists. The engine's
    /// scene manager when left empty.
    std::function<bool(const std::string& scene, const SceneParameters& parameters)> loadScene;
    /// Makes the scene's loader for the covers, previews and music (none: no pictures).
    std::function<std::unique_ptr<LoadingService>(Engine&)> makeLoader;
    /// The tabs and panels other parts of the program build.
    MenuPanelFactories panels;
    /// Distance between the carousel's cards.
    float carouselSpacing = 700.0f;
};

/// Registers "Menu" (or `sceneName`); the environment must outlive every such scene.
void RegisterMenuScene(std::shared_ptr<MenuEnvironment> environment, const std::string& sceneName = "Menu");

class MenuScene : public SceneObject {
public:
    MenuScene(Scene& scene, std::shared_ptr<MenuEnvironment> environment);
    ~MenuScene() override;

    void Update(const FrameTime& time) override;
    void OnDestroy() override;

    /// The story panel of a story, or none.
    StoryPanel* PanelOf(const std::string& storyTag) const;
    /// The no-tickets pop-up's way to the shop: the open story panel closes, the shop opens.
    void GoToShop();

    std::unique_ptr<LoadingService> loader;
    std::unique_ptr<MenuAssets> assets;
    std::unique_ptr<Captions> captions;
    MenuData menuData;

    MainMenu* mainMenu = nullptr;
    AfishaPanel* afishaPanel = nullptr;
    InfiniteScroll* carousel = nullptr;
    InfiniteScrollMarkers* markers = nullptr;
    AfishaBackgroundPreview* backgroundPreview = nullptr;
    std::vector<MenuAfishaItem*> largeCards;
    std::vector<MenuAfishaItem*> smallCards;
    std::vector<StoryPanel*> storyPanels;
    ScrollView* carouselView = nullptr;
    ScrollView* smallList = nullptr;
    TextElement* emptyText = nullptr;

    std::unique_ptr<MenuPopup> noTicketsPanel, noMoneyPanel, etudeInfoPanel, etudeLockInfoPanel, noShopPanel;
    TextElement* noTicketsTimer = nullptr;
    std::unique_ptr<MainMenuSlotsView> slotsView;
    std::unique_ptr<MainMenuSlotsViewModel> slots;
    std::unique_ptr<EtudeBuyView> etudeBuyView;
    std::unique_ptr<EtudeBuyViewModel> etudeBuy;
    std::unique_ptr<EpisodeResetView> episodeResetView;
    std::unique_ptr<EpisodeResetViewModel> episodeReset;

    std::unique_ptr<IProfileTab> profileTab;
    std::unique_ptr<IShopTab> shopTab;
    std::unique_ptr<INewComerPromoPanel> newComerPromo;
    std::unique_ptr<ISettingsPanel> settingsPanel;
    std::unique_ptr<IMenuOverlay> dailyReward;
    Element* rewardLayer = nullptr;

private:
    void Build(Scene& scene);
    void BuildTopBar(Canvas& root);
    void BuildTabBar(Scene& scene, Canvas& root, std::vector<Element*>& tabPanels);
    void BuildStoriesTab(Scene& scene, Element& panel);
    void BuildPopups(Scene& scene, Canvas& root);
    static void BuildPlainTab(Element& panel, Captions& captions, const std::string& title, const std::string& text);

    std::shared_ptr<MenuEnvironment> env_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
