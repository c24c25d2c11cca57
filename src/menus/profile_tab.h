// The profile tab of the main menu: the player's card (icon in its border over the ticket
// background, name, registration date, login days, episodes completed, achievements held),
// the previews of ten achievements and ten saved cut-scenes, the full-screen lists of all
// achievements by category and all saved cut-scenes by story, the cut-scene replay, and the
// edit mode: the name, and the icon, border and ticket among the free, unlocked and bought
// elements (the priced ones bought here with coins). Pressing an achievement whose reward is
// open takes it; every change of the public profile is uploaded.
#pragma once

// [SECTION] pop-ups  [SECTION] cards  [SECTION] the tab

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/profile_rules.h"
#include "menus/menu_popup.h"
#include "menus/menu_tabs.h"
#include "platform/routine.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_input_field.h"

namespace lumen {

class BlackFadeView;
class CoinFlyAnimation;
class CoinPanelAnimation;
class CutsceneView;
class GameServerRequests;
class OwnerPlayerData;
struct CutsceneProfileAccess;
class ProfileViewModel;
class UserDataManager;

// [SECTION] pop-ups

/// The bubble that describes an achievement: its title and description once received, its
/// condition and progress before. It points at the pressed card and stays inside `_border`.
class AchievementDescriptionSystem {
public:
    static constexpr float _frameInset = 7.0f;

    AchievementDescriptionSystem(Element& parent, Captions& captions);

    void ShowMessage(const Element& point, const std::string& condition, int32_t progress, int32_t progressMax);
    void ShowMessage(const Element& point, const std::string& title, const std::string& categoria,
                     const std::string& description);
    void SetMessagePosition(const Element& point);
    void CloseView();
    bool Shown() const { return _root->Visible(); }

    Element* _root = nullptr;
    Button* _closeButton = nullptr;
    Element* _border = nullptr;
    ImageElement* _descriptionContainer = nullptr;
    ImageElement* _conditionContainer = nullptr;
    TextElement* _title = nullptr;
    TextElement* _categoria = nullptr;
    TextElement* _description = nullptr;
    TextElement* _conditionDescription = nullptr;
    TextElement* _progress = nullptr;
};

/// The bubble that says how a locked element is unlocked.
class CosmeticDescriptionSystem {
public:
    static constexpr float _verticalOffset = 20.0f;

    CosmeticDescriptionSystem(Element& parent);

    void ShowMessage(const Element* point, const std::string& description);
    void SetMessagePosition(const Element& point);
    void CloseView();
    bool Shown() const { return _root->Visible(); }

    Element* _root = nullptr;
    ImageElement* _container = nullptr;
    Element* _border = nullptr;
    Button* _closeButton = nullptr;
    TextElement* _description = nullptr;
};

// [SECTION] cards

/// One achievement's card: its icon (dark while not received), the reward badge while the
/// reward waits, and what a press does.
class AchivementViewModel {
public:
    AchivementViewModel(ProfileViewModel& owner, Element& parent, const Achievement& data, bool blockCollection,
                        std::function<void()> onReceived);

    void OnPress();
    void TakeReward();
    void ShowReceivedDescription();
    void ShowNotReceivedDescription();

    Button* View = nullptr;
    ImageElement* _icon = nullptr;
    ImageElement* _rewardContainer = nullptr;
    TextElement* _costOfReward = nullptr;
    Achievement data;
    bool blockCollection = false;
    std::function<void()> OnReceived;
    /// The reward request is on its way (a second press waits for its fetch).
    bool taking = false;

private:
    ProfileViewModel& owner_;
};

/// One saved cut-scene's card: its picture, played full screen when pressed; in the lists it
/// can be deleted (after a confirmation).
class CutsceneElementViewModel {
public:
    CutsceneElementViewModel(ProfileViewModel& owner, Element& parent, const Cutscene& cutscene, bool canBeDeleted,
                             std::function<void()> onCutSceneDeleted);

    void PlayPressed();
    void DeletePressed();

    Button* View = nullptr;
    ImageElement* Image = nullptr;
    Button* DeleteButton = nullptr;
    Cutscene localCutscene;
    std::function<void()> OnCutsceneDeleted;

private:
    ProfileViewModel& owner_;
};

/// One element of the edit grid: picture, name, price badge, selection mark; dimmed while
/// not owned.
class ProfileElementViewModel {
public:
    ProfileElementViewModel(ProfileViewModel& owner, Element& parent, const ProfileElement& item,
                            ProfileElementKind type);

    void UpdateView();
    void OnPress();
    bool IsTaken() const;
    void SetSelected(bool selected);

    Button* View = nullptr;
    ImageElement* Image = nullptr;
    TextElement* Text = nullptr;
    Element* SelectedIcon = nullptr;
    ImageElement* CostTextContainer = nullptr;
    TextElement* CostTextValue = nullptr;
    ProfileElement connectedItem;
    ProfileElementKind Type;
    static constexpr float LockedAlpha = 0.45f;

private:
    ProfileViewModel& owner_;
};

// [SECTION] the tab

class ProfileViewModel : public IProfileTab {
public:
    explicit ProfileViewModel(MenuTabContext& context);
    ~ProfileViewModel() override;

    // IProfileTab
    void Enrich() override;
    void Initialize() override;
    void Close() override;

    void SetUpView();
    void SwitchToMainView();
    void SwitchToEditView();
    void OnSwitchButtonPressed();
    void OnApplyEditName(const std::string& NewUsername);
    /// Every frame: the waiting-reward sign, pictures that turned out missing, and the card
    /// and lists again when the server data changed (a reward or a purchase fetched).
    void Tick();

