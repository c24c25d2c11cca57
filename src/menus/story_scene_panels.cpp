/*
 * Builds the pop-ups a story scene can open and hands them over through the raw pointers of
 * ScenePanels. Those pointers refer to view models and adapters owned by the returned object, so
 * they are valid only while it lives. The no-tickets and no-money pop-ups must be made first,
 * because the reset view and the purchase view each take one of them as the panel to lead to.
 */
#include "menus/story_scene_panels.h"

#include "menus/episode_reset_view_model.h"
#include "menus/etude_buy_view_model.h"
#include "menus/menu_popup.h"
#include "startup/program_texts.h"

namespace lumen {
namespace {

/// A menu pop-up as the story scene calls it.
class PopupAdapter : public IScenePopup {
public:
    explicit PopupAdapter(MenuPopup& popup) : popup_(popup) {}
    void Appear() override { popup_.Appear(); }

private:
    MenuPopup& popup_;
};

class MenuScenePanels : public ScenePanels {
public:
    explicit MenuScenePanels(const ScenePanelContext& c) {
        // In a story the pop-ups only close: the shop and the ticket timer are the menu's.
        auto closable = [&](const char* name, const char* messageKey) {
            auto popup = std::make_unique<MenuPopup>(c.parent, captions, c.scheduler, c.clock, name, messageKey);
            // The button keeps the plain pointer because ownership leaves this lambda with the
            // return; the pop-up itself stays at the same heap address.
            MenuPopup* shown = popup.get();
            popup->AddButton("closeButton", "Закрыть", {0.0f, 50.0f}, [shown] { shown->Disappear(); });
            return popup;
        };
        noTickets = closable("NoTicketsPanel", ProgramTexts::kNotEnoughTickets);
        noMoney = closable("NoCoinsPanel", ProgramTexts::kNotEnoughCoins);
        etudeView = std::make_unique<EtudeBuyView>(c.parent, captions, c.scheduler, c.clock, noMoney.get());
        etude = std::make_unique<EtudeBuyViewModel>(*etudeView);
        resetView = std::make_unique<EpisodeResetView>(c.parent, captions, c.scheduler, c.clock, noTickets.get());
        reset = std::make_unique<EpisodeResetViewModel>(*resetView);
        // What the two panels lead to shows over them.
        noTickets->root->SetAsLastSibling();
        noMoney->root->SetAsLastSibling();
        noTicketAdapter = std::make_unique<PopupAdapter>(*noTickets);
        noMoneyAdapter = std::make_unique<PopupAdapter>(*noMoney);

        etudeBuy = etude.get();
        episodeReset = reset.get();
        noTicketPanel = noTicketAdapter.get();
        noMoneyPanel = noMoneyAdapter.get();
    }

    Captions captions;
    // Declaration order matters: members are destroyed in reverse, so each view model goes before
    // its view, and the views and adapters go before the two pop-ups they refer to.
    std::unique_ptr<MenuPopup> noTickets, noMoney;
    std::unique_ptr<PopupAdapter> noTicketAdapter, noMoneyAdapter;
    std::unique_ptr<EtudeBuyView> etudeView;
    std::unique_ptr<EtudeBuyViewModel> etude;
    std::unique_ptr<EpisodeResetView> resetView;
    std::unique_ptr<EpisodeResetViewModel> reset;
};

}  // namespace

std::unique_ptr<ScenePanels> MakeStoryScenePanels(const ScenePanelContext& context) {
    return std::make_unique<MenuScenePanels>(context);
}

}  // namespace lumen
