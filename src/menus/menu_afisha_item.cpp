/*
 * Builds a story card out of UI elements and keeps it in step with the player's progress. The
 * constructor lays out one of two sizes, and Init then copies the story in, which is what lets
 * Update, Refresh and OnPress do anything. After that, Refresh rewrites the texts and marks from
 * the current save while the card is visible, and a press either explains the lock or prepares the
 * story and opens its panel. Pictures come later through MenuAssets callbacks, so the card works
 * without them.
 */
#include "menus/menu_afisha_item.h"

#include <algorithm>
#include <exception>

#include "account/user_data_manager.h"
#include "menus/main_menu_slots_view_model.h"
#include "menus/menu_assets.h"
#include "menus/story_panel.h"
#include "startup/localization_service.h"
#include "state/save_file.h"

namespace lumen {
namespace {

/// A 1 x 1 black picture: tinted white with an alpha it veils what lies under it.
SpritePtr BlackPixel() {
    // Made on the first call and shared by the cards after that. The one pixel is opaque, so the
    // alpha of the element's tint alone decides how dark the veil is.
    static const SpritePtr sprite = [] {
        auto image = std::make_shared<Image>();
        image->width = 1;
        image->height = 1;
        image->pixels = {0, 0, 0, 255};
        auto s = std::make_shared<Sprite>();
        s->image = image;
        s->width = 1;
        s->height = 1;
        return SpritePtr(s);
    }();
    return sprite;
}

}  // namespace

MenuAfishaItem::MenuAfishaItem(Element& parent, Captions& captions, Size size_, std::string storyTag, StoryPanel* panel,
                               MenuPopup* lockInfoPanel, MenuAssets* assets)
    : fullScreenPanelView(panel), etude_lock_info_panel(lockInfoPanel), StoryTag(std::move(storyTag)), size(size_) {
    using namespace menu_style;
    const bool large = size == Size::Large;
    auto& card = parent.Add<Button>();
    card.SetName((large ? "afishaCard_" : "smallCard_") + StoryTag);
    card.SetSizeDelta(large ? Vec2{kLargeWidth, kLargeHeight} : Vec2{1000.0f, 230.0f});
    card.SetColor(kPlate);
    // A press that turns into a drag moves the carousel instead.
    card.SetColors({Color::White(), Color(0.9f, 0.9f, 0.9f, 1.0f), Color(0.78f, 0.78f, 0.78f, 0.5f), 0.1f});
    // The listener holds a bare pointer to this item, so the item must stay at its address for as
    // long as the button can be pressed.
    card.AddListener([this] { OnPress(); });
    root = &card;

    auto& picture = card.Add<ImageElement>();
    picture.SetName("cover");
    if (large) {
        picture.Stretch();
    } else {
        // A 230 x 230 square, as high as the small card itself; the texts below are shifted 130 to
        // the right to leave room for it.
        picture.Place({0.0f, 0.5f}, {0.0f, 0.0f}, {230.0f, 230.0f});
    }
    // The large cover fills the card even if its proportions differ, while the small one keeps its
    // proportions inside the square.
    picture.SetPreserveAspect(!large);
    picture.SetColor(kPlateLight);
    picture.SetInputTarget(false);
    cover = &picture;

    // Only the large card gets episodeName and episodeDescription, and only the small one gets
    // likedStatus; the others stay null. Refresh passes the first two to menu_style::SetText for
    // both sizes, so that helper has to accept null.
    if (large) {
        auto& shade = AddPlate(card, "shade", {0.5f, 0.0f}, {0.0f, 0.0f}, {kLargeWidth, 400.0f},
                               Color(0.05f, 0.03f, 0.1f, 0.82f));
        // Created with empty text: the story's name is written by Refresh, as are the other texts
        // of this block.
        storyName = &AddCaption(shade, captions, "storyName", "", 56.0f, {0.0f, 145.0f}, {600.0f, 80.0f}, kGold);
        genre = &AddText(shade, "genre", 32.0f, {0.0f, 92.0f}, {600.0f, 46.0f}, kDimText);
        episodeNumber = &AddText(shade, "episodeNumber", 34.0f, {0.0f, 45.0f}, {600.0f, 46.0f}, kDimText);
        episodeName = &AddText(shade, "episodeName", 42.0f, {0.0f, -8.0f}, {600.0f, 60.0f});
        episodeDescription = &AddText(shade, "episodeDescription", 30.0f, {0.0f, -115.0f}, {590.0f, 150.0f}, kDimText);
    } else {
        storyName = &AddCaption(card, captions, "storyName", "", 48.0f, {130.0f, 60.0f}, {700.0f, 70.0f}, kGold);
        genre = &AddText(card, "genre", 32.0f, {130.0f, 5.0f}, {700.0f, 44.0f}, kDimText);
        episodeNumber = &AddText(card, "episodeNumber", 34.0f, {130.0f, -45.0f}, {700.0f, 50.0f});
        for (TextElement* text : {storyName, genre, episodeNumber}) {
            text->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
        }
        likedStatus = &AddText(card, "likedStatus", 54.0f, {440.0f, 60.0f}, {90.0f, 80.0f}, kGold);
        likedStatus->SetText("♥");
    }

    auto& badge = AddPlate(card, "statusBadge", {0.0f, 1.0f}, {16.0f, -16.0f}, {240.0f, 70.0f}, kButton);
    // With the pivot at the top left corner, the badge keeps its 16 unit margin when the small
    // card shrinks it below.
    badge.SetPivot({0.0f, 1.0f});
    statusBadge = &badge;
    statusText = &AddText(badge, "statusText", 34.0f, {0.0f, 0.0f}, {230.0f, 64.0f}, kButtonText);
    if (!large) {
        badge.SetSizeDelta({150.0f, 50.0f});
        statusText->SetFontSize(26.0f);
        statusText->SetSizeDelta({146.0f, 46.0f});
    }

    etude_info_button = &AddButton(card, captions, "etudeInfoButton", "", {1.0f, 1.0f}, {-16.0f, -16.0f},
                                   {84.0f, 84.0f}, nullptr, kQuietButton, kGold);
    etude_info_button->SetPivot({1.0f, 1.0f});
    // The mark is set on the button's child named "caption", so this lookup depends on the name
    // AddButton gives to that child.
    etude_info_button->FindAs<TextElement>("caption")->SetText("?");
    etude_info_button->AddListener([this] {
        if (fullScreenPanelView) fullScreenPanelView->EtudeInfoShow(true);
    });

    // Added after the cover and the texts so that it lies over them. It takes no input, so a press
    // on a locked card still reaches the button and OnPress can show the explanation.
    auto& lock = card.Add<ImageElement>();
    lock.SetName("etudeLockPanel");
    lock.Stretch();
    lock.SetColor(Color(0.04f, 0.02f, 0.08f, 0.7f));
    lock.SetInputTarget(false);
    AddCaption(lock, captions, "lockText", "Откроется после первой серии любой истории", large ? 44.0f : 34.0f,
               {0.0f, large ? 150.0f : 0.0f}, large ? Vec2{560.0f, 300.0f} : Vec2{700.0f, 200.0f});
    etude_lock_panel = &lock;

    auto& fade = card.Add<ImageElement>(BlackPixel());
    fade.SetName("FadeScreen");
    fade.Stretch();
    // Starts fully transparent; raising the alpha darkens the whole card, including the lock.
    fade.SetColor(Color(1.0f, 1.0f, 1.0f, 0.0f));
    fade.SetInputTarget(false);
    FadeScreen = &fade;
    assets_ = assets;
}

void MenuAfishaItem::Init(const StoryData& dataToConnect) {
    // The card keeps its own copy, so later changes to the caller's record show up only after
    // another Init.
    connectedStoryData = dataToConnect;
    connected_ = true;
    if (fullScreenPanelView) fullScreenPanelView->Init(dataToConnect);
    if (!assets_) return;
    assets_->ShowPicture(*cover, MenuAssets::CoverPath(dataToConnect));
    if (size == Size::Large) {
        // The picture may arrive after this card is gone. alive_ is owned by the card alone, so an
        // expired pointer tells the callback not to touch it.
        std::weak_ptr<int> alive = alive_;
        assets_->WithPicture(MenuAssets::PreviewPath(dataToConnect), [this, alive](const SpritePtr& picture) {
            if (!alive.expired()) PreviewImage = picture;
        });
    }
}

void MenuAfishaItem::OnPress() {
    UserDataManager* owner = UserDataManager::singleton;
    if (!owner || !connected_) return;
    try {
        // The same condition shows the lock panel in Refresh; change both together, or a card
        // would look locked and still open, or the reverse.
        if (!connectedStoryData.passKeyword.empty() && !owner->gameClientData.PlayedOneEpisode()) {
            if (etude_lock_info_panel) etude_lock_info_panel->Appear();
            return;
        }
        // The order matters: the slot selection is put right before InitializeStory uses the
        // story, and the panel opens last, once the story is set up. If either call throws, the
        // panel stays closed and the exception screen appears instead.
        EnsureSelectedSlotExists(owner->gameClientData, connectedStoryData.storyTAG);
        owner->InitializeStory(connectedStoryData.storyTAG);
        if (fullScreenPanelView) fullScreenPanelView->Open();
    } catch (const std::exception& e) {
        owner->ShowExceptionScreen(LogType::ERROR_FAILED_PRESS_AFISHA_ITEM, e.what());
    }
}

void MenuAfishaItem::Update(const FrameTime&) {
    // Hidden cards are skipped, so their texts may be out of date until the first Update after
    // they are shown again.
    if (connected_ && root->VisibleInHierarchy()) Refresh();
}

void MenuAfishaItem::Refresh() {
    UserDataManager* owner = UserDataManager::singleton;
    if (!owner || !connected_) return;
    try {
        const StoryData& story = connectedStoryData;
        const SaveFile* save = owner->GetCurrentEpisodeSaveFile(story.storyTAG);
        // Stays null when there is no save, or when the saved episode name is not found in the
        // story.
        const StoryEpisodeData* episode = save ? story.GetEpisodeData(save->episodeName) : nullptr;
        // A finished episode gives way to the one after it: with the third finished, the card
        // shows the fourth. After the last episode there is no following one, so the card stays on
        // the last.
        if (save && save->hasEndedEpisode == 1 && episode) {
            if (const StoryEpisodeData* next = story.GetFollowingEpisodeData(save->episodeName)) episode = next;
        }
        // Without a usable save the card shows the first episode. A story with no episodes leaves
        // the pointer null, which is why the texts below fall back to empty strings.
        if (!episode && !story.StoryEpisodes.empty()) episode = &story.StoryEpisodes.front();

        menu_style::SetText(storyName, LocalizationService::GetText(story.storyShowName));
        menu_style::SetText(episodeName, episode ? LocalizationService::GetText(episode->episodeName) : "");
        menu_style::SetText(episodeNumber, episode ? LocalizationService::GetText(episode->episodeStats) : "");
        menu_style::SetText(episodeDescription, LocalizationService::GetText(story.storyDescription));
        menu_style::SetText(genre, LocalizationService::GetText(story.storyGenre));
        menu_style::SetText(statusText, LocalizationService::GetText(story.currentPromotionStatus));
        statusBadge->SetVisible(!story.currentPromotionStatus.empty());

        if (coverSeasons.size() >= 2) {
            // All season covers are hidden first so that at most one is left showing. A tag
            // beginning with "S2" shows the second entry; a tag with neither prefix, or no
            // episode, shows none.
            for (ImageElement* seasonCover : coverSeasons) seasonCover->SetVisible(false);
            const std::string tag = episode ? episode->episodeTAG : std::string();
            if (tag.rfind("S1", 0) == 0) {
                coverSeasons[0]->SetVisible(true);
            } else if (tag.rfind("S2", 0) == 0) {
                coverSeasons[1]->SetVisible(true);
            }
        }
        if (likedStatus) {
            const auto& liked = owner->gameClientData.likedStories;
            likedStatus->SetVisible(std::find(liked.begin(), liked.end(), story.storyTAG) != liked.end());
        }
        // The info button stays for a story with a pass even after it is unlocked, while the lock
        // goes away once PlayedOneEpisode is true.
        const bool hasPass = !story.passKeyword.empty();
        etude_info_button->SetVisible(hasPass);
        etude_lock_panel->SetVisible(hasPass && !owner->gameClientData.PlayedOneEpisode());
    } catch (const std::exception& e) {
        owner->ShowExceptionScreen(LogType::ERROR_FAILED_UPDATE_AFISHA_ITEM, e.what());
    }
}

}  // namespace lumen
