// Pop-up panels of the story scene that other parts of the program build (the pass purchase,
// the no-ticket and no-money panels, the episode reset). A scene without one leaves it null.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "state/menu_data.h"

namespace lumen {

/// A fading pop-up that is brought up by Appear().
class IScenePopup {
public:
    virtual ~IScenePopup() = default;
    virtual void Appear() = 0;
};

/// The story pass purchase panel.
class IEtudeBuyPanel {
public:
    virtual ~IEtudeBuyPanel() = default;
    /// Offers the pass of `story`; `onSuccess` runs after a purchase.
    virtual void Show(const StoryData& story, std::function<void()> onSuccess) = 0;
};

/// The episode reset panel.
class IEpisodeResetPanel {
public:
    virtual ~IEpisodeResetPanel() = default;
    virtual void Show(const std::string& storyTag, const std::string& currentEpisodeTag, const std::string& passKeyword,
                      std::function<void(int32_t season, int32_t episode)> onRestart) = 0;
};

class Element;
class GameClock;
class Scheduler;

/// Where another part of the program builds its pop-ups into one story scene: a full-screen
/// layer over the stage and the scene's routines and clock. Built once the scene's own views are.
struct ScenePanelContext {
    Element& parent;
    Scheduler& scheduler;
    const GameClock& clock;
};

/// The pop-ups built for one story scene, owned by it; a null one leaves the scene's own in place.
class ScenePanels {
public:
    virtual ~ScenePanels() = default;
    IEtudeBuyPanel* etudeBuy = nullptr;
    IEpisodeResetPanel* episodeReset = nullptr;
    IScenePopup* noTicketPanel = nullptr;
    IScenePopup* noMoneyPanel = nullptr;
};

using ScenePanelsFactory = std::function<std::unique_ptr<ScenePanels>(const ScenePanelContext&)>;

}  // namespace lumen
