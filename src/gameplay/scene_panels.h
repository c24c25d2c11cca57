// Pop-up panels of the story scene that other parts of the program build (the pass purchase,
// the no-ticket and no-money panels, the episode reset). A scene without one leaves it null.
#pragma once

#include <functional>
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

}  // namespace lumen