    // The previews and the lists.
    void InitAchivementsPreview();
    void InitCutscenesPreview();
    void OpenAchievementsScreen();
    void OpenCutscenesScreen();
    void CloseSectionScreen();
    /// One category's block of the achievements screen, built again in place.
    void InitAchievementBlock(size_t categoryIndex);

    // The edit section.
    void SwitchPanels(int32_t index);
    void OnElementSelected(ProfileElementViewModel& element);
    /// The buy dialog for a priced element; `onBought` once it is bought.
    void ShowBuyDialog(ProfileElementViewModel& element);
    void Purchase();

    // Pieces the cards use.
    UserDataManager* Owner() const;
    const UserProfileModel* Catalogue() const;
    UserProfileModel* MutableCatalogue() const;
    /// The picture of `path` on `image` when it arrives; a missing one leaves the fallback
    /// look and is logged once.
    void ShowPicture(ImageElement& image, const std::string& path);
    void PlayCutscene(const Cutscene& cutscene, ImagePtr picture);
    void UploadProfile();
    /// An upload of the public profile is on its way (or waits behind one).
    static bool UploadUnderWay();
    /// The public profile and its upload, as the cut-scene saving reaches them.
    CutsceneProfileAccess CutsceneAccess();
    /// Places the list's blocks one under the other and sizes the content to them.
    void LayOutSectionList();

    /// A copy: the menu builds the context on its stack.
    MenuTabContext context;
    Element* root = nullptr;
    /// The menu's own account line, hidden while the card shows the name.
    std::vector<Element*> DisableObjects;
    bool IsEditMode = false;

    // The card.
    Element* card = nullptr;
    ImageElement* _userIcon = nullptr;
    ImageElement* _userIconBorder = nullptr;
    ImageElement* _ticket = nullptr;
    Button* _editProfileButton = nullptr;
    Element* _editProfileIcon = nullptr;
    Element* _editProfileSaveIcon = nullptr;
    Button* renameButton = nullptr;
    TextElement* _userName = nullptr;
    TextElement* _registrationDate = nullptr;
    TextElement* _entryDays = nullptr;
    TextElement* _completed = nullptr;
    TextElement* _achievements = nullptr;
    std::unique_ptr<MenuPopup> _inputPopup;
    TextInputField* Input = nullptr;

    // The main section.
    Element* mainSection = nullptr;
    Button* achievementsLabel = nullptr;
    Element* NotificationsSign = nullptr;
    Element* AchievementsContainer = nullptr;
    Button* cutscenesLabel = nullptr;
    Element* CutsceneContainer = nullptr;
    TextElement* cutscenesEmptyText = nullptr;
    std::vector<std::unique_ptr<AchivementViewModel>> previewCards;
    std::vector<std::unique_ptr<CutsceneElementViewModel>> previewCutscenes;

    // The full-screen lists.
    Element* sectionScreen = nullptr;
    TextElement* sectionTitle = nullptr;
    ScrollView* sectionList = nullptr;
    TextElement* EmptyText = nullptr;
    bool achievementsScreenOpen = false;
    struct Block {
        Element* root = nullptr;
        TextElement* Label = nullptr;
        lumen::Button* FoldButton = nullptr;
        Element* Container = nullptr;
        bool _isShow = true;
        void SetView(bool set);
        void ToggleView() { SetView(!_isShow); }
    };
    std::vector<Block> blocks;
    std::vector<std::vector<std::unique_ptr<AchivementViewModel>>> blockCards;
    std::vector<std::unique_ptr<CutsceneElementViewModel>> listCutscenes;

    // The edit section.
    Element* editSection = nullptr;
    std::array<Button*, 3> kindTabs{};
    std::array<Element*, 3> kindGrids{};
    std::array<std::vector<std::unique_ptr<ProfileElementViewModel>>, 3> elements;
    std::unique_ptr<MenuPopup> buyDialog;
    std::unique_ptr<MenuPopup> NoMoneyPanel;
    std::unique_ptr<MenuPopup> deletionMessage;
    Button* confirmDelete = nullptr;
    ProfileElementViewModel* buying = nullptr;
    /// The path of an element whose purchase is on its way (a second press buys nothing).
    std::string purchaseUnderWay;
    /// Purchases sent so far (what tests look at).
    int32_t purchasesSent = 0;

    /// A reward's coins fly from its card to the counter.
    std::unique_ptr<CoinFlyAnimation> coinFlyAnimation;
    std::unique_ptr<CoinPanelAnimation> coinPanelAnimation;
    std::unique_ptr<AchievementDescriptionSystem> achievementDescription;
    std::unique_ptr<CosmeticDescriptionSystem> cosmeticDescription;

    // The replay.
    Element* replayLayer = nullptr;
    std::unique_ptr<CutsceneView> cutsceneView;
    Element* fadeLayer = nullptr;
    std::unique_ptr<BlackFadeView> blackFadeView;
    bool replaying = false;

    std::shared_ptr<int> alive = std::make_shared<int>(0);

private:
    Routine ReplayRoutine(ImagePtr picture, std::string action);
    void Build();
    void BuildCard();
    void BuildMainSection();
    void BuildSectionScreen();
    void BuildEditSection();
    void BuildPopups();
    /// A fingerprint of what the tab shows from the records, to see when they changed.
    std::string ShownState() const;

    std::unique_ptr<OwnerPlayerData> playerData_;
    std::unique_ptr<GameServerRequests> server_;
    std::string shownState_;
    std::vector<std::string> reportedMissing_;
};

}  // namespace lumen
