/*
 * Shows the player's profile and lets them change name and cosmetics, collect achievement rewards,
 * buy elements for coins, and replay or delete saved cut-scenes. The constructor builds the
 * element tree once; Initialize then fills it from the user data and the catalogue, and Tick draws
 * it again when the server data differ from what was last shown. Name and choices are changed
 * locally first and then uploaded through one file-wide queue, while rewards and purchases go to
 * the server and are read back by a fetch. Answers that touch the tab first check a weak pointer
 * to alive, as they may come after it is gone.
 */
#include "menus/profile_tab.h"

#include <algorithm>

#include "account/promo_model.h"
#include "account/user_data_manager.h"
#include "gameplay/cutscene_save_service.h"
#include "gameplay/game_server_requests.h"
#include "gameplay/owner_player_data.h"
#include "gameplay/views/black_fade_view.h"
#include "gameplay/views/coin_fly_animation.h"
#include "gameplay/views/cutscene_view.h"
#include "menus/menu_assets.h"
#include "platform/debug_log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_object.h"
#include "server/currency_requests.h"
#include "server/logs_manager.h"
#include "server/record_requests.h"
#include "server/reward_requests.h"
#include "startup/localization_service.h"

namespace lumen {
namespace {

using namespace menu_style;

std::string Text(const std::string& key) { return LocalizationService::GetText(key); }

/// The public profile's uploads, one at a time: each sends the whole record, and a server
/// answering with several workers could store an earlier one over a later. A change while one
/// is on its way sends the record again once it has answered. A failed upload is sent again
/// with the next change, or the next visit of the tab.
struct ProfileUploads {
    /// The owner the state is of (its instance): a new one (a full reload) starts afresh.
    uint64_t owner = 0;
    // True from SendProfile until the answer for the same owner is resolved. QueueProfileUpload
    // starts no request while it holds, which is what keeps the uploads in order.
    bool inFlight = false;
    // A flag and not a count: three changes during one upload cause one more upload, because
    // SendProfile reads the profile as it stands when it sends.
    bool again = false;
    // The last upload failed and none has been sent since. Initialize reads it to send the profile
    // again when the tab is next opened.
    bool pending = false;
};
// Lives outside the tab, so an answer that comes after the tab is destroyed can still update it
// without touching freed memory.
ProfileUploads uploads;

// Gives 0 when there is no user data, so the owner comparisons need no null check of their own.
uint64_t CurrentOwner() { return UserDataManager::singleton ? UserDataManager::singleton->instance : 0; }

// Starts an upload without looking at inFlight, so callers must have made sure that none is
// running. The flags are reset before the request goes out; a change made later sets again afresh.
// Without user data it returns and leaves the flags as they were.
void SendProfile() {
    UserDataManager* current = UserDataManager::singleton;
    if (!current) return;
    const uint64_t owner = current->instance;
    uploads.inFlight = true;
    uploads.again = false;
    uploads.pending = false;
    auto request = NewRequest<UpdateProfilePublicData>(current->profilePublicData);
    // Answers for an owner that has gone since change nothing.
    request->OnFail([owner](const std::string&) {
        if (uploads.owner == owner) uploads.pending = true;
    });
    request->OnResolved([owner](const std::string&) {
        // With another owner in place, uploads already describes that owner's request. Clearing
        // inFlight here would let a second upload of the new owner start beside the first.
        if (uploads.owner != owner) return;
        uploads.inFlight = false;
        // inFlight is cleared just above and set again by SendProfile, so a run of changes becomes
        // a chain of uploads, each started by the answer to the one before.
        if (uploads.again) SendProfile();
    });
}

void QueueProfileUpload() {
    // Resets the flags along with the owner. If the state belongs to instance 4 and instance 5 is
    // current, the request still running for 4 no longer counts and 5 uploads without waiting for
    // it.
    if (uploads.owner != CurrentOwner()) uploads = ProfileUploads{CurrentOwner()};
    if (uploads.inFlight) {
        uploads.again = true;
        return;
    }
    SendProfile();
}

/// The cut-scene saving's way to the server: its uploads join the tab's queue.
class QueuedProfileServer : public GameServerRequests {
public:
    // The profile passed in is not used, because SendProfile takes the record from the user data
    // at the moment of sending. onResolved is called at once, before the server has answered, so
    // it tells the caller only that the upload was queued, not that it was stored.
    void UpdateProfilePublicData(const ProfilePublicData&, RequestCallbacks callbacks) override {
        QueueProfileUpload();
        if (callbacks.onResolved) callbacks.onResolved();
    }
};

/// Runs the tab's frame work while the menu scene lives.
class ProfileTick : public SceneObject {
public:
    // The scene holds this object and may keep it longer than the tab lives. tab_ is a plain
    // reference, so Update must ask alive_ in every frame before it uses it.
    ProfileTick(ProfileViewModel& tab, std::weak_ptr<int> alive) : tab_(tab), alive_(std::move(alive)) {}
    void Update(const FrameTime&) override {
        if (!alive_.expired()) tab_.Tick();
    }

private:
    ProfileViewModel& tab_;
    std::weak_ptr<int> alive_;
};

/// A plain text that shows player input or catalogue texts as they are (no markup).
TextElement& AddPlainText(Element& parent, const std::string& name, float size, Vec2 position, Vec2 box,
                          Color color = kText) {
    TextElement& text = AddText(parent, name, size, position, box, color);
    text.SetRichText(false);
    return text;
}

/// The look of a picture that did not come: a dim plate.
constexpr Color kFallbackPicture = Color::FromRgba8(92, 84, 120, 255);

/// A grid of fixed-size cells: `columns` across, rows downwards from the top.
void PlaceInGrid(Element& cell, size_t index, size_t columns, Vec2 cellSize, float gap, float top = 0.0f) {
    // The width of a full row, used for a shorter last row too, so that its cells stay under the
    // columns above. Five cells of 190 with gaps of 10 make 990: column 0 is centred at -495 + 95
    // = -400 and column 4 at 400. Index 7 falls in row 1, column 2, which is x = 0 and, for cells
    // 236 high, y = -246.
    const float width = float(columns) * cellSize.x + float(columns - 1) * gap;
    const size_t row = index / columns;
    const size_t column = index % columns;
    cell.SetAnchor({0.5f, 1.0f});
    cell.SetPivot({0.5f, 1.0f});
    cell.SetSizeDelta(cellSize);
    cell.SetAnchoredPosition({-width * 0.5f + cellSize.x * 0.5f + float(column) * (cellSize.x + gap),
                              -top - float(row) * (cellSize.y + gap)});
}

// Rounds the count up to whole rows: 7 achievement cells in 5 columns give (7 + 4) / 5 = 2 rows,
// so 2 * 236 + 10 = 482. The early return for an empty grid matters, because rows is unsigned and
// rows - 1 would wrap round to a huge number.
float GridHeight(size_t count, size_t columns, Vec2 cellSize, float gap) {
    if (count == 0) return 0.0f;
    const size_t rows = (count + columns - 1) / columns;
    return float(rows) * cellSize.y + float(rows - 1) * gap;
}

/// A screen-wide layer for a pop-up bubble: a dim button over everything that closes it, and
/// the bubble itself (placed by its system).
struct BubbleLayer {
    Element* layer = nullptr;
    Button* close = nullptr;
    Element* bubble = nullptr;
};
// Makes the pieces both description systems share. The bubble is added after the close button, so
// it follows it among the layer's children. The struct carries plain pointers; the elements hang
// in the parent's tree.
BubbleLayer AddBubbleLayer(Element& parent, const std::string& name, const std::string& closeName, Vec2 size) {
    BubbleLayer pieces;
    auto& layer = parent.Add<Element>(name);
    layer.Stretch();
    pieces.layer = &layer;
    auto& close = layer.Add<Button>();
    close.SetName(closeName);
    close.Stretch();
    close.SetColor(Color(0.0f, 0.0f, 0.0f, 0.25f));
    pieces.close = &close;
    auto& bubble = layer.Add<Element>("bubble");
    bubble.SetAnchor({0.0f, 0.0f});
    bubble.SetSizeDelta(size);
    pieces.bubble = &bubble;
    return pieces;
}

// The column counts used below depend on these widths. Four element cells with gaps of 24 take 992
// of a grid 1000 wide, and three cut-scene cells with gaps of 20 take 940 of 980, so a wider cell
// or one more column would run past the edge.
constexpr Vec2 kAchievementCell{190.0f, 236.0f};
constexpr Vec2 kCutsceneCell{300.0f, 182.0f};
constexpr Vec2 kElementCell{230.0f, 290.0f};

}  // namespace

// [SECTION] pop-ups

AchievementDescriptionSystem::AchievementDescriptionSystem(Element& parent, Captions& captions) {
    (void)captions;
    // Two plates of the same size lie in one bubble, one for received achievements and one for the
    // condition of those still to get. Each ShowMessage overload shows one and hides the other.
    // The layer itself stays visible; only the button and the bubble are switched.
    BubbleLayer pieces = AddBubbleLayer(parent, "achievementDescription", "closeDescriptionButton", {640.0f, 300.0f});
    _border = pieces.layer;
    _closeButton = pieces.close;
    _root = pieces.bubble;
    Button& close = *pieces.close;
    Element& bubble = *pieces.bubble;
    auto container = [&](const char* name) -> ImageElement& {
        auto& plate = AddPlate(bubble, name, {0.5f, 0.5f}, {0.0f, 0.0f}, {640.0f, 300.0f}, kPlateLight);
        return plate;
    };
    _descriptionContainer = &container("descriptionContainer");
    _title = &AddPlainText(*_descriptionContainer, "title", 44.0f, {0.0f, 100.0f}, {600.0f, 70.0f}, kGold);
    _categoria = &AddPlainText(*_descriptionContainer, "category", 32.0f, {0.0f, 45.0f}, {600.0f, 44.0f}, kDimText);
    _description = &AddPlainText(*_descriptionContainer, "description", 36.0f, {0.0f, -60.0f}, {600.0f, 160.0f});
    _conditionContainer = &container("conditionContainer");
    _conditionDescription = &AddPlainText(*_conditionContainer, "condition", 38.0f, {0.0f, 40.0f}, {600.0f, 180.0f});
    _progress = &AddPlainText(*_conditionContainer, "progress", 36.0f, {0.0f, -100.0f}, {600.0f, 60.0f}, kGold);
    close.AddListener([this] { CloseView(); });
    _closeButton->SetVisible(false);
    _root->SetVisible(false);
}

// Tells what an achievement still needs. A progressMax of -1 hides the progress line; any other
// value is printed, so 3 and 10 end the line with " 3/10". SetMessagePosition must come last,
// because it measures whichever container has been made visible.
void AchievementDescriptionSystem::ShowMessage(const Element& point, const std::string& condition, int32_t progress,
                                               int32_t progressMax) {
    SetText(_conditionDescription, Text(condition));
    if (progressMax != -1) {
        _progress->SetVisible(true);
        SetText(_progress,
                Text("Прогресс:") + Format(" {0}/{1}", {std::to_string(progress), std::to_string(progressMax)}));
    } else {
        _progress->SetVisible(false);
    }
    _conditionContainer->SetVisible(true);
    _descriptionContainer->SetVisible(false);
    _closeButton->SetVisible(true);
    SetMessagePosition(point);
}

// The form for a received achievement. An empty categoria leaves its line blank without asking for
// a translation; ShowReceivedDescription calls it that way.
void AchievementDescriptionSystem::ShowMessage(const Element& point, const std::string& title,
                                               const std::string& categoria, const std::string& description) {
    SetText(_title, Text(title));
    SetText(_categoria, categoria.empty() ? std::string() : Text(categoria));
    SetText(_description, Text(description));
    _descriptionContainer->SetVisible(true);
    _conditionContainer->SetVisible(false);
    _closeButton->SetVisible(true);
    SetMessagePosition(point);
}

// Puts the top of the bubble at the centre of the pressed card, then slides it sideways to stay
// inside the layer. The root is shown and laid out first, since the bounds read below have to be
// those of the bubble as it will appear.
void AchievementDescriptionSystem::SetMessagePosition(const Element& point) {
    _root->SetVisible(true);
    _root->SetAsLastSibling();
    LayoutRebuild(*_root);
    const Rect pointRect = point.WorldBounds();
    const Vec2 p = pointRect.Center();
    const ImageElement& shown = _descriptionContainer->Visible() ? *_descriptionContainer : *_conditionContainer;
    _root->SetPivot({0.5f, 1.0f});
    _root->SetWorldPosition(p);

    const Rect bounds = (_root->Parent() ? *_root->Parent() : *_border).WorldBounds();
    const float a = bounds.XMin(), b = bounds.XMax();
    // The grandparent serves as the row the card stands in. For a card of the list that is its
    // block, 980 wide; for a preview card it is the main section. Without a grandparent the
    // layer's bounds are used.
    const Element* rowElement = point.Parent() && point.Parent()->Parent() ? point.Parent()->Parent() : nullptr;
    const Rect row = rowElement ? rowElement->WorldBounds() : bounds;
    const float c = row.XMin(), d = row.XMax();
    const Vec2 scale = shown.WorldScale();
    // The inset is kept in the plate's own units and is compared with world bounds, so it is
    // scaled first. The absolute value keeps it positive under a mirrored scale.
    const float ix = std::abs(_frameInset * scale.x);
    const float iy = std::abs(_frameInset * scale.y);

    // How far across the row the card stands, from 0 at the left to 1 at the right. A row without
    // width gives 0 instead of a division by zero.
    float u = d == c ? 0.0f : (p.x - c) / (d - c);
    u = std::clamp(u, 0.0f, 1.0f);
    Rect f = shown.WorldBounds();
    // Picks the part of the frame that goes to the card's centre, so the bubble opens towards the
    // middle of the screen. In a block of five columns the cards stand at about 0.09, 0.30, 0.50,
    // 0.70 and 0.91: the first two take the left edge, the third the middle, the last two the
    // right edge.
    float anchor = u < 0.4f ? f.XMin() + ix : u > 0.6f ? f.XMax() - ix : (f.XMin() + f.XMax()) * 0.5f;
    Vec2 moved = _root->WorldPosition() + Vec2{p.x - anchor, p.y - (f.YMax() - iy)};
    _root->SetWorldPosition(moved);

    // Measured again because the root has just moved. At most one side is corrected, the left one
    // first, so the left edge wins for a frame wider than the layer. The outer inset may hang over
    // the border.
    f = shown.WorldBounds();
    if (a > f.XMin() + ix) {
        _root->SetWorldPosition(_root->WorldPosition() + Vec2{a - (f.XMin() + ix), 0.0f});
    } else if (b < f.XMax() - ix) {
        _root->SetWorldPosition(_root->WorldPosition() - Vec2{(f.XMax() - ix) - b, 0.0f});
    }
}

// The dim button has to go together with the bubble: it covers the whole layer and would go on
// catching taps. Closing twice does no harm, so Close can call this whether or not a bubble is
// open.
void AchievementDescriptionSystem::CloseView() {
    _closeButton->SetVisible(false);
    _root->SetVisible(false);
}

CosmeticDescriptionSystem::CosmeticDescriptionSystem(Element& parent) {
    BubbleLayer pieces = AddBubbleLayer(parent, "cosmeticDescription", "closeCosmeticButton", {560.0f, 180.0f});
    _border = pieces.layer;
    _closeButton = pieces.close;
    _root = pieces.bubble;
    Button& close = *pieces.close;
    Element& bubble = *pieces.bubble;
    _container = &AddPlate(bubble, "container", {0.5f, 0.5f}, {0.0f, 0.0f}, {560.0f, 180.0f}, kPlateLight);
    _container->Stretch();
    _description = &AddPlainText(*_container, "description", 36.0f, {0.0f, 0.0f}, {520.0f, 160.0f});
    close.AddListener([this] { CloseView(); });
    CloseView();
}

// Used for elements that cannot be bought. The bubble is made visible and laid out before it is
// placed, because SetMessagePosition chooses the side by the bubble's real width.
void CosmeticDescriptionSystem::ShowMessage(const Element* point, const std::string& description) {
    if (!point) {
        DebugLog::Warning("profile: no element to point the unlock text at");
        return;
    }
    SetText(_description, Text(description));
    _root->SetVisible(true);
    _closeButton->SetVisible(true);
    _root->SetAsLastSibling();
    LayoutRebuild(*_root);
    SetMessagePosition(*point);
}

void CosmeticDescriptionSystem::SetMessagePosition(const Element& point) {
    const Vec2 p = point.WorldBounds().Center();
    const Rect border = _border->WorldBounds();
    const float l = border.XMin(), r = border.XMax();
    // Right of the point is tried first, then centred, then left. With a layer from 0 to 1080 and
    // a bubble 560 wide, a point at 300 opens to the right (860 fits), one at 700 is centred (420
    // to 980), and one at 900 opens to the left, since centred it would reach 1180.
    const float w = _root->WorldBounds().width;
    float pivotX = 0.5f;
    const bool fitsRight = p.x >= l && p.x + w <= r;
    const bool fitsLeft = p.x - w >= l && p.x <= r;
    const bool fitsCentred = p.x - w * 0.5f >= l && p.x + w * 0.5f <= r;
    if (fitsRight) {
        pivotX = 0.0f;
    } else if (fitsLeft && !fitsCentred) {
        pivotX = 1.0f;
    }
    _root->SetPivot({pivotX, 1.0f});
    // The offset is in the parent's units, while the position set next is in world units.
    const float scaleY = _root->Parent() ? _root->Parent()->WorldScale().y : 1.0f;
    _root->SetWorldPosition({p.x, p.y - _verticalOffset * scaleY});
    // A last correction for a bubble that fits none of the three ways. The new bounds are read
    // after the move, and the left border is looked at first.
    const Rect placed = _root->WorldBounds();
    if (placed.XMin() < l) {
        _root->SetWorldPosition(_root->WorldPosition() + Vec2{l - placed.XMin(), 0.0f});
    } else if (placed.XMax() > r) {
        _root->SetWorldPosition(_root->WorldPosition() - Vec2{placed.XMax() - r, 0.0f});
    }
}

void CosmeticDescriptionSystem::CloseView() {
    _closeButton->SetVisible(false);
    _root->SetVisible(false);
}

// [SECTION] cards

AchivementViewModel::AchivementViewModel(ProfileViewModel& owner, Element& parent, const Achievement& data_,
                                         bool blockCollection_, std::function<void()> onReceived)
    : data(data_), blockCollection(blockCollection_), OnReceived(std::move(onReceived)), owner_(owner) {
    // The card is a button in the parent's tree, while this object only points at it. The listener
    // added at the end holds this, so whoever rebuilds a list destroys the card's element before
    // dropping the view model.
    auto& card = parent.Add<Button>();
    card.SetName("achievement_" + std::to_string(data.AchievementId));
    card.SetColor(kPlate);
    View = &card;
    auto& icon = card.Add<ImageElement>();
    icon.SetName("icon");
    icon.Place({0.5f, 1.0f}, {0.0f, -8.0f}, {150.0f, 150.0f});
    icon.SetPivot({0.5f, 1.0f});
    icon.SetInputTarget(false);
    _icon = &icon;
    auto& name = AddPlainText(card, "name", 24.0f, {0.0f, -80.0f}, {180.0f, 70.0f});
    name.SetAutoSize(16.0f);
    name.SetInputTarget(false);

    // Both the user data and the catalogue may be absent. The helpers are given a null server
    // then, and without a catalogue the card takes a default look.
    const GameServerData* server = owner_.Owner() ? &owner_.Owner()->gameServerData : nullptr;
    const UserProfileModel* model = owner_.Catalogue();
    AchievementCardLook look = model ? CardLookOf(data, *model, server, blockCollection) : AchievementCardLook{};
    const bool received = HasReceived(data, server);
    // The real name shows once the achievement is received, and before that only for a HideState
    // of 0 or 1. With any other value the card just says that the achievement is hidden.
    SetText(&name,
            received || data.HideState == 0 || data.HideState == 1 ? Text(data.Name) : Text("Скрытое достижение"));
    if (!look.icon.empty()) {
        icon.SetColor(kFallbackPicture);
        owner_.ShowPicture(icon, AchievementIconPicture(look.icon));
    } else {
        icon.SetColor(Color::Clear());
    }
    // Darken: the icon greyed at half opacity.
    icon.SetGroupAlpha(look.darkened ? 0.5f : 1.0f);
    if (look.darkened) icon.SetColor(Color(0.4f, 0.4f, 0.4f, icon.GetColor().a));

    auto& badge = AddPlate(card, "rewardContainer", {1.0f, 1.0f}, {6.0f, 6.0f}, {96.0f, 54.0f}, kButton);
    badge.SetPivot({1.0f, 1.0f});
    _rewardContainer = &badge;
    _costOfReward = &AddText(badge, "costOfReward", 30.0f, {0.0f, 0.0f}, {92.0f, 50.0f}, kButtonText);
    // A reward of 0 hides the badge; a reward of 5 shows "+5". The pointer is kept because
    // TakeReward hides the badge once the server has granted the reward.
    badge.SetVisible(look.reward > 0);
    if (look.reward > 0) SetText(_costOfReward, "+" + std::to_string(look.reward));

    card.AddListener([this] { OnPress(); });
}

// Lets PressOf decide what a press means from the server data. A reward on its way is passed as a
// block just like blockCollection, so a second press is not judged as one that may collect.
void AchivementViewModel::OnPress() {
    const GameServerData* server = owner_.Owner() ? &owner_.Owner()->gameServerData : nullptr;
    switch (PressOf(data, server, blockCollection || taking)) {
        case AchievementPress::ShowCondition: ShowNotReceivedDescription(); break;
        case AchievementPress::ShowDescription:
            // While the reward is on its way the card says nothing: the fetch rebuilds it.
            if (!taking) ShowReceivedDescription();
            break;
        case AchievementPress::TakeReward: TakeReward(); break;
    }
}

void AchivementViewModel::TakeReward() {
    const GameServerData* server = owner_.Owner() ? &owner_.Owner()->gameServerData : nullptr;
    // Checked once more right before sending, so that one card asks for its reward once. No line
    // clears taking afterwards: the fetch leads to a rebuild, and the new card starts with its own
    // state.
    if (taking || blockCollection || !HasReceived(data, server) || IsRewardTaken(data, server)) return;
    taking = true;
    auto request = NewRequest<GetAchievement>(data.AchievementId, false, false);
    std::weak_ptr<int> alive = owner_.alive;
    ImageElement* badge = _rewardContainer;
    Button* card = View;
    ProfileViewModel* tab = &owner_;
    const int32_t coins = data.CostOfReward;
    // Copied out of the card, because the function rebuilds the list and so destroys this view
    // model, its own OnReceived included, while it is still running.
    auto onReceived = OnReceived;
    request->OnSuccess([alive, badge, card, tab, coins](const std::string&) {
        if (alive.expired()) return;
        // CollectReward: the coins fly from the card to the counter; the badge goes.
        if (tab->coinFlyAnimation) tab->coinFlyAnimation->ApplyAnimation(*card, coins);
        if (tab->coinPanelAnimation) tab->coinPanelAnimation->ShowPanel();
        badge->SetVisible(false);
    });
    request->OnResolved([alive, onReceived](const std::string&) {
        // The list is rebuilt only after a fresh fetch has been answered, as the new cards read
        // from gameServerData whether the reward was taken. Rebuilding on the first answer would
        // draw them from the old data.
        auto fetch = NewRequest<FetchGameServer>(true);
        fetch->OnResolved([alive, onReceived](const std::string&) {
            if (!alive.expired() && onReceived) onReceived();
        });
    });
}

void AchivementViewModel::ShowReceivedDescription() {
    if (owner_.achievementDescription) {
        owner_.achievementDescription->ShowMessage(*View, data.Name, std::string(), data.Description);
    }
}

void AchivementViewModel::ShowNotReceivedDescription() {
    if (owner_.achievementDescription) {
        owner_.achievementDescription->ShowMessage(*View, ConditionKeyOf(data), data.ProgressCurrent, data.ProgressMax);
    }
}

CutsceneElementViewModel::CutsceneElementViewModel(ProfileViewModel& owner, Element& parent, const Cutscene& cutscene,
                                                   bool canBeDeleted, std::function<void()> onCutSceneDeleted)
    : localCutscene(cutscene), OnCutsceneDeleted(std::move(onCutSceneDeleted)), owner_(owner) {
    auto& card = parent.Add<Button>();
    card.SetName("cutscene_" + cutscene.Name);
    card.SetColor(kPlate);
    View = &card;
    auto& image = card.Add<ImageElement>();
    image.SetName("image");
    image.Stretch(6.0f);
    image.SetInputTarget(false);
    image.SetColor(kFallbackPicture);
    Image = &image;
    // A storyPath of "a/b" and the name "c" ask for "../a/b/background/c.png".
    owner_.ShowPicture(image, "../" + cutscene.storyPath + "/background/" + cutscene.Name + ".png");
    auto& remove = AddButton(card, owner_.context.captions, "deleteCutsceneButton", "", {1.0f, 1.0f}, {-6.0f, -6.0f},
                             {64.0f, 64.0f}, nullptr, kQuietButton, kText);
    remove.SetPivot({1.0f, 1.0f});
    AddText(remove, "x", 40.0f, {0.0f, 0.0f}, {60.0f, 60.0f}).SetInputTarget(false);
    // The preview passes false and the full list true, so a scene can be deleted only from the
    // list.
    remove.SetVisible(canBeDeleted);
    remove.AddListener([this] { DeletePressed(); });
    DeleteButton = &remove;
    card.AddListener([this] { PlayPressed(); });
}

void CutsceneElementViewModel::PlayPressed() {
    // Hands over the picture the card already holds. It is null when no sprite has been set, and
    // the replay then starts without one.
    ImagePtr picture = Image && Image->GetSprite() ? Image->GetSprite()->image : nullptr;
    owner_.PlayCutscene(localCutscene, picture);
}

// Only asks the question; the deletion itself runs in the confirm button's listener. What it needs
// is copied into locals first, because this card may have been rebuilt by the time the player
// answers.
void CutsceneElementViewModel::DeletePressed() {
    if (!owner_.deletionMessage) return;
    const Cutscene cutscene = localCutscene;
    auto onDeleted = OnCutsceneDeleted;
    ProfileViewModel* tab = &owner_;
    std::weak_ptr<int> alive = owner_.alive;
    // The confirm button runs the latest deletion asked for.
    Button* confirm = owner_.confirmDelete;
    if (!confirm) return;
    // One confirm button serves all cards. Without this, a deletion that was cancelled before
    // would still have its listener here and would be carried out together with the new one.
    confirm->RemoveAllListeners();
    confirm->AddListener([tab, alive, cutscene, onDeleted] {
        if (alive.expired()) return;
        tab->deletionMessage->Disappear();
        UserDataManager* owner = tab->Owner();
        if (!owner) return;
        // The scene is looked up again by name and story, since RemoveLiked takes a pointer into
        // the stored profile and the lists may have changed since the question was asked. If
        // several match, the last is used. If none does, nothing is removed, but the lists are
        // still rebuilt.
        const Cutscene* stored = nullptr;
        for (const CutscenesData& group : owner->profilePublicData.UserCutscenes) {
            for (const Cutscene& c : group.Cutscenes) {
                if (c.Name == cutscene.Name && c.storyPath == cutscene.storyPath) stored = &c;
            }
        }
        // Removed from the public profile, which is uploaded.
        if (stored) CutsceneSaveService::RemoveLiked(tab->CutsceneAccess(), stored);
        if (onDeleted) onDeleted();
    });
    owner_.deletionMessage->Appear();
}

ProfileElementViewModel::ProfileElementViewModel(ProfileViewModel& owner, Element& parent, const ProfileElement& item,
                                                 ProfileElementKind type)
    : connectedItem(item), Type(type), owner_(owner) {
    auto& card = parent.Add<Button>();
    card.SetName("element_" + item.path);
    card.SetColor(kPlate);
    View = &card;
    // A gold plate that reaches 6 beyond the card on each side. It is moved to the front of the
    // card's children, so the picture and texts added later come after it, and its rim marks the
    // chosen element.
    auto& mark = AddPlate(card, "selected", {0.5f, 0.5f}, {0.0f, 0.0f}, kElementCell, kGold);
    mark.Stretch(-6.0f);
    mark.SetAsFirstSibling();
    SelectedIcon = &mark;
    mark.SetVisible(false);
    auto& image = card.Add<ImageElement>();
    image.SetName("image");
    const Vec2 size = type == ProfileElementKind::Ticket ? Vec2{210.0f, 105.0f} : Vec2{190.0f, 190.0f};
    image.Place({0.5f, 1.0f}, {0.0f, -12.0f}, size);
    image.SetPivot({0.5f, 1.0f});
    image.SetInputTarget(false);
    image.SetColor(kFallbackPicture);
    Image = &image;
    Text = &AddPlainText(card, "name", 26.0f, {0.0f, -100.0f}, {220.0f, 70.0f});
    Text->SetAutoSize(16.0f);
    Text->SetInputTarget(false);
    auto& badge = AddPlate(card, "cost", {1.0f, 1.0f}, {6.0f, 6.0f}, {110.0f, 54.0f}, kButton);
    badge.SetPivot({1.0f, 1.0f});
    CostTextContainer = &badge;
    CostTextValue = &AddText(badge, "value", 30.0f, {0.0f, 0.0f}, {104.0f, 50.0f}, kButtonText);
    owner_.ShowPicture(image, ProfileElementPicture(type, item.path));
    card.AddListener([this] { OnPress(); });
    // Comes last, because UpdateView writes to the name, the badge and the price, which must all
    // exist by then.
    UpdateView();
}

// Worked out from the current server data at every call and not stored, so a card is right as soon
// as a fetch has brought in a purchase.
bool ProfileElementViewModel::IsTaken() const {
    UserDataManager* owner = owner_.Owner();
    return IsOwned(StateOf(connectedItem, owner ? &owner->gameServerData : nullptr));
}

// The price shows only on an element that is neither owned nor without a price. One that is locked
// and costs 0 is dimmed without a badge, and a press on it explains how it is unlocked.
void ProfileElementViewModel::UpdateView() {
    const bool owned = IsTaken();
    SetText(Text, LocalizationService::GetText(connectedItem.showName));
    View->SetGroupAlpha(owned ? 1.0f : LockedAlpha);
    const bool priced = !owned && connectedItem.CoinCost > 0;
    CostTextContainer->SetVisible(priced);
    if (priced) SetText(CostTextValue, std::to_string(connectedItem.CoinCost));
}

void ProfileElementViewModel::SetSelected(bool selected) { SelectedIcon->SetVisible(selected); }

// The order of the checks matters: an owned element is chosen whatever it costs, one without a
// price shows its unlock text, and only then are the coins counted. At a price of 100, a balance
// of 99 opens the no-money pop-up and 100 opens the buy dialog.
void ProfileElementViewModel::OnPress() {
    if (IsTaken()) {
        owner_.OnElementSelected(*this);
        return;
    }
    if (connectedItem.CoinCost <= 0) {
        if (owner_.cosmeticDescription) owner_.cosmeticDescription->ShowMessage(View, connectedItem.UnlockDescription);
        return;
    }
    UserDataManager* owner = owner_.Owner();
    if (!owner || owner->gameServerData.moneyOnAccount < connectedItem.CoinCost) {
        owner_.NoMoneyPanel->Appear();
        return;
    }
    owner_.ShowBuyDialog(*this);
}

// [SECTION] the tab

ProfileViewModel::ProfileViewModel(MenuTabContext& context_)
    : context(context_),
      playerData_(std::make_unique<OwnerPlayerData>(nullptr, nullptr)),
      server_(std::make_unique<QueuedProfileServer>()) {
    // Build has to run before the tick is added, because Tick uses the sign, the sections and the
    // rename pop-up without checking that they exist.
    Build();
    context.scene.Add<ProfileTick>(*this, alive);
    if (Canvas* canvas = context.panel.GetCanvas()) {
        // SetUpView hides these top-bar lines while the profile is open and Close shows them
        // again. A path that is not found is left out, so the list may be empty.
        for (const char* path : {"topBar/AccountName", "topBar/AccountID"}) {
            if (Element* e = canvas->Find(path)) DisableObjects.push_back(e);
        }
    }
}

// Defined here, where the types held by the unique pointers are complete, as deleting them
// requires.
ProfileViewModel::~ProfileViewModel() = default;

UserDataManager* ProfileViewModel::Owner() const { return UserDataManager::singleton; }

// Lends plain pointers to objects the tab owns, so the result must not be kept longer than the
// tab. Its server is the queueing one, which is how a removed cut-scene's upload waits its turn
// with the others.
CutsceneProfileAccess ProfileViewModel::CutsceneAccess() {
    CutsceneProfileAccess access;
    access.playerData = playerData_.get();
    access.server = server_.get();
    return access;
}

const UserProfileModel* ProfileViewModel::Catalogue() const { return MutableCatalogue(); }

// The catalogue belongs to the PromoModel singleton. It is null as long as there is none, which is
// why callers test it before each use.
UserProfileModel* ProfileViewModel::MutableCatalogue() const {
    return PromoModel::singleton ? &PromoModel::singleton->userProfileModel : nullptr;
}

void ProfileViewModel::Enrich() {
    if (PromoModel::singleton && Owner()) PromoModel::singleton->EnrichProfile(*Owner());
}

// Opens the tab afresh in viewing mode. IsEditMode is reset before SetUpView, which chooses the
// edit button's caption and the rename button's visibility by it.
void ProfileViewModel::Initialize() {
    IsEditMode = false;
    NoMoneyPanel->Disappear();
    // Only a failure of the present owner's upload is made good here. A flag left by an earlier
    // owner says nothing about this profile.
    if (uploads.pending && uploads.owner == CurrentOwner()) UploadProfile();
    SetUpView();
    SwitchToMainView();
}

// Gives back the top-bar lines that SetUpView hid and closes what may be open over the tab. The
// rename pop-up is dismissed without applying what was typed.
void ProfileViewModel::Close() {
    for (Element* e : DisableObjects) e->SetVisible(true);
    CloseSectionScreen();
    if (achievementDescription) achievementDescription->CloseView();
    if (cosmeticDescription) cosmeticDescription->CloseView();
    if (_inputPopup && _inputPopup->Shown()) _inputPopup->Disappear();
}

// Draws the card from the user data and can be called at any time to bring it up to date. Without
// user data it only hides the top-bar lines and leaves the rest as it was.
void ProfileViewModel::SetUpView() {
    for (Element* e : DisableObjects) e->SetVisible(false);
    UserDataManager* owner = Owner();
    if (!owner) return;
    const ProfilePublicData& profile = owner->profilePublicData;
    const int32_t held = Catalogue() ? AchievementsHeld(*Catalogue(), &owner->gameServerData) : 0;
    // Nothing chosen yet (a new account): the catalogue's first free element of the kind.
    auto shown = [&](ProfileElementKind kind, const std::string& selected) {
        if (!selected.empty() || !Catalogue()) return selected;
        for (const ProfileElement& e : ElementsOf(*Catalogue(), kind)) {
            if (StateOf(e, &owner->gameServerData) == ElementState::Free) return e.path;
        }
        return std::string();
    };
    const std::pair<ImageElement*, ProfileElementKind> pictures[] = {{_userIcon, ProfileElementKind::Icon},
                                                                     {_userIconBorder, ProfileElementKind::Border},
                                                                     {_ticket, ProfileElementKind::Ticket}};
    // In the same order as the pictures above, since the loop joins the two arrays by index. A new
    // kind has to be added to both, and to the loop's bound.
    const std::string* selected[] = {&profile.SelectedIcon, &profile.SelectedBorder, &profile.SelectedTicket};
    for (size_t i = 0; i < 3; ++i) {
        const std::string path = shown(pictures[i].second, *selected[i]);
        if (!path.empty()) ShowPicture(*pictures[i].first, ProfileElementPicture(pictures[i].second, path));
    }
    SetText(_userName, profile.username);
    SetText(_registrationDate, Text("В игре с:") + " " + FormatRegistrationDate(profile.registrationDate));
    SetText(_entryDays, Text("Дней входа:") + " " + std::to_string(LoginDays(owner->gameServerData)));
    SetText(_completed, Text("Серий пройдено:") + " " + std::to_string(EpisodesCompleted(owner->gameClientData)));
    SetText(_achievements, Text("Достижения:") + " " + std::to_string(held));
    _editProfileSaveIcon->SetVisible(IsEditMode);
    _editProfileIcon->SetVisible(!IsEditMode);
    renameButton->SetVisible(IsEditMode);
    // Any redraw closes the rename pop-up. Tick, which redraws without the player asking,
    // therefore notes beforehand whether it was open and brings it back.
    if (_inputPopup->Shown()) _inputPopup->Disappear();
    // Taken at the end, so that Tick compares the server data with what has just been drawn and
    // does not redraw in every frame.
    shownState_ = ShownState();
}

// Both previews are built anew at each switch, so they include whatever was received, saved or
// deleted since the last time.
void ProfileViewModel::SwitchToMainView() {
    LogsManager::SendLog(LogType::PROFILE_MAIN_OPENED, Json::object());
    editSection->SetVisible(false);
    mainSection->SetVisible(true);
    InitAchivementsPreview();
    InitCutscenesPreview();
}

void ProfileViewModel::SwitchToEditView() {
    LogsManager::SendLog(LogType::PROFILE_EDIT_OPENED, Json::object());
    mainSection->SetVisible(false);
    editSection->SetVisible(true);
    const UserProfileModel* model = Catalogue();
    for (size_t kind = 0; kind < 3; ++kind) {
        // The elements go before their view models, because a card's listener points at its view
        // model. Without a catalogue the grids are emptied and stay so.
        for (auto& e : elements[kind]) e->View->Destroy();
        elements[kind].clear();
        Element& grid = *kindGrids[kind];
        if (!model) continue;
        const auto& list = ElementsOf(*model, ProfileElementKind(kind));
        for (const ProfileElement& item : list) {
            auto element = std::make_unique<ProfileElementViewModel>(*this, grid, item, ProfileElementKind(kind));
            // The count before the new card is added serves as its index, so the first card takes
            // cell 0. Four columns put it at x = -381, and the grid starts 10 below its top.
            PlaceInGrid(*element->View, elements[kind].size(), 4, kElementCell, 24.0f, 10.0f);
            elements[kind].push_back(std::move(element));
        }
    }
    SwitchPanels(0);
}

// The index counts the kinds in the order of ProfileElementKind, which kindGrids, kindTabs and
// elements share. The grids are only shown or hidden, so changing tabs rebuilds nothing.
void ProfileViewModel::SwitchPanels(int32_t index) {
    for (int32_t i = 0; i < 3; ++i) {
        const bool on = i == index;
        kindGrids[size_t(i)]->SetVisible(on);
        kindTabs[size_t(i)]->SetColor(on ? kButton : kQuietButton);
    }
}

void ProfileViewModel::OnSwitchButtonPressed() {
    // Flipped first, as SetUpView and the branch below both act on the new value. The profile is
    // uploaded on entering the edit view as well as on leaving it.
    IsEditMode = !IsEditMode;
    SetUpView();
    UploadProfile();
    if (IsEditMode) {
        SwitchToEditView();
    } else {
        SwitchToMainView();
    }
}

void ProfileViewModel::OnApplyEditName(const std::string& NewUsername) {
    UserDataManager* owner = Owner();
    if (!owner) return;
    bool changed = false;
    // CleanProfileName returns the usable part and reports through changed whether it had to alter
    // anything, which is only logged. The cleaned name is stored and drawn at once; the upload
    // follows and its answer is not waited for.
    std::string name = CleanProfileName(NewUsername, changed);
    if (changed) DebugLog::Warning("profile: the typed name was cleaned (control characters, blanks, length)");
    if (name.empty()) {
        // Nothing usable was typed: the old name stays.
        SetUpView();
        return;
    }
    owner->profilePublicData.username = name;
    SetUpView();
    UploadProfile();
}

// The owner is compared first, so that a request left over from an earlier owner is not reported
// as this one's.
bool ProfileViewModel::UploadUnderWay() {
    return uploads.owner == CurrentOwner() && (uploads.inFlight || uploads.again);
}

void ProfileViewModel::UploadProfile() { QueueProfileUpload(); }

void ProfileViewModel::OnElementSelected(ProfileElementViewModel& element) {
    UserDataManager* owner = Owner();
    if (!owner) return;
    // Only cards of the same kind lose their mark, so an icon, a border and a ticket can be chosen
    // side by side.
    for (auto& other : elements[size_t(element.Type)]) other->SetSelected(other.get() == &element);
    ProfilePublicData& profile = owner->profilePublicData;
    switch (element.Type) {
        case ProfileElementKind::Icon: profile.SelectedIcon = element.connectedItem.path; break;
        case ProfileElementKind::Border: profile.SelectedBorder = element.connectedItem.path; break;
        case ProfileElementKind::Ticket: profile.SelectedTicket = element.connectedItem.path; break;
    }
    UploadProfile();
    SetUpView();
}

void ProfileViewModel::ShowBuyDialog(ProfileElementViewModel& element) {
    // Remembered for Purchase, which the dialog's button runs without arguments.
    buying = &element;
    buyDialog->SetMessage(Format(Text("Купить «{0}» за {1} монет?"), {Text(element.connectedItem.showName),
                                                                      std::to_string(element.connectedItem.CoinCost)}));
    buyDialog->Appear();
}

void ProfileViewModel::Purchase() {
    UserDataManager* owner = Owner();
    if (!buying || !owner) return;
    // Copied, because the edit view may be rebuilt before the server answers, and this card would
    // then be gone. The path and the kind are enough to find the new card.
    const ProfileElement item = buying->connectedItem;
    const ProfileElementKind kind = buying->Type;
    // Counted again, since the balance may have fallen while the dialog was open. In that case the
    // dialog stays up and nothing is sent.
    if (owner->gameServerData.moneyOnAccount < item.CoinCost) {
        DebugLog::Info("profile: not enough coins for " + item.path);
        return;
    }
    // A second press while the first purchase is on its way buys nothing more.
    if (!purchaseUnderWay.empty()) return;
    buyDialog->Disappear();
    // Set before the request is sent and cleared when it fails or when the fetch after a success
    // has been answered. While it holds a path, no other purchase starts.
    purchaseUnderWay = item.path;
    ++purchasesSent;
    // The price goes out as a negative amount: an element for 150 coins sends -150 together with
    // its path.
    auto request = NewRequest<AskServerToEarn>(0, -item.CoinCost, std::nullopt, std::nullopt, item.path);
    std::weak_ptr<int> weak = alive;
    request->OnSuccess([this, weak, item, kind](const std::string&) {
        auto fetch = NewRequest<FetchGameServer>(true);
        fetch->OnResolved([this, weak, item, kind](const std::string&) {
            if (weak.expired()) return;
            purchaseUnderWay.clear();
            // Bought: the element is chosen, once the server data list it.
            for (auto& e : elements[size_t(kind)]) {
                if (e->connectedItem.path != item.path) continue;
                e->UpdateView();
                if (e->IsTaken()) OnElementSelected(*e);
            }
        });
    });
    request->OnFail([this, weak](const std::string&) {
        if (!weak.expired()) purchaseUnderWay.clear();
    });
}

void ProfileViewModel::ShowPicture(ImageElement& image, const std::string& path) {
    if (!context.assets) return;
    // A picture may come after its card was rebuilt. The weak pointer then yields nothing and the
    // answer is dropped, where a plain reference would point at a destroyed element.
    std::weak_ptr<Element> target = image.weak_from_this();
    std::weak_ptr<int> weak = alive;
    context.assets->WithPicture(
        path,
        [target](const SpritePtr& sprite) {
            auto element = std::dynamic_pointer_cast<ImageElement>(target.lock());
            if (!element) return;
            element->SetSprite(sprite);
            const Color c = element->GetColor();
            // A darkened card keeps its grey.
            element->SetColor(c.r < 0.5f && c.g < 0.5f ? Color(0.4f, 0.4f, 0.4f, 1.0f) : Color::White());
        },
        [this, weak, target, path] {
            // Needed here besides the element's own check, because this branch also writes to the
            // tab's list of reported pictures.
            if (weak.expired()) return;
            auto element = std::dynamic_pointer_cast<ImageElement>(target.lock());
            if (element) {
                element->SetSprite(nullptr);
                element->SetColor(kFallbackPicture);
            }
            // Each missing path is logged once per tab, although rebuilt cards ask for it again.
            // The plate is set before this check, so repeated cards get it too.
            if (std::find(reportedMissing_.begin(), reportedMissing_.end(), path) != reportedMissing_.end()) return;
            reportedMissing_.push_back(path);
            DebugLog::Warning("profile: picture " + path + " not found; the plain plate stands in");
        });
}

void ProfileViewModel::InitAchivementsPreview() {
    // Elements first, view models second: the listeners on the cards point at the view models.
    // Clearing also restarts the index that PlaceInGrid takes from previewCards.
    for (auto& made : previewCards) made->View->Destroy();
    previewCards.clear();
    UserDataManager* owner = Owner();
    const UserProfileModel* model = Catalogue();
    if (!model) return;
    const GameServerData* server = owner ? &owner->gameServerData : nullptr;
    std::weak_ptr<int> weak = alive;
    for (const Achievement* a : PreviewAchievements(*model, server)) {
        // The true blocks collecting from the preview, so a press there only shows a description.
        // Rewards are taken in the list, whose cards are made with false.
        auto made = std::make_unique<AchivementViewModel>(*this, *AchievementsContainer, *a, true, [this, weak] {
            if (!weak.expired()) InitAchivementsPreview();
        });
        // The list makes a card for the same achievement under the constructor's name; the
        // separate name keeps the two apart for a search by name.
        made->View->SetName("previewAchievement_" + std::to_string(a->AchievementId));
        PlaceInGrid(*made->View, previewCards.size(), 5, kAchievementCell, 10.0f);
        previewCards.push_back(std::move(made));
    }
}

void ProfileViewModel::InitCutscenesPreview() {
    for (auto& made : previewCutscenes) made->View->Destroy();
    previewCutscenes.clear();
    UserDataManager* owner = Owner();
    const bool any = owner && !owner->profilePublicData.UserCutscenes.empty();
    // The strip is 182 high for a row of cells and shrinks to 45, the height of the hint text that
    // takes its place.
    CutsceneContainer->SetSizeDelta({CutsceneContainer->SizeDelta().x, any ? 182.0f : 45.0f});
    cutscenesEmptyText->SetVisible(!any);
    if (!any) return;
    // The cast and the unchecked Find rely on BuildMainSection, which makes the container a
    // ScrollView and adds the child named "row" to it. Changing either there breaks this line.
    auto& content = *static_cast<ScrollView*>(CutsceneContainer)->Content().Find("row");
    std::weak_ptr<int> weak = alive;
    for (const Cutscene* c : PreviewCutscenes(owner->profilePublicData)) {
        auto made = std::make_unique<CutsceneElementViewModel>(*this, content, *c, false, [this, weak] {
            if (!weak.expired()) InitCutscenesPreview();
        });
        // Only the size is set; the row is a layout group that does not stretch its children and
        // puts them side by side itself.
        made->View->SetSizeDelta(kCutsceneCell);
        previewCutscenes.push_back(std::move(made));
    }
}

void ProfileViewModel::OpenAchievementsScreen() {
    LogsManager::SendLog(LogType::PROFILE_ACHIEVEMENTS_OPENED, Json::object());
    achievementsScreenOpen = true;
    SetText(sectionTitle, Text("Достижения"));
    Element& content = sectionList->Content();
    // Achievements and cut-scenes share this one list, so the leavings of both are cleared. The
    // elements go first, then the blocks and view models that point at or are pointed at by them.
    content.DestroyChildren();
    blocks.clear();
    blockCards.clear();
    listCutscenes.clear();
    EmptyText->SetVisible(false);
    const UserProfileModel* model = Catalogue();
    if (model) {
        for (size_t i = 0; i < model->UserAchievements.size(); ++i) {
            // An entry is made for every category, even one that is then skipped as empty, so that
            // an index means the same in blocks, blockCards and the catalogue.
            // InitAchievementBlock relies on this when it rebuilds a category.
            blocks.emplace_back();
            blockCards.emplace_back();
            if (model->UserAchievements[i].Achievements.empty()) continue;
            InitAchievementBlock(i);
        }
    }
    sectionScreen->SetVisible(true);
    sectionList->SetNormalizedPosition({0.0f, 1.0f});
}

// Builds one category, both when the screen opens and after a reward was taken in it. A rebuild
// keeps the block's place in the list and whether it was folded; a block made for the first time
// starts open.
void ProfileViewModel::InitAchievementBlock(size_t index) {
    const UserProfileModel* model = Catalogue();
    if (!model || index >= model->UserAchievements.size() || index >= blocks.size()) return;
    const AchievementsData& category = model->UserAchievements[index];
    UserDataManager* owner = Owner();
    const GameServerData* server = owner ? &owner->gameServerData : nullptr;
    Block& block = blocks[index];
    const bool wasShown = block.root ? block._isShow : true;
    int sibling = -1;
    if (block.root) {
        // Read before the old block is destroyed. The new root is added at the end of the list,
        // and without the stored index a rebuilt category would jump to the bottom.
        sibling = block.root->SiblingIndex();
        block.root->Destroy();
    }
    blockCards[index].clear();
    Element& content = sectionList->Content();
    auto& blockRoot = content.Add<Element>("block_" + std::to_string(index));
    if (sibling >= 0) blockRoot.SetSiblingIndex(sibling);
    block.root = &blockRoot;
    // The header counts chains, not single achievements: 2 received out of 5 unique ones give the
    // category's name followed by " 2/5".
    const auto unique = UniqueAchievements(category, server);
    const std::string label =
        (category.Category.empty() ? std::string() : Text(category.Category)) +
        Format(" {0}/{1}", {std::to_string(ReceivedChains(category, server)), std::to_string(unique.size())});
    auto& header = AddPlate(blockRoot, "header", {0.5f, 1.0f}, {0.0f, 0.0f}, {980.0f, 90.0f}, kPlateLight);
    header.SetPivot({0.5f, 1.0f});
    block.Label = &AddPlainText(header, "label", 40.0f, {-60.0f, 0.0f}, {820.0f, 80.0f}, kGold);
    SetText(block.Label, label);
    block.FoldButton = &AddButton(header, context.captions, "foldButton", "", {1.0f, 0.5f}, {-50.0f, 0.0f},
                                  {80.0f, 80.0f}, nullptr, kQuietButton);
    AddText(*block.FoldButton, "arrow", 40.0f, {0.0f, 0.0f}, {70.0f, 70.0f}).SetText("v");
    auto& container = blockRoot.Add<Element>("container");
    container.SetAnchor({0.5f, 1.0f});
    container.SetPivot({0.5f, 1.0f});
    container.SetAnchoredPosition({0.0f, -100.0f});
    const float height = GridHeight(unique.size(), 5, kAchievementCell, 10.0f);
    container.SetSizeDelta({980.0f, height});
    block.Container = &container;
    std::weak_ptr<int> weak = alive;
    for (const Achievement* a : unique) {
        auto made = std::make_unique<AchivementViewModel>(*this, container, *a, false, [this, weak, index] {
            // The category found again by its index in the catalogue, and its block rebuilt.
            if (!weak.expired() && achievementsScreenOpen) InitAchievementBlock(index);
        });
        PlaceInGrid(*made->View, blockCards[index].size(), 5, kAchievementCell, 10.0f);
        blockCards[index].push_back(std::move(made));
    }
    // The container starts 100 below the top, and 10 more are left under it. Seven cards make a
    // container of 482 and a block of 592.
    blockRoot.SetSizeDelta({980.0f, 110.0f + height});
    // Captures the index and not the block, because the vector may move its blocks as it grows.
    // The range check covers a list that has been cleared meanwhile.
    block.FoldButton->AddListener([this, index] {
        if (index >= blocks.size()) return;
        blocks[index].ToggleView();
        LayOutSectionList();
    });
    // Called after the container, the button and the root have been set, as SetView uses all
    // three. It restores the folded state and corrects the height to match.
    block.SetView(wasShown);
    LayOutSectionList();
}

// Stacks the visible blocks from the top with 30 between them. An open block of 592 followed by a
// folded one of 110 stand at 0 and -622, and the content becomes 762 high, the last gap included.
// It must run after any block changes its height, or the blocks would overlap.
void ProfileViewModel::LayOutSectionList() {
    Element& content = sectionList->Content();
    float y = 0.0f;
    for (const auto& child : content.Children()) {
        if (!child->Visible()) continue;
        child->SetAnchor({0.5f, 1.0f});
        child->SetPivot({0.5f, 1.0f});
        child->SetAnchoredPosition({0.0f, -y});
        y += child->SizeDelta().y + 30.0f;
    }
    content.SetSizeDelta({content.SizeDelta().x, y});
}

// Turns the arrow over by a negative vertical scale. A folded block keeps the 110 of its header,
// and the hidden container keeps its own size, from which the height is restored on opening.
// Moving the blocks below is left to LayOutSectionList.
void ProfileViewModel::Block::SetView(bool set) {
    _isShow = set;
    Container->SetVisible(set);
    FoldButton->SetScale(set ? Vec2{1.0f, -1.0f} : Vec2{1.0f, 1.0f});
    const float height = set ? Container->SizeDelta().y : 0.0f;
    root->SetSizeDelta({root->SizeDelta().x, 110.0f + height});
}

void ProfileViewModel::OpenCutscenesScreen() {
    LogsManager::SendLog(LogType::PROFILE_CUTSCENES_OPENED, Json::object());
    // Keeps a reward that is answered late from building an achievement block into the list, which
    // now shows cut-scenes.
    achievementsScreenOpen = false;
    SetText(sectionTitle, Text("Сохранённые сцены"));
    Element& content = sectionList->Content();
    content.DestroyChildren();
    blocks.clear();
    blockCards.clear();
    listCutscenes.clear();
    UserDataManager* owner = Owner();
    const bool any = owner && !owner->profilePublicData.UserCutscenes.empty();
    EmptyText->SetVisible(!any);
    std::weak_ptr<int> weak = alive;
    if (any) {
        size_t index = 0;
        for (const CutscenesData& group : owner->profilePublicData.UserCutscenes) {
            // Empty groups get no header, and index moves on only for those shown, so the names
            // are numbered without holes.
            if (group.Cutscenes.empty()) continue;
            auto& groupRoot = content.Add<Element>("group_" + std::to_string(index++));
            auto& header = AddPlate(groupRoot, "header", {0.5f, 1.0f}, {0.0f, 0.0f}, {980.0f, 90.0f}, kPlateLight);
            header.SetPivot({0.5f, 1.0f});
            AddPlainText(header, "label", 40.0f, {0.0f, 0.0f}, {940.0f, 80.0f}, kGold).SetText(Text(group.Category));
            auto& container = groupRoot.Add<Element>("container");
            container.SetAnchor({0.5f, 1.0f});
            container.SetPivot({0.5f, 1.0f});
            container.SetAnchoredPosition({0.0f, -100.0f});
            // Three scenes to a row: four of them need two rows, 2 * 182 + 20 = 384, and with the
            // header the group is 494 high.
            const float height = GridHeight(group.Cutscenes.size(), 3, kCutsceneCell, 20.0f);
            container.SetSizeDelta({980.0f, height});
            size_t n = 0;
            for (const Cutscene& c : group.Cutscenes) {
                auto made = std::make_unique<CutsceneElementViewModel>(*this, container, c, true, [this, weak] {
                    if (weak.expired()) return;
                    // A deleted scene may stand in the preview as well, so both are rebuilt. The
                    // list opens again from the top, and the call is logged like any other
                    // opening.
                    OpenCutscenesScreen();
                    InitCutscenesPreview();
                });
                PlaceInGrid(*made->View, n++, 3, kCutsceneCell, 20.0f);
                listCutscenes.push_back(std::move(made));
            }
            groupRoot.SetSizeDelta({980.0f, 110.0f + height});
        }
    }
    LayOutSectionList();
    sectionScreen->SetVisible(true);
    sectionList->SetNormalizedPosition({0.0f, 1.0f});
}

void ProfileViewModel::CloseSectionScreen() {
    // Close calls this whether or not a list is open. Without the early return it would rebuild
    // the preview each time for nothing.
    if (!sectionScreen->Visible()) return;
    sectionScreen->SetVisible(false);
    achievementsScreenOpen = false;
    sectionList->Content().DestroyChildren();
    blocks.clear();
    blockCards.clear();
    listCutscenes.clear();
    // A reward taken in the list shows in the preview too.
    if (mainSection->Visible()) InitAchivementsPreview();
}

void ProfileViewModel::PlayCutscene(const Cutscene& cutscene, ImagePtr picture) {
    if (replaying || !cutsceneView) return;
    // Set before the routine starts and cleared on its last line, so a second tap during the fade
    // does not start another replay.
    replaying = true;
    context.scheduler.Start(ReplayRoutine(std::move(picture), cutscene.Action));
}

// Picture and action are taken by value, because the routine runs on after PlayCutscene has
// returned and the card they came from may be gone by then.
Routine ProfileViewModel::ReplayRoutine(ImagePtr picture, std::string action) {
    // Through a black fade: the screen is dark after a second, when the cut-scene takes it.
    replayLayer->SetVisible(true);
    replayLayer->SetAsLastSibling();
    // The fade is moved to the end after the replay layer, so it lies over the cut-scene as well
    // as over the tab.
    fadeLayer->SetAsLastSibling();
    blackFadeView->PerfromActionThroughFade({}, 0.0);
    // The fade was started without an action of its own, so the routine has to wait out the phase
    // itself. Shorter waiting would let the player see the sections vanish.
    co_await WaitSeconds(BlackFadeView::kPhaseSeconds);
    mainSection->SetVisible(false);
    card->SetVisible(false);
    cutsceneView->Show(std::move(picture), action);
    cutsceneView->HideSaveButton();
    cutsceneView->SetAllowClick(true);
    co_await cutsceneView->AwaitCutSceneScreenEnded();
    // Follows the mode instead of simply showing the section, which must stay hidden while the
    // edit view is up.
    mainSection->SetVisible(!IsEditMode);
    card->SetVisible(true);
    cutsceneView->SetAllowClick(false);
    cutsceneView->CleanupAndHide();
    replayLayer->SetVisible(false);
    replaying = false;
}

// Packs the server data that the tab draws into one string, so that Tick needs a single
// comparison. Day 3, 250 coins, achievements 1 and 4, none proposed and one cosmetic "a" give
// "3|250|1,4,||a,". A value that is drawn but left out here would not refresh the tab when it
// changes.
std::string ProfileViewModel::ShownState() const {
    UserDataManager* owner = Owner();
    if (!owner) return {};
    const GameServerData& s = owner->gameServerData;
    std::string state = std::to_string(s.dailyRewardDay) + "|" + std::to_string(s.moneyOnAccount) + "|";
    for (int32_t id : s.achievements) state += std::to_string(id) + ",";
    state += "|";
    for (int32_t id : s.proposedAchievements) state += std::to_string(id) + ",";
    state += "|";
    for (const std::string& path : s.ownedCosmetics) state += path + ",";
    return state;
}

// Called in every frame by ProfileTick, also while another tab is open. The check for missing
// pictures and the sign are kept up even then; the comparison and the redraw run only while the
// panel is visible.
void ProfileViewModel::Tick() {
    if (context.assets) context.assets->CheckMissingPictures();
    UserDataManager* owner = Owner();
    NotificationsSign->SetVisible(owner && !owner->gameServerData.proposedAchievements.empty());
    if (!context.panel.VisibleInHierarchy() || !owner) return;
    // The server data changed (a fetch after a reward, a purchase, a grant): the card's
    // figures, the element states and the preview follow; the lists rebuild through their
    // own actions.
    if (ShownState() == shownState_) return;
    const bool popup = _inputPopup->Shown();
    SetUpView();
    if (popup) _inputPopup->Appear();
    for (auto& kind : elements) {
        for (auto& e : kind) e->UpdateView();
    }
    // Only the preview is rebuilt here, as SwitchToMainView would also log that the profile had
    // been opened.
    if (mainSection->Visible()) InitAchivementsPreview();
}

// [SECTION] building

void ProfileViewModel::Build() {
    // Everything hangs under one root. The pop-ups are built last, so they follow the card and the
    // sections among its children.
    auto& holder = context.panel.Add<Element>("profile");
    holder.Stretch();
    root = &holder;
    BuildCard();
    BuildMainSection();
    BuildEditSection();
    BuildSectionScreen();
    BuildPopups();
}

void ProfileViewModel::BuildCard() {
    auto& plate = AddPlate(*root, "profileCard", {0.5f, 1.0f}, {0.0f, -170.0f}, {1000.0f, 360.0f}, kPlate);
    plate.SetPivot({0.5f, 1.0f});
    card = &plate;
    auto& ticket = plate.Add<ImageElement>();
    ticket.SetName("ticket");
    ticket.Stretch(10.0f);
    ticket.SetColor(kFallbackPicture);
    ticket.SetInputTarget(false);
    _ticket = &ticket;
    auto& icon = plate.Add<ImageElement>();
    icon.SetName("userIcon");
    icon.Place({0.0f, 0.5f}, {60.0f, 0.0f}, {220.0f, 220.0f});
    icon.SetPivot({0.0f, 0.5f});
    icon.SetColor(kFallbackPicture);
    icon.SetInputTarget(false);
    _userIcon = &icon;
    auto& border = plate.Add<ImageElement>();
    border.SetName("userIconBorder");
    // The border is 260 wide from 40, the icon 220 from 60, so both are centred at 170 and the
    // border stands out by 20 all round. It is added after the icon to lie over it.
    border.Place({0.0f, 0.5f}, {40.0f, 0.0f}, {260.0f, 260.0f});
    border.SetPivot({0.0f, 0.5f});
    border.SetColor(Color::Clear());
    border.SetInputTarget(false);
    _userIconBorder = &border;

    // Anchor and pivot are both the upper left corner, so y is the line's top edge. The text
    // starts at 330, to the right of the icon's border, which ends at 300.
    auto line = [&](const char* name, float y, float size, Color color) -> TextElement& {
        auto& text = AddPlainText(plate, name, size, {0.0f, 0.0f}, {620.0f, size * 1.5f}, color);
        text.SetAnchor({0.0f, 1.0f});
        text.SetPivot({0.0f, 1.0f});
        text.SetAnchoredPosition({330.0f, y});
        text.SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
        text.SetWrap(false);
        text.SetAutoSize(size * 0.5f);
        return text;
    };
    _userName = &line("userName", -40.0f, 54.0f, kGold);
    _registrationDate = &line("registrationDate", -130.0f, 34.0f, kText);
    _entryDays = &line("entryDays", -180.0f, 34.0f, kText);
    _completed = &line("completed", -230.0f, 34.0f, kText);
    _achievements = &line("achievementsHeld", -280.0f, 34.0f, kText);

    auto& edit = AddButton(plate, context.captions, "editProfileButton", "", {1.0f, 1.0f}, {-16.0f, -16.0f},
                           {210.0f, 72.0f}, nullptr, kQuietButton, kText);
    edit.SetPivot({1.0f, 1.0f});
    _editProfileButton = &edit;
    _editProfileIcon =
        &AddCaption(edit, context.captions, "editIcon", "Изменить", 32.0f, {0.0f, 0.0f}, {200.0f, 64.0f});
    _editProfileSaveIcon =
        &AddCaption(edit, context.captions, "saveIcon", "Готово", 32.0f, {0.0f, 0.0f}, {200.0f, 64.0f}, kGold);
    // Both captions lie in the same button and SetUpView shows one of them. They take no input, so
    // a tap on the words reaches the button below.
    _editProfileIcon->SetInputTarget(false);
    _editProfileSaveIcon->SetInputTarget(false);
    _editProfileSaveIcon->SetVisible(false);
    edit.AddListener([this] { OnSwitchButtonPressed(); });

    auto& rename = AddButton(plate, context.captions, "renameButton", "Имя", {1.0f, 0.0f}, {-16.0f, 16.0f},
                             {210.0f, 72.0f}, nullptr, kButton);
    rename.SetPivot({1.0f, 0.0f});
    rename.SetVisible(false);
    renameButton = &rename;
    // Input and the pop-up are made later, by BuildPopups. The listener may use them because it
    // runs on a press, when building is over.
    rename.AddListener([this] {
        // The pop-up opens with the name shown.
        Input->SetText(_userName->Text());
        _inputPopup->Appear();
    });
}

void ProfileViewModel::BuildMainSection() {
    auto& section = root->Add<Element>("mainSection");
    section.Stretch();
    mainSection = &section;
    auto& label = AddButton(section, context.captions, "achievementsLabel", "", {0.5f, 1.0f}, {0.0f, -550.0f},
                            {1000.0f, 80.0f}, nullptr, kPlateLight, kGold);
    label.SetPivot({0.5f, 1.0f});
    AddCaption(label, context.captions, "caption", "Достижения", 44.0f, {-140.0f, 0.0f}, {700.0f, 70.0f}, kGold)
        .SetInputTarget(false);
    AddCaption(label, context.captions, "more", "Все", 34.0f, {420.0f, 0.0f}, {140.0f, 60.0f}, kText)
        .SetInputTarget(false);
    auto& sign = AddPlate(label, "notificationsSign", {1.0f, 1.0f}, {-12.0f, -12.0f}, {44.0f, 44.0f},
                          Color::FromRgba8(214, 64, 74, 255));
    sign.SetPivot({1.0f, 1.0f});
    AddText(sign, "mark", 34.0f, {0.0f, 0.0f}, {40.0f, 40.0f}).SetText("!");
    sign.SetVisible(false);
    NotificationsSign = &sign;
    achievementsLabel = &label;
    label.AddListener([this] { OpenAchievementsScreen(); });

    auto& preview = section.Add<Element>("achievementsPreview");
    preview.SetAnchor({0.5f, 1.0f});
    preview.SetPivot({0.5f, 1.0f});
    preview.SetAnchoredPosition({0.0f, -645.0f});
    // Room for ten cards in two rows, 482 high. It starts at 645 and ends at 1127, just above the
    // cut-scene label at 1140, so a third row would run into that label.
    preview.SetSizeDelta({1000.0f, GridHeight(10, 5, kAchievementCell, 10.0f)});
    AchievementsContainer = &preview;

    auto& cutLabel = AddButton(section, context.captions, "cutscenesLabel", "", {0.5f, 1.0f}, {0.0f, -1140.0f},
                               {1000.0f, 80.0f}, nullptr, kPlateLight, kGold);
    cutLabel.SetPivot({0.5f, 1.0f});
    AddCaption(cutLabel, context.captions, "caption", "Сохранённые сцены", 44.0f, {-140.0f, 0.0f}, {700.0f, 70.0f},
               kGold)
        .SetInputTarget(false);
    AddCaption(cutLabel, context.captions, "more", "Все", 34.0f, {420.0f, 0.0f}, {140.0f, 60.0f}, kText)
        .SetInputTarget(false);
    cutscenesLabel = &cutLabel;
    cutLabel.AddListener([this] { OpenCutscenesScreen(); });

    auto& strip = section.Add<ScrollView>();
    strip.SetName("cutscenesPreview");
    strip.SetAnchor({0.5f, 1.0f});
    strip.SetPivot({0.5f, 1.0f});
    strip.SetAnchoredPosition({0.0f, -1235.0f});
    strip.SetSizeDelta({1000.0f, 182.0f});
    strip.SetColor(Color::Clear());
    strip.SetHorizontal(true);
    strip.SetVertical(false);
    auto& row = strip.Content().Add<LayoutGroup>(LayoutAxis::Horizontal);
    row.SetName("row");
    row.SetSpacing(16.0f);
    row.SetStretchChildren(false);
    // The row starts with no width and grows with its cells, which gives the strip something to
    // scroll when they exceed its 1000.
    row.SetFitContent(true);
    row.SetAnchor({0.0f, 0.5f});
    row.SetPivot({0.0f, 0.5f});
    row.SetSizeDelta({0.0f, 182.0f});
    CutsceneContainer = &strip;
    cutscenesEmptyText = &AddCaption(section, context.captions, "cutscenesEmpty",
                                     "Сохраняйте понравившиеся сцены из историй, и они появятся здесь.", 32.0f,
                                     {0.0f, 0.0f}, {960.0f, 45.0f}, kDimText);
    cutscenesEmptyText->SetAnchor({0.5f, 1.0f});
    cutscenesEmptyText->SetPivot({0.5f, 1.0f});
    cutscenesEmptyText->SetAnchoredPosition({0.0f, -1235.0f});
}

void ProfileViewModel::BuildSectionScreen() {
    auto& screen = AddPlate(*root, "sectionScreen", {0.5f, 0.5f}, {0.0f, 0.0f}, {1080.0f, 1920.0f},
                            Color::FromRgba8(16, 12, 28, 250));
    screen.Stretch();
    // The plate covers the whole tab and takes the taps, so the labels and cards beneath cannot be
    // pressed through it.
    screen.SetInputTarget(true);
    sectionScreen = &screen;
    auto& back = AddButton(screen, context.captions, "closeSectionButton", "Назад", {0.0f, 1.0f}, {30.0f, -170.0f},
                           {220.0f, 80.0f}, nullptr, kQuietButton, kText);
    back.SetPivot({0.0f, 1.0f});
    back.AddListener([this] { CloseSectionScreen(); });
    sectionTitle = &AddText(screen, "title", 56.0f, {0.0f, 0.0f}, {600.0f, 90.0f}, kGold);
    sectionTitle->SetAnchor({0.5f, 1.0f});
    sectionTitle->SetPivot({0.5f, 1.0f});
    sectionTitle->SetAnchoredPosition({60.0f, -165.0f});
    auto& list = screen.Add<ScrollView>();
    list.SetName("sectionList");
    list.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    // Leaves 280 free at the top, where the back button ends at 250, and 180 at the bottom.
    list.SetOffsets({40.0f, 180.0f}, {-40.0f, -280.0f});
    list.SetColor(Color::Clear());
    // The blocks stack in a column as tall as they are (LayOutSectionList).
    auto& content = list.Content();
    // Stretched across the list and hung from its top edge, so LayOutSectionList has only the
    // height to set and the width follows the list.
    content.SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
    content.SetPivot({0.5f, 1.0f});
    content.SetSizeDelta({0.0f, 0.0f});
    sectionList = &list;
    // Added to the screen and not to the list's content, whose children are destroyed each time a
    // list opens or closes.
    EmptyText = &AddCaption(screen, context.captions, "emptyText", "Здесь пока пусто", 44.0f, {0.0f, 0.0f},
                            {900.0f, 200.0f}, kDimText);
    EmptyText->SetVisible(false);
    screen.SetVisible(false);
}

void ProfileViewModel::BuildEditSection() {
    auto& section = root->Add<Element>("editSection");
    section.Stretch();
    editSection = &section;
    const char* keys[] = {"Иконки", "Рамки", "Билеты"};
    const char* names[] = {"iconsTab", "bordersTab", "ticketsTab"};
    // i is also the kind: SwitchToEditView fills kindGrids by ProfileElementKind, so captions,
    // names and kinds must keep one order. The tabs are centred at -330, 0 and 330.
    for (int32_t i = 0; i < 3; ++i) {
        auto& tab = AddButton(section, context.captions, names[i], keys[i], {0.5f, 1.0f},
                              {-330.0f + 330.0f * float(i), -560.0f}, {310.0f, 90.0f}, nullptr, kQuietButton, kText);
        tab.SetPivot({0.5f, 1.0f});
        tab.AddListener([this, i] { SwitchPanels(i); });
        kindTabs[size_t(i)] = &tab;
        auto& grid = section.Add<Element>(std::string("grid_") + names[i]);
        grid.SetAnchor({0.5f, 1.0f});
        grid.SetPivot({0.5f, 1.0f});
        grid.SetAnchoredPosition({0.0f, -680.0f});
        grid.SetSizeDelta({1000.0f, 1000.0f});
        kindGrids[size_t(i)] = &grid;
    }
    section.SetVisible(false);
}

void ProfileViewModel::BuildPopups() {
    Scheduler& routines = context.scheduler;
    const GameClock& clock = context.clock;
    Captions& captions = context.captions;

    _inputPopup = std::make_unique<MenuPopup>(*root, captions, routines, clock, "namePopup", "Как вас зовут?",
                                              Vec2{900.0f, 560.0f});
    auto& field = _inputPopup->plate->Add<TextInputField>(48.0f);
    field.SetName("nameInput");
    field.Place({0.5f, 0.5f}, {0.0f, 20.0f}, {780.0f, 110.0f});
    field.SetColor(kPlateLight);
    // Limits the typing only; the text still goes through CleanProfileName before it is stored.
    field.SetMaxLength(kMaxProfileNameLength);
    field.Label().SetRichText(false);
    Input = &field;
    _inputPopup->AddButton("saveNameButton", "Сохранить", {-210.0f, 50.0f}, [this] {
        // Taken before the pop-up is dismissed and before OnApplyEditName redraws the tab.
        // Submitting the field below leads down the same path as this button.
        const std::string typed = Input->Text();
        _inputPopup->Disappear();
        OnApplyEditName(typed);
    });
    _inputPopup->AddButton(
        "closeButton", "Отмена", {210.0f, 50.0f}, [this] { _inputPopup->Disappear(); }, {380.0f, 120.0f}, kQuietButton);
    field.Submitted.Subscribe([this](const std::string& typed) {
        _inputPopup->Disappear();
        OnApplyEditName(typed);
    });

    // Made without a message, because ShowBuyDialog writes the name and price into it before each
    // showing.
    buyDialog = std::make_unique<MenuPopup>(*root, captions, routines, clock, "buyElementPanel", "");
    buyDialog->AddButton("buyButton", "Купить", {-210.0f, 50.0f}, [this] { Purchase(); });
    buyDialog->AddButton(
        "closeButton", "Отмена", {210.0f, 50.0f}, [this] { buyDialog->Disappear(); }, {380.0f, 120.0f}, kQuietButton);

    NoMoneyPanel = std::make_unique<MenuPopup>(*root, captions, routines, clock, "profileNoMoneyPanel",
                                               "Недостаточно монет. Их можно получить в магазине.");
    NoMoneyPanel->AddButton("shopButton", "В магазин", {-210.0f, 50.0f}, [this] {
        NoMoneyPanel->Disappear();
        // Where no switchPanel was given, the button just closes the pop-up.
        if (context.switchPanel) context.switchPanel(3);
    });
    NoMoneyPanel->AddButton(
        "closeButton", "Закрыть", {210.0f, 50.0f}, [this] { NoMoneyPanel->Disappear(); }, {380.0f, 120.0f},
        kQuietButton);

    deletionMessage = std::make_unique<MenuPopup>(*root, captions, routines, clock, "deleteCutscenePanel",
                                                  "Удалить сцену из профиля?");
    // Starts with an empty listener; DeletePressed puts in the deletion of the scene that was
    // pressed.
    confirmDelete = &deletionMessage->AddButton("confirmDeleteButton", "Удалить", {-210.0f, 50.0f}, [] {});
    deletionMessage->AddButton(
        "closeButton", "Отмена", {210.0f, 50.0f}, [this] { deletionMessage->Disappear(); }, {380.0f, 120.0f},
        kQuietButton);

    // Where the menu gives no reward layer or no coin counter, the tab's own root takes their
    // place, so both animations can be made in any case.
    Element& rewards = context.rewardLayer ? *context.rewardLayer : *root;
    Element& counter = context.coinCounter ? *context.coinCounter : *root;
    coinFlyAnimation = std::make_unique<CoinFlyAnimation>(rewards, counter, context.scheduler, context.clock);
    auto& received =
        AddPlate(rewards, "profileCoinsReceived", {0.5f, 0.5f}, {0.0f, 300.0f}, {640.0f, 120.0f}, kPlateLight);
    AddCaption(received, captions, "text", "Монеты получены!", 46.0f, {}, {620.0f, 110.0f}, kGold);
    coinPanelAnimation = std::make_unique<CoinPanelAnimation>(received, context.scheduler, context.clock);

    achievementDescription = std::make_unique<AchievementDescriptionSystem>(*root, captions);
    achievementDescription->_border->SetAsLastSibling();
    cosmeticDescription = std::make_unique<CosmeticDescriptionSystem>(*root);

    auto& replay = root->Add<Element>("cutsceneReplay");
    replay.Stretch();
    replayLayer = &replay;
    ViewContext view;
    view.scheduler = &context.scheduler;
    view.clock = &context.clock;
    cutsceneView = std::make_unique<CutsceneView>(view, replay);
    replay.SetVisible(false);
    // A sibling of the replay layer and not its child, so that ReplayRoutine can lay it over the
    // cut-scene and it does not vanish when that layer is hidden.
    auto& fade = root->Add<Element>("replayFade");
    fade.Stretch();
    fade.SetInputTarget(false);
    fadeLayer = &fade;
    blackFadeView = std::make_unique<BlackFadeView>(view, fade);
    blackFadeView->blackFade->SetInputTarget(false);  // the fade shows; taps go to what is under it
}

}  // namespace lumen
