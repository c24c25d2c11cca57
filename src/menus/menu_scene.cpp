/*
 * Registers the menu scene and builds all of its views from the environment's data and factories.
 * Build adds elements to the root from back to front: background, tab panels, bars, story panels,
 * pop-ups, then the reward layer. Parts that need each other are joined in steps: story panels are
 * made before the pop-ups and get their pointers afterwards, cards come after both, and the
 * controller follows once the cards exist. Callbacks that may outlive the scene hold a weak token
 * and check it before they touch the scene. Each frame only the countdown in the no-tickets pop-up
 * is refreshed.
 */
#include "menus/menu_scene.h"

// [SECTION] registration  [SECTION] building  [SECTION] the top bar  [SECTION] the tab bar
// [SECTION] the stories tab  [SECTION] pop-ups  [SECTION] every frame

#include <set>

#include "account/user_data_manager.h"
#include "content/loading_service.h"
#include "platform/debug_log.h"
#include "platform/ui/audio_mixer.h"
#include "platform/ui/engine.h"
#include "platform/ui/scene_registry.h"
#include "startup/loading_view.h"
#include "startup/localization_service.h"

namespace lumen {
namespace {

using namespace menu_style;

/// The tab bar is laid out in tab units (a tab is 38.73 wide, the selected one 68) and scaled
/// so that five tabs fill the screen's width.
constexpr float kTabBarWidth = 1040.0f;
constexpr float kTabBarHeight = 130.0f;
// Five tabs take 4 × 38.73 + 68 = 222.92 tab units, so one unit is about 4.67 canvas units. The
// scale does not change when fewer tabs are installed.
constexpr float kTabScale = kTabBarWidth / (4.0f * 38.73f + 68.0f);

}  // namespace

// [SECTION] registration

void RegisterMenuScene(std::shared_ptr<MenuEnvironment> environment, const std::string& sceneName) {
    // The registered function keeps its own shared reference to the environment, so the
    // environment lives on between loads and each new menu scene uses the same one.
    RegisterScene(sceneName, [environment](Scene& scene) {
        auto& menu = scene.Add<MenuScene>(scene, environment);
        (void)menu;
    });
}

// [SECTION] building

MenuScene::MenuScene(Scene& scene, std::shared_ptr<MenuEnvironment> environment) : env_(std::move(environment)) {
    // The loader stays null without a factory, and MenuAssets accepts that. MenuAssets keeps a raw
    // pointer to it, so loader must stay declared before assets in the class: members are
    // destroyed in reverse order.
    if (env_->makeLoader) loader = env_->makeLoader(scene.GetEngine());
    assets = std::make_unique<MenuAssets>(loader.get());
    captions = std::make_unique<Captions>();
    // The scene works on its own copy of the menu data. Build takes pointers into this copy and
    // hands its address to the afisha panel, so it must be filled before Build runs.
    if (const MenuData* menu = env_->menu ? env_->menu() : nullptr) menuData = *menu;
    Build(scene);
}

// Defined here because the header only forward-declares LoadingService, and unique_ptr needs the
// complete type to delete it. alive_ is the last member and therefore the first destroyed, so the
// tokens expire before the views and pop-ups are torn down.
MenuScene::~MenuScene() = default;

void MenuScene::OnDestroy() {
    // The loading view belongs to the program and outlives this scene, so it must drop its
    // references to the story panels before they go.
    if (env_->loadingView) {
        for (StoryPanel* panel : storyPanels) env_->loadingView->ForgetProvider(panel);
    }
}

// A linear search by tag. Build leaves out empty and repeated tags, so the first match is the only
// one; an unknown tag gives null.
StoryPanel* MenuScene::PanelOf(const std::string& storyTag) const {
    for (StoryPanel* panel : storyPanels) {
        if (panel->storyTAG == storyTag) return panel;
    }
    return nullptr;
}

void MenuScene::Build(Scene& scene) {
    Canvas& root = scene.Root();
    Engine& engine = scene.GetEngine();
    auto& background = root.Add<ImageElement>();
    background.SetName("menuBackground");
    background.Stretch();
    background.SetColor(kBackground);
    background.SetInputTarget(false);
    // Both preview pictures start fully transparent and are handed to the background preview at
    // the end of Build. Like the other backdrop layers they are no input targets, so taps do not
    // stop at them.
    ImageElement* previews[2] = {};
    for (int i = 0; i < 2; ++i) {
        auto& preview = root.Add<ImageElement>();
        preview.SetName(i == 0 ? "previewImageFirst" : "previewImageSecond");
        preview.Stretch();
        preview.SetColor(Color(1.0f, 1.0f, 1.0f, 0.0f));
        preview.SetInputTarget(false);
        previews[i] = &preview;
    }
    auto& veil = root.Add<ImageElement>();
    veil.SetName("previewVeil");
    veil.Stretch();
    veil.SetColor(Color(0.06f, 0.04f, 0.1f, 0.62f));
    veil.SetInputTarget(false);

    // The stories that have cards: the menu's, each tag once.
    std::vector<const StoryData*> stories;
    // Filled while the cards' stories are chosen, then used again below to find saved slots whose
    // story is not in the menu.
    std::set<std::string> tags;
    for (const StoryData& story : menuData.StoryData) {
        // The empty test comes first, so an empty tag never enters the set. Of a repeated tag the
        // first story wins: the tags "a", "", "a", "b" give cards for the first "a" and for "b",
        // with two warnings.
        if (story.storyTAG.empty() || !tags.insert(story.storyTAG).second) {
            DebugLog::Warning("menu: a story of menu.json without a tag of its own (\"" + story.storyTAG +
                              "\") is left out");
            continue;
        }
        if (story.StoryEpisodes.empty()) DebugLog::Warning("menu: the story " + story.storyTAG + " has no episodes");
        stories.push_back(&story);
    }
    if (stories.empty()) DebugLog::Warning("menu: menu.json has no stories to show");
    if (UserDataManager* owner = UserDataManager::singleton) {
        // Slots of a story the menu no longer has stay in the file, out of sight.
        std::set<std::string> unknown;
        // Unknown tags are gathered in a set, so a story with several saved slots is warned about
        // once.
        for (const UserSaveData& slot : owner->gameClientData.savesIds) {
            if (!tags.contains(slot.storyTAG)) unknown.insert(slot.storyTAG);
        }
        for (const std::string& tag : unknown) {
            DebugLog::Warning("menu: the player's data hold slots of \"" + tag + "\", a story menu.json does not have");
        }
    }

    // Tab panels, under the bars.
    std::vector<Element*> tabPanels;
    // A panel's place in this list is its tab number: 0 profile, 1 roulette, 2 stories, 3 shop, 4
    // dating. SwitchPanel, the tab button names, the installed flags and the controller's tab list
    // all count the same way, so a change of order must be made in each of them.
    const char* tabNames[] = {"profileTab", "rouletteTab", "storiesTab", "shopTab", "datingTab"};
    for (const char* name : tabNames) {
        auto& panel = root.Add<Element>(name);
        panel.Stretch();
        panel.SetVisible(false);
        tabPanels.push_back(&panel);
    }

    // Filled in two steps. The story panels are built with what is known now; the pop-up pointers
    // are added after BuildPopups and the whole struct is then assigned to every panel again.
    StoryPanelShared shared;
    shared.assets = assets.get();
    shared.loader = loader.get();
    shared.settings = env_->settings;
    shared.loadingView = env_->loadingView;
    shared.loadScene = env_->loadScene;
    if (!shared.loadScene) {
        // An unregistered name returns false without asking the scene manager, so the caller
        // learns that the scene does not exist.
        shared.loadScene = [&engine](const std::string& name, const SceneParameters& parameters) {
            if (!IsSceneRegistered(name)) return false;
            engine.Scenes().LoadScene(name, parameters);
            return true;
        };
    }
    std::weak_ptr<int> alive = alive_;
    // The token is tested before mainMenu is read, since reading the member needs a living scene.
    // mainMenu is null until the controller is made, so a call during the build does nothing.
    shared.switchPanel = [this, alive](int32_t panelId) {
        if (!alive.expired() && mainMenu) mainMenu->SwitchPanel(panelId);
    };

    mainMenu = nullptr;
    BuildTopBar(root);
    // Takes the bar as the root's newest child. BuildTopBar must therefore add exactly one child
    // to the root, and nothing else may be added between these two lines.
    Element* topBar = root.Children().back().get();
    BuildTabBar(scene, root, tabPanels);

    for (const StoryData* story : stories) {
        // Without a storyScene function the story's storyPathName serves as the scene name;
        // without a wardrobeScene function the wardrobe name is empty.
        const std::string storyScene = env_->storyScene ? env_->storyScene(*story) : story->storyPathName;
        const std::string wardrobe = env_->wardrobeScene ? env_->wardrobeScene(*story) : std::string();
        storyPanels.push_back(&scene.Add<StoryPanel>(root, *captions, shared, *story, storyScene, wardrobe));
    }
    // Pop-ups come after the story panels so that they are later children of the root and lie over
    // them. That is why the panels could not be given these pointers when they were constructed.
    BuildPopups(scene, root);
    shared.noTicketsPanel = noTicketsPanel.get();
    shared.noMoneyPanel = noMoneyPanel.get();
    shared.etudeInfoPanel = etudeInfoPanel.get();
    shared.restartPanel = episodeReset.get();
    shared.etudeBuy = etudeBuy.get();
    shared.slots = slots.get();
    for (StoryPanel* panel : storyPanels) panel->shared = shared;

    // Needs the story panels and the pop-ups to exist, because each card is given its panel and
    // the lock pop-up. It also fills largeCards, smallCards, smallList and carouselView, which the
    // lines below use.
    BuildStoriesTab(scene, *tabPanels[2]);
    afishaPanel = &scene.Add<AfishaPanel>(largeCards, smallCards, &menuData, smallList);
    // The cast gives null when the shade is not found or is not an image, and the gradient then
    // stays unset.
    if (auto* top = dynamic_cast<ImageElement*>(smallList->Find("topShadow"))) afishaPanel->topShadow.gradient = top;
    if (auto* bottom = dynamic_cast<ImageElement*>(smallList->Find("bottomShadow"))) {
        afishaPanel->bottomShadow.gradient = bottom;
    }
    afishaPanel->topShadow.movable = smallList;
    afishaPanel->bottomShadow.movable = smallList;
    carousel = &scene.Add<InfiniteScroll>(*carouselView, largeCards, engine.Input(), env_->carouselSpacing);
    // The names must match those BuildStoriesTab gives its elements, as the results are used
    // directly. A slash goes down one level: "marker0/On" is the child On of marker0.
    auto* dots = tabPanels[2]->FindAs<LayoutGroup>("pageDots");
    InfiniteScrollMarkers::Marker first{dots->Find("marker0"), dots->Find("marker0/On"), dots->Find("marker0/Off")};
    markers = &scene.Add<InfiniteScrollMarkers>(*carousel, first, *dots);
    backgroundPreview = &scene.Add<AfishaBackgroundPreview>(*carousel, *previews[0], *previews[1]);

    // The controller last: when it starts, every card knows its story.
    MainMenu& menu = scene.Add<MainMenu>(env_->settings);
    // From here on the tab buttons and switchPanel reach the controller; before this line they
    // find null and do nothing.
    mainMenu = &menu;
    menu.largeCards = largeCards;
    // These lookups go by the names set in BuildTopBar, so a renamed element must be renamed in
    // both places.
    menu.coinsText = topBar->FindAs<TextElement>("coinsText");
    menu.ticketsText = topBar->FindAs<TextElement>("ticketsText");
    menu.timerBackground = topBar->Find("timerBackground");
    menu.timerTicket = topBar->FindAs<TextElement>("timerBackground/timerTicket");
    menu.profilePanel.AccountName = topBar->FindAs<TextElement>("AccountName");
    menu.profilePanel.AccountID = topBar->FindAs<TextElement>("AccountID");
    menu.NoShopPanel = noShopPanel.get();
    Element* tabBar = root.Find("tabBar/tabs");
    menu._layoutGroup = dynamic_cast<LayoutGroup*>(tabBar);
    // In tab-number order, so entry i belongs to tabPanels[i] and to the button "tabButton" plus
    // i.
    MainMenu::MenuPanel* tabs[] = {&menu._profilePanel, &menu._roulettePanel, &menu._afishaPanel, &menu._shopPanel,
                                   &menu._datingPanel};
    for (int i = 0; i < 5; ++i) {
        Button* button = tabBar ? tabBar->FindAs<Button>(std::string("tabButton") + std::to_string(i)) : nullptr;
        // The tab's panel entry then keeps its defaults. Without a shop factory, for example,
        // there is no tabButton3, so _shopPanel gets neither a panel nor a button and tabPanels[3]
        // stays hidden.
        if (!button) continue;  // a tab nobody installed
        tabs[i]->Panel = tabPanels[size_t(i)];
        tabs[i]->PanelButton = button;
        tabs[i]->SelectedImage = button->Find("selected");
    }

    // Reward coins and pop-ups over everything built so far; it takes no taps itself.
    auto& rewards = root.Add<Element>("rewardLayer");
    rewards.Stretch();
    rewardLayer = &rewards;
    // Completes a tab context with the coin counter and the reward layer. It reads menu.coinsText,
    // so it can be used only after the controller's fields are set above.
    auto withRewards = [&](MenuTabContext context) {
        context.coinCounter = menu.coinsText;
        context.rewardLayer = &rewards;
        return context;
    };
    MenuTabContext context = withRewards({scene, *tabPanels[0], *captions, scene.Routines(), engine.Clock(),
                                          assets.get(), env_->settings, shared.switchPanel});
    // Every factory is optional. The scene owns what a factory returns and the controller gets
    // only a raw pointer, which is left untouched when the factory is missing.
    if (env_->panels.profile) {
        profileTab = env_->panels.profile(context);
        menu.ProfileView = profileTab.get();
    }
    MenuTabContext shopContext = withRewards({scene, *tabPanels[3], *captions, scene.Routines(), engine.Clock(),
                                              assets.get(), env_->settings, shared.switchPanel});
    if (env_->panels.shop) {
        shopTab = env_->panels.shop(shopContext);
        menu.ShopView = shopTab.get();
    }
    // The newcomer promo and the settings are no tabs of their own, so both are built with the
    // context of the stories tab.
    MenuTabContext storiesContext = withRewards({scene, *tabPanels[2], *captions, scene.Routines(), engine.Clock(),
                                                 assets.get(), env_->settings, shared.switchPanel});
    if (env_->panels.newComerPromo) {
        newComerPromo = env_->panels.newComerPromo(storiesContext);
        menu.NewComerPanel = newComerPromo.get();
    }
    if (env_->panels.settings) {
        settingsPanel = env_->panels.settings(storiesContext);
        menu.SettingsView = settingsPanel.get();
    }
    if (env_->panels.dailyReward) {
        MenuTabContext rouletteContext = withRewards({scene, *tabPanels[1], *captions, scene.Routines(), engine.Clock(),
                                                      assets.get(), env_->settings, shared.switchPanel});
        dailyReward = env_->panels.dailyReward(rouletteContext);
    }
    if (Button* settings = topBar->FindAs<Button>("settingsButton")) {
        menu.settingsButton = settings;
        // BuildTopBar leaves the button hidden; it shows only when a factory really returned a
        // settings panel.
        settings->SetVisible(settingsPanel != nullptr);
        settings->AddListener([this] {
            if (settingsPanel) settingsPanel->Open();
        });
    }

    MainMenu* controller = &menu;
    // The clip may arrive before or after the controller has set up its music. It is stored in
    // either case, and playback starts here only if m_menuMusic is set and menuMusic already
    // exists; otherwise the stored clip is all that changes. The token guards the raw controller
    // pointer, which goes with the scene.
    assets->WithAudio(MenuAssets::kMenuMusicPath, [controller, alive](AudioClipPtr clip) {
        if (alive.expired()) return;
        controller->menuMusicClip = clip;
        if (controller->m_menuMusic && controller->menuMusic) {
            controller->menuMusic->SetClip(clip);
            controller->menuMusic->SetLoop(true);
            controller->menuMusic->Play();
        }
    });
}

// [SECTION] the top bar

void MenuScene::BuildTopBar(Canvas& root) {
    // Everything in the top bar hangs under this one element, because Build fetches it as the
    // root's last child.
    auto& bar = root.Add<Element>("topBar");
    bar.Stretch();
    auto& strip =
        AddPlate(bar, "topStrip", {0.5f, 1.0f}, {0.0f, 0.0f}, {1080.0f, 150.0f}, Color(0.05f, 0.03f, 0.1f, 0.7f));
    strip.SetPivot({0.5f, 1.0f});
    // Moves a text to a corner of the bar. With the pivot in the same corner as the anchor, the
    // position is the gap from that corner to the text's own edge: tickets end 40 from the right
    // and start at 240, and coins end at 250, which leaves 10 between them.
    auto corner = [&](TextElement& text, Vec2 anchor, Vec2 pivot, Vec2 position, HorizontalAlignment align) {
        text.SetAnchor(anchor);
        text.SetPivot(pivot);
        text.SetAnchoredPosition(position);
        text.SetAlignment(align, VerticalAlignment::Middle);
    };
    corner(AddText(bar, "coinsText", 46.0f, {}, {260.0f, 80.0f}), {1.0f, 1.0f}, {1.0f, 1.0f}, {-250.0f, -30.0f},
           HorizontalAlignment::Right);
    corner(AddText(bar, "ticketsText", 46.0f, {}, {200.0f, 80.0f}), {1.0f, 1.0f}, {1.0f, 1.0f}, {-40.0f, -30.0f},
           HorizontalAlignment::Right);
    // Hangs 160 below the top, just clear of the strip, which is 150 high.
    auto& timer = AddPlate(bar, "timerBackground", {1.0f, 1.0f}, {-30.0f, -160.0f}, {250.0f, 64.0f}, kPlateLight);
    timer.SetPivot({1.0f, 1.0f});
    AddText(timer, "timerTicket", 38.0f, {0.0f, 0.0f}, {240.0f, 60.0f}, kGold);
    timer.SetVisible(false);
    // The name and id leave room for the settings button beside them: inside the strip, since
    // below it the tabs' own top rows (the profile card, a page's "Back") would lie under it.
    auto& name = AddText(bar, "AccountName", 40.0f, {}, {300.0f, 60.0f}, kGold);
    // The account name is data, so markup characters in it are shown as they are. With wrapping
    // off, a long name shrinks instead of breaking into a second line.
    name.SetRichText(false);
    name.SetWrap(false);
    name.SetAutoSize(20.0f);
    corner(name, {0.0f, 1.0f}, {0.0f, 1.0f}, {40.0f, -22.0f}, HorizontalAlignment::Left);
    auto& id = AddText(bar, "AccountID", 32.0f, {}, {300.0f, 50.0f}, kDimText);
    id.SetWrap(false);
    id.SetAutoSize(16.0f);
    corner(id, {0.0f, 1.0f}, {0.0f, 1.0f}, {40.0f, -82.0f}, HorizontalAlignment::Left);
    // The name's box ends at 40 + 300 = 340, 20 short of this button. The button ends 35 + 80 =
    // 115 below the top, still inside the strip's 150.
    Button& settings = AddButton(bar, *captions, "settingsButton", "Настройки", {0.0f, 1.0f}, {360.0f, -35.0f},
                                 {230.0f, 80.0f}, nullptr, kQuietButton, kText);
    settings.SetPivot({0.0f, 1.0f});
    settings.SetVisible(false);
}

// [SECTION] the tab bar

void MenuScene::BuildTabBar(Scene& scene, Canvas& root, std::vector<Element*>& tabPanels) {
    (void)scene;
    auto& holder = root.Add<Element>("tabBar");
    holder.Place({0.5f, 0.0f}, {0.0f, 10.0f}, {kTabBarWidth / kTabScale, kTabBarHeight / kTabScale});
    // The holder is about 222.92 by 27.87 tab units, and this scale brings it to 1040 by 130.
    // Sizes given inside it, fonts included, are in tab units.
    holder.SetScale(kTabScale);
    auto& tabs = holder.Add<LayoutGroup>(LayoutAxis::Horizontal);
    tabs.SetName("tabs");
    tabs.SetAnchor({0.5f, 0.5f});
    tabs.SetPivot({0.5f, 0.5f});
    tabs.SetSizeDelta({kTabBarWidth / kTabScale, kTabBarHeight / kTabScale});
    // Tabs keep the widths set on them, because the selected one is wider than the rest. The row
    // fits its content and stays centred when a tab is not installed.
    tabs.SetStretchChildren(false);
    tabs.SetFitContent(true);
    tabs.SetChildAlignment(LayoutAlign::Center);
    // The Russian words are the localization keys as well as the captions, so editing one here
    // also changes which translation is looked up.
    const char* captionKeys[] = {"Профиль", "Рулетка", "Истории", "Магазин", "Свидания"};
    // The profile and the shop get a button only when their factory is given. The roulette and
    // dating tabs always have one, since plain panels are built for them below.
    const bool installed[] = {bool(env_->panels.profile), true, true, bool(env_->panels.shop), true};
    for (int i = 0; i < 5; ++i) {
        if (!installed[i]) continue;
        auto& button = tabs.Add<Button>();
        // The name carries the tab number and not the position in the row, so Build still finds
        // the right button when an earlier tab is skipped.
        button.SetName("tabButton" + std::to_string(i));
        button.SetSizeDelta({38.73f, kTabBarHeight / kTabScale});
        button.SetColor(kPlate);
        auto& caption = button.Add<TextElement>("", 7.4f);
        caption.SetName("caption");
        caption.Stretch(0.6f);
        caption.SetWrap(false);
        caption.SetAutoSize(5.0f);  // a long word in another language shrinks to fit
        caption.SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
        caption.SetColor(kText);
        captions->Add(caption, captionKeys[i]);
        auto& selected = AddPlate(button, "selected", {0.5f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1.4f}, kGold);
        // Anchored to both bottom corners with a width delta of 0, the bar spans the whole button
        // and follows it when the selected tab widens.
        selected.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
        selected.SetPivot({0.5f, 0.0f});
        selected.SetSizeDelta({0.0f, 1.4f});
        selected.SetVisible(false);
        std::weak_ptr<int> alive = alive_;
        // Each listener needs its own copy of the number, as the loop variable changes and is gone
        // by the time of a press.
        const int32_t id = i;
        button.AddListener([this, alive, id] {
            if (!alive.expired() && mainMenu) mainMenu->SwitchPanel(id);
        });
    }
    // The two tabs without a view of their own get a title and a text. The daily reward factory,
    // when given, later receives the same roulette panel.
    BuildPlainTab(*tabPanels[1], *captions, "Колесо удачи", "Скоро здесь можно будет испытать удачу.");
    BuildPlainTab(*tabPanels[4], *captions, "Свидания", "Скоро здесь появятся свидания с героями историй.");
}

void MenuScene::BuildPlainTab(Element& panel, Captions& captions, const std::string& title, const std::string& text) {
    auto& plate = AddPlate(panel, "plate", {0.5f, 0.5f}, {0.0f, 60.0f}, {920.0f, 700.0f}, kPlate);
    AddCaption(plate, captions, "title", title, 66.0f, {0.0f, 200.0f}, {860.0f, 120.0f}, kGold);
    AddCaption(plate, captions, "text", text, 44.0f, {0.0f, -40.0f}, {820.0f, 300.0f});
}

// [SECTION] the stories tab

void MenuScene::BuildStoriesTab(Scene& scene, Element& panel) {
    Engine& engine = scene.GetEngine();
    emptyText = &AddCaption(panel, *captions, "noStories", "Истории пока не загружены", 52.0f, {0.0f, 200.0f},
                            {900.0f, 200.0f}, kDimText);
    emptyText->SetVisible(menuData.StoryData.empty());

    auto& strip = panel.Add<ScrollView>();
    strip.SetName("carousel");
    strip.Place({0.5f, 0.5f}, {0.0f, 300.0f}, {1080.0f, 940.0f});
    strip.SetHorizontal(true);
    strip.SetVertical(false);
    // InfiniteScroll drives this view and its cards have no first or last position, so the
    // movement has no bounds. Clipping is off so that neighbouring cards can be drawn beyond the
    // viewport's edges.
    strip.SetMovement(ScrollMovement::Unrestricted);
    strip.SetDecelerationRate(0.02f);
    strip.Viewport().SetClipsChildren(false);
    carouselView = &strip;

    auto& dots = panel.Add<LayoutGroup>(LayoutAxis::Horizontal);
    dots.SetName("pageDots");
    dots.Place({0.5f, 0.5f}, {0.0f, -200.0f}, {40.0f, 40.0f});
    dots.SetSpacing(18.0f);
    dots.SetStretchChildren(false);
    dots.SetFitContent(true);
    dots.SetChildAlignment(LayoutAlign::Center);
    // Only marker0 is built here, with Off showing and On hidden. Build passes it to
    // InfiniteScrollMarkers as the first marker, together with this group.
    auto& dot = dots.Add<Element>("marker0");
    dot.SetSizeDelta({34.0f, 34.0f});
    auto& on = AddPlate(dot, "On", {0.5f, 0.5f}, {0.0f, 0.0f}, {30.0f, 30.0f}, kGold);
    auto& off = AddPlate(dot, "Off", {0.5f, 0.5f}, {0.0f, 0.0f}, {20.0f, 20.0f}, kDimText.WithAlpha(0.6f));
    on.SetVisible(false);
    (void)off;

    auto& list = panel.Add<ScrollView>();
    list.SetName("smallList");
    list.Place({0.5f, 0.0f}, {0.0f, 175.0f}, {1000.0f, 560.0f});
    list.SetMovement(ScrollMovement::Elastic);
    smallList = &list;
    // The two shades are children of the list itself, while the cards go into its Content(). They
    // start transparent, and Build hands them to the afisha panel by name.
    auto& topShade =
        AddPlate(list, "topShadow", {0.5f, 1.0f}, {0.0f, 0.0f}, {1000.0f, 70.0f}, Color(1.0f, 1.0f, 1.0f, 0.0f));
    topShade.SetPivot({0.5f, 1.0f});
    topShade.SetSprite(EdgeShade(true));
    auto& bottomShade =
        AddPlate(list, "bottomShadow", {0.5f, 0.0f}, {0.0f, 0.0f}, {1000.0f, 70.0f}, Color(1.0f, 1.0f, 1.0f, 0.0f));
    bottomShade.SetPivot({0.5f, 0.0f});
    bottomShade.SetSprite(EdgeShade(false));

    // Read here once for all cards, so BuildPopups must have run before; otherwise every card
    // would be given a null pop-up.
    MenuPopup* lockInfo = etudeLockInfoPanel.get();
    // Cards are made from the story panels in their order, so largeCards[i], smallCards[i] and
    // storyPanels[i] belong to the same story. Stories left out in Build have no card of either
    // size.
    for (const StoryPanel* storyPanel : storyPanels) {
        StoryPanel* target = PanelOf(storyPanel->storyTAG);
        largeCards.push_back(&scene.Add<MenuAfishaItem>(strip.Content(), *captions, MenuAfishaItem::Size::Large,
                                                        storyPanel->storyTAG, target, lockInfo, assets.get()));
    }
    for (const StoryPanel* storyPanel : storyPanels) {
        StoryPanel* target = PanelOf(storyPanel->storyTAG);
        smallCards.push_back(&scene.Add<MenuAfishaItem>(list.Content(), *captions, MenuAfishaItem::Size::Small,
                                                        storyPanel->storyTAG, target, lockInfo, assets.get()));
    }
    (void)engine;
}

// [SECTION] pop-ups

void MenuScene::BuildPopups(Scene& scene, Canvas& root) {
    Scheduler& routines = scene.Routines();
    const GameClock& clock = scene.GetEngine().Clock();
    // The slots view and the pass purchase view both need the no-money pop-up, which is built
    // further down and set on them there.
    slotsView = std::make_unique<MainMenuSlotsView>(root, *captions, routines, clock, nullptr);
    slots = std::make_unique<MainMenuSlotsViewModel>(*slotsView);
    slots->input = &scene.GetEngine().Input();

    etudeBuyView = std::make_unique<EtudeBuyView>(root, *captions, routines, clock, nullptr);
    etudeBuy = std::make_unique<EtudeBuyViewModel>(*etudeBuyView);

    noTicketsPanel =
        std::make_unique<MenuPopup>(root, *captions, routines, clock, "NoTicketsPanel",
                                    "Недостаточно билетов. Новый билет появится через:", Vec2{900.0f, 700.0f});
    // Raises the message's lower edge from the usual 190 to 300 to make room for the countdown,
    // whose text Update fills in.
    noTicketsPanel->message->SetOffsets({50.0f, 300.0f}, {-50.0f, -50.0f});
    noTicketsTimer = &AddText(*noTicketsPanel->plate, "timerText", 60.0f, {0.0f, -60.0f}, {600.0f, 90.0f}, kGold);
    MenuPopup* noTickets = noTicketsPanel.get();
    std::weak_ptr<int> alive = alive_;
    noTicketsPanel->AddButton("shopButton", "В магазин", {-210.0f, 50.0f}, [this, alive, noTickets] {
        noTickets->Disappear();
        if (!alive.expired()) GoToShop();
    });
    noTicketsPanel->AddButton(
        "closeButton", "Закрыть", {210.0f, 50.0f}, [noTickets] { noTickets->Disappear(); }, {380.0f, 120.0f},
        kQuietButton);

    // The reset view takes the no-tickets pop-up, so it has to be built after it. That makes it
    // the later child of the root, and the pop-up must then be moved to the end to lie above it.
    episodeResetView = std::make_unique<EpisodeResetView>(root, *captions, routines, clock, noTicketsPanel.get());
    episodeReset = std::make_unique<EpisodeResetViewModel>(*episodeResetView);
    // The no-tickets pop-up over the reset panel.
    noTicketsPanel->root->SetAsLastSibling();

    noMoneyPanel = std::make_unique<MenuPopup>(root, *captions, routines, clock, "NoMoneyPanel",
                                               "Недостаточно монет. Их можно получить в магазине.");
    MenuPopup* noMoney = noMoneyPanel.get();
    noMoneyPanel->AddButton("shopButton", "В магазин", {-210.0f, 50.0f}, [this, alive, noMoney] {
        noMoney->Disappear();
        if (alive.expired()) return;
        // The slots and the pass purchase can both have this pop-up over them. They are hidden
        // first, or they would stay in front of the shop.
        slots->Hide();
        etudeBuy->Hide();
        GoToShop();
    });
    noMoneyPanel->AddButton(
        "closeButton", "Закрыть", {210.0f, 50.0f}, [noMoney] { noMoney->Disappear(); }, {380.0f, 120.0f}, kQuietButton);
    // Completes the two views made at the top of this method, now that the pop-up exists.
    slotsView->shopPanel = noMoney;
    etudeBuyView->noMoneyPanel = noMoney;

    etudeInfoPanel = std::make_unique<MenuPopup>(
        root, *captions, routines, clock, "etudeInfoPanel",
        "Абонемент открывает все серии истории без билетов. Его можно купить за 500 монет, когда серия попросит его.");
    MenuPopup* info = etudeInfoPanel.get();
    etudeInfoPanel->AddButton("closeButton", "Понятно", {0.0f, 50.0f}, [info] { info->Disappear(); });

    etudeLockInfoPanel =
        std::make_unique<MenuPopup>(root, *captions, routines, clock, "etudeLockInfoPanel",
                                    "Эта история откроется, когда вы пройдёте первую серию любой другой истории.");
    MenuPopup* lockInfo = etudeLockInfoPanel.get();
    etudeLockInfoPanel->AddButton("closeButton", "Понятно", {0.0f, 50.0f}, [lockInfo] { lockInfo->Disappear(); });

    noShopPanel =
        std::make_unique<MenuPopup>(root, *captions, routines, clock, "NoShopPanel", "Магазин пока недоступен.");
    MenuPopup* noShop = noShopPanel.get();
    noShopPanel->AddButton("closeButton", "Закрыть", {0.0f, 50.0f}, [noShop] { noShop->Disappear(); });
}

void MenuScene::GoToShop() {
    bool closed = false;
    // Each open story panel is sent to the shop by its own GoToShop, which also closes it. The
    // direct switch to tab 3, the shop, is for the case that none was open, as when the pop-up was
    // reached another way.
    for (StoryPanel* panel : storyPanels) {
        if (!panel->Shown()) continue;
        panel->GoToShop();
        closed = true;
    }
    if (!closed && mainMenu) mainMenu->SwitchPanel(3);
}

// [SECTION] every frame

void MenuScene::Update(const FrameTime&) {
    // The pop-up's countdown mirrors the top bar's timer and does no counting itself, so the two
    // show the same time. While the top bar's timer is hidden, the pop-up's line is hidden too and
    // its old text is left alone.
    if (!mainMenu || !noTicketsTimer) return;
    const bool counting = mainMenu->timerBackground && mainMenu->timerBackground->Visible();
    noTicketsTimer->SetVisible(counting);
    if (counting && mainMenu->timerTicket) SetText(noTicketsTimer, mainMenu->timerTicket->Text());
}

}  // namespace lumen
