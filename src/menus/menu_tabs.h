// The seams of the main menu that other parts of the program fill: the profile tab, the shop
// tab, the newcomer-promo panel and the settings panel. Each is made by a factory given to the
// menu scene; a tab's button shows only when its factory is given. The roulette and dating
// tabs have no logic: the menu gives them simple panels of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace lumen {

class Captions;
class Element;
class GameClock;
class MenuAssets;
class Scene;
class Scheduler;
class SettingsStore;

/// What a panel's factory gets: where to build (its own full-screen container, hidden while
/// the tab is not selected) and what the menu shares.
struct MenuTabContext {
    Scene& scene;
    Element& panel;
    Captions& captions;
    Scheduler& scheduler;
    const GameClock& clock;
    MenuAssets* assets = nullptr;
    SettingsStore* settings = nullptr;
    /// The tab bar's switch: 0 profile, 1 roulette, 2 stories, 3 shop, 4 dating.
    std::function<void(int32_t panelId)> switchPanel;
    /// The coin counter of the top bar (where reward coins fly to), and a full-screen layer
    /// over the whole menu for the flights and reward pop-ups; taps pass through it.
    Element* coinCounter = nullptr;
    Element* rewardLayer = nullptr;
};

/// The profile tab (Part of the profile and cosmetics work).
class IProfileTab {
public:
    virtual ~IProfileTab() = default;
    /// Completes the profile model; called on every switch of tab.
    virtual void Enrich() = 0;
    /// The tab is selected.
    virtual void Initialize() = 0;
    /// Another tab is about to be selected.
    virtual void Close() = 0;
};

/// The shop tab with its ad section.
class IShopTab {
public:
    virtual ~IShopTab() = default;
    /// The tab was selected (true) or left (false).
    virtual void SetSelected(bool selected) = 0;
};

/// The newcomer-promo panel shown over the stories tab.
class INewComerPromoPanel {
public:
    virtual ~INewComerPromoPanel() = default;
    /// The stories tab is selected: the view model starts.
    virtual void Start() = 0;
    virtual void SetShown(bool shown) = 0;
};

/// The settings panel, opened from the main menu's settings button.
class ISettingsPanel {
public:
    virtual ~ISettingsPanel() = default;
    virtual void Open() = 0;
};

/// A pop-up over the whole menu that lives with it (the daily reward).
class IMenuOverlay {
public:
    virtual ~IMenuOverlay() = default;
};

struct MenuPanelFactories {
    std::function<std::unique_ptr<IProfileTab>(MenuTabContext&)> profile;
    std::function<std::unique_ptr<IShopTab>(MenuTabContext&)> shop;
    std::function<std::unique_ptr<INewComerPromoPanel>(MenuTabContext&)> newComerPromo;
    std::function<std::unique_ptr<ISettingsPanel>(MenuTabContext&)> settings;
    /// Built over the menu (its context's panel is the roulette tab, for a button that opens it).
    std::function<std::unique_ptr<IMenuOverlay>(MenuTabContext&)> dailyReward;
};

}  // namespace lumen
