/*
 * Offers a story's pass for coins and, after the purchase has been answered and the account
 * fetched again, runs the caller's callback. The view builds the offer and its buttons; the view
 * model keeps the story, the callback and the mark that blocks a second purchase. Show has to come
 * before a press, because it stores the story whose keyword the request carries.
 */
#include "menus/etude_buy_view_model.h"

#include "account/user_data_manager.h"
#include "menus/menu_requests.h"
#include "server/logs_manager.h"
#include "startup/localization_service.h"

namespace lumen {

EtudeBuyView::EtudeBuyView(Element& parent, Captions& captions, Scheduler& scheduler, const GameClock& clock,
                           MenuPopup* noMoneyPanel_)
    : noMoneyPanel(noMoneyPanel_) {
    etudePanel = std::make_unique<MenuPopup>(parent, captions, scheduler, clock, "etudePanel", "");
    buyButton = &etudePanel->AddButton("etudeBuyButton", "", {-210.0f, 50.0f}, {});
    // The label is built from the same constant that is checked and charged, so a new price needs
    // changing in one place.
    buyButton->FindAs<TextElement>("caption")->SetText("<sprite name=coins> " +
                                                       std::to_string(EtudeBuyViewModel::kPassPrice));
    closeButton = &etudePanel->AddButton("etudeCloseButton", "Не сейчас", {210.0f, 50.0f}, {}, {380.0f, 120.0f},
                                         menu_style::kQuietButton);
}

void EtudeBuyView::SetStory(const std::string& storyName) {
    etudePanel->SetMessage(menu_style::Format(
        LocalizationService::GetText("Абонемент на историю «{0}» открывает все её серии без билетов."), {storyName}));
}

EtudeBuyViewModel::EtudeBuyViewModel(EtudeBuyView& view_) : view(view_) {
    view.buyButton->AddListener([this] { EtudeBuyStoryCoins(); });
    view.closeButton->AddListener([this] { Hide(); });
}

void EtudeBuyViewModel::Show(const StoryData& _ConnectedStoryData, std::function<void()> _OnSuccess) {
    connectedStoryData = _ConnectedStoryData;
    startGame = std::move(_OnSuccess);
    view.SetStory(LocalizationService::GetText(connectedStoryData.storyShowName));
    view.Show();
}

void EtudeBuyViewModel::Hide() { view.Hide(); }

void EtudeBuyViewModel::EtudeBuyStoryCoins() {
    UserDataManager* owner = UserDataManager::singleton;
    // A second press while the purchase is on its way would only be refused by the server.
    if (!owner || purchasePending) return;
    // Checked against the last known balance: with 499 coins the other pop-up opens and no request
    // leaves.
    if (owner->gameServerData.moneyOnAccount < kPassPrice) {
        view.NoMoneyPanelShow();
        return;
    }
    LogsManager::SendLog(LogType::ETUD_BOUGHT, Json{{"etude", connectedStoryData.passKeyword}, {"currency", "coins"}});
    view.Hide();
    purchasePending = true;
    std::weak_ptr<int> alive = alive_;
    // The price is passed as a negative amount, -500. The answer's flag is not read: the fetch and
    // then startGame follow either way, so the callback must not take being called as proof of
    // purchase.
    menu_requests::AskServerToEarn(alive, 0, -kPassPrice, std::nullopt, connectedStoryData.passKeyword,
                                   [this, alive](bool) {
                                       menu_requests::FetchGameServer(alive, [this] {
                                           // Cleared before the callback, so that a callback which
                                           // offers a pass again does not find the button blocked.
                                           purchasePending = false;
                                           if (startGame) startGame();
                                       });
                                   });
}

}  // namespace lumen
