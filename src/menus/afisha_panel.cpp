/*
 * Matches cards to stories by tag once at the start, then keeps the small list ordered by likes.
 * The order lives in the sibling order of the cards' elements, and LayOutSmallCards turns it into
 * positions, so it has to run after each change of order.
 */
#include "menus/afisha_panel.h"

#include <exception>

#include "account/user_data_manager.h"
#include "menus/menu_afisha_item.h"

namespace lumen {

AfishaPanel::AfishaPanel(std::vector<MenuAfishaItem*> large, std::vector<MenuAfishaItem*> small, const MenuData* menu,
                         ScrollView* smallList)
    : menuAfishaItems(std::move(large)), smallAfishaItems(std::move(small)), menu_(menu), smallList_(smallList) {}

void AfishaPanel::Start() {
    if (!menu_) return;
    try {
        for (const auto* list : {&menuAfishaItems, &smallAfishaItems}) {
            for (const StoryData& story : menu_->StoryData) {
                for (MenuAfishaItem* card : *list) {
                    // Several cards may carry the same tag and each is connected; null entries are
                    // skipped.
                    if (card && card->StoryTag == story.storyTAG) card->Init(story);
                }
            }
        }
    } catch (const std::exception& e) {
        if (UserDataManager* owner = UserDataManager::singleton) {
            owner->ShowExceptionScreen(LogType::ERROR_FAILED_INIT_AFISHA_PANEL, e.what());
        }
    }
    // Runs after a reported failure too, so the small cards are still placed.
    LayOutSmallCards();
}

void AfishaPanel::Update(const FrameTime&) {
    UserDataManager* owner = UserDataManager::singleton;
    if (owner) {
        bool moved = false;
        for (const std::string& tag : owner->gameClientData.likedStories) {
            for (MenuAfishaItem* card : smallAfishaItems) {
                if (card && card->HasStory() && card->connectedStoryData.storyTAG == tag) {
                    // Each match goes to the front, so the last tag in likedStories ends up on
                    // top: A, B gives B, A.
                    card->root->SetAsFirstSibling();
                    moved = true;
                }
            }
        }
        if (moved) LayOutSmallCards();
    }
    topShadow.Update();
    bottomShadow.Update();
}

void AfishaPanel::LayOutSmallCards() {
    if (!smallList_) return;
    Element& content = smallList_->Content();
    float y = 0.0f;
    for (const auto& child : content.Children()) {
        // Hidden cards take up no room.
        if (!child->Visible()) continue;
        child->SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
        child->SetPivot({0.5f, 1.0f});
        child->SetAnchoredPosition({0.0f, -y});
        y += kSmallCardStep;
    }
    // Three visible cards sit at 0, -250 and -500, and the content becomes 750 high.
    content.SetSizeDelta({content.SizeDelta().x, y});
}

}  // namespace lumen
