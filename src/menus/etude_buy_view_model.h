// The story pass purchase: a story whose menu entry names a pass keyword is unlocked for 500
// coins through the signed earn request; once the server lists the keyword, its episodes cost
// no tickets. The view is two pop-ups: the offer and the not-enough-coins panel.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gameplay/scene_panels.h"
#include "menus/menu_popup.h"
#include "state/menu_data.h"

namespace lumen {

class EtudeBuyView {
public:
    /// `noMoneyPanel` is the menu's shared not-enough-coins pop-up (not owned).
    EtudeBuyView(Element& parent, Captions& captions, Scheduler& scheduler, const GameClock& clock,
                 MenuPopup* noMoneyPanel);

    void Show() { etudePanel->Appear(); }
    void Hide() { etudePanel->Disappear(); }
    void NoMoneyPanelShow() {
        if (noMoneyPanel) noMoneyPanel->Appear();
    }
    /// The offer's text for a story (its display name, localized).
    void SetStory(const std::string& storyName);

    MenuPopup* noMoneyPanel = nullptr;
    std::unique_ptr<MenuPopup> etudePanel;
    Button* buyButton = nullptr;
    Button* closeButton = nullptr;
};

class EtudeBuyViewModel : public IEtudeBuyPanel {
public:
    static constexpr int32_t kPassPrice = 500;

    explicit EtudeBuyViewModel(EtudeBuyView& view);

    /// Stores the story and what to run after the purchase attempt, and offers the pass.
    void Show(const StoryData& _ConnectedStoryData, std::function<void()> _OnSuccess) override;
    void Hide();
    /// The coin price button.
    void EtudeBuyStoryCoins();

    EtudeBuyView& view;
    StoryData connectedStoryData;
    std::function<void()> startGame;
    /// From the press until the fetch after the purchase has answered.
    bool purchasePending = false;

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace lumen
