/*
 * Keeps a working copy of the character's look and item lists, and writes the look to the save
 * only on request. LoadGame fills the copies first and then asks for the pictures they name;
 * OnLoadFinished adds the empty choices and opens the first category. From then on currentCategory
 * and currentItem say where the player stands, and each step writes the chosen path into
 * mainCharacter before the view is redrawn. SaveState and ReturnState both end in Leave, whose
 * flag blocks further edits while the scene fades.
 */
#include "gameplay/wardrobe_view_model.h"

// [SECTION] set-up  [SECTION] loading  [SECTION] dressing  [SECTION] leaving

#include <exception>

#include "content/asset_request_builder.h"
#include "content/asset_service.h"
#include "content/loading_service.h"
#include "gameplay/views/wardrobe_view.h"
#include "platform/debug_log.h"
#include "server/logs_manager.h"
#include "startup/loading_view.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

// Also the name shown when the worn item's path is not in its list.
constexpr const char* kNothing = "Ничего";
constexpr const char* kMenuScene = "Menu";

// The position of the first item whose path is `value`, or none.
std::optional<size_t> Find(const clothingCategoty& list, const std::string& value) {
    for (size_t i = 0; i < list.itemList.size(); ++i) {
        if (list.itemList[i].path == value) return i;
    }
    return std::nullopt;
}

}  // namespace

// [SECTION] set-up

WardrobeViewModel* WardrobeViewModel::singleton = nullptr;

WardrobeViewModel::WardrobeViewModel(WardrobeView& view, Dependencies dependencies)
    : wardrobeView(&view), deps_(dependencies) {
    singleton = this;
}

WardrobeViewModel::~WardrobeViewModel() {
    // The handler captures this model, so it must not stay with the loader; an id of 0 means no
    // subscription is held.
    if (preloadSubscription_ && deps_.loader) deps_.loader->OnPreloadComplete.Unsubscribe(preloadSubscription_);
    if (deps_.loadingView) deps_.loadingView->ForgetProvider(this);
    // A newer model may already have taken the pointer, so it is cleared only when it is still
    // this one.
    if (singleton == this) singleton = nullptr;
}

std::string WardrobeViewModel::Text(const std::string& key) const {
    // Without a text source the key itself is shown.
    return deps_.texts ? deps_.texts->GetText(key) : key;
}

SaveFile* WardrobeViewModel::Save() const {
    // Looked up again on each call, so no pointer to a save is kept between actions; null without
    // player data.
    return deps_.playerData ? deps_.playerData->GetCurrentEpisodeSaveFile(storyTag) : nullptr;
}

bool WardrobeViewModel::IsMainCharacter(const Character& character) const {
    // An empty path or name of the main character matches nobody; otherwise it would match any
    // character that lacks the same field.
    if (!mainCharacter.path.empty() && ToLowerText(character.path) == ToLowerText(mainCharacter.path)) return true;
    return !mainCharacter.name.empty() && ToLowerText(character.name) == ToLowerText(mainCharacter.name);
}

Character* WardrobeViewModel::SavedCharacter(SaveFile& save) const {
    for (Character& character : save.charactersList) {
        // The result points into the save's own list, so writing through it changes the save.
        if (IsMainCharacter(character)) return &character;
    }
    return nullptr;
}

// [SECTION] loading

void WardrobeViewModel::LoadGame() {
    loading_ = true;
    if (deps_.loadingView) deps_.loadingView->StartLoading(this, true, false, nullptr, true);
    // The save comes first: the picture requests below are built from the look and the lists it
    // fills.
    LoadSaveFile();
    AddCurrentLook();

    // Callbacks hold a weak copy of the token; once the model is destroyed it expires and they
    // return without touching a member.
    std::weak_ptr<int> alive = alive_;
    std::vector<AssetRequest> requests;
    requests.emplace_back("Background/" + background + ".png", AssetType::Texture);
    requests.emplace_back("Music/" + music + ".wav", AssetType::Audio);
    requests.emplace_back("Text/wardrobe.tsv", AssetType::Text, [this, alive](const LoadedAsset& asset) {
        if (!alive.expired()) OnLocalizationLoaded(asset);
    });
    for (AssetRequest& request : AssetRequestBuilder::BuildRequestsFromMainClothes(mainCharacter, mainCharacterData)) {
        requests.push_back(std::move(request));
    }
    // With no loader there is nothing to wait for, so the wardrobe opens at once.
    if (!deps_.loader) {
        OnLoadFinished();
        return;
    }
    // Subscribed before the preload starts, so that even an immediate completion is heard.
    preloadSubscription_ = deps_.loader->OnPreloadComplete.Subscribe([this, alive] {
        if (alive.expired()) return;
        // Good for one completion only: a later preload on the same loader would run
        // OnLoadFinished again and insert the empty choices a second time.
        deps_.loader->OnPreloadComplete.Unsubscribe(preloadSubscription_);
        preloadSubscription_ = 0;
        OnLoadFinished();
    });
    // Counted before the call, because the vector is moved from in the same argument list.
    const auto count = int32_t(requests.size());
    deps_.loader->InitializeAssetRequests(std::move(requests), count);
    deps_.loader->StartPreload();
}

void WardrobeViewModel::LoadSaveFile() {
    SaveFile* save = Save();
    // Without a save the look and lists stay as they are.
    if (!save) return;
    try {
        for (const Character& character : save->charactersList) {
            if (IsMainCharacter(character)) mainCharacter.CopyFrom(character);  // the last match wins
        }
        // Replacing the lists drops whatever was added to them before, which is why ReturnState
        // adds the extras anew.
        mainCharacterData = save->mainSavedClothes;
        AddWardrobeLooks(mainCharacterData);
        // The face on screen is calm whatever the save holds; isDirty leaves it out of the
        // comparison.
        mainCharacter.FaceState = "normal";
    } catch (const std::exception& e) {
        DebugLog::Error(std::string("Error while loading ") + e.what());
    }
}

void WardrobeViewModel::AddWardrobeLooks(clothingCharData& data) {
    data.BodyState.itemList.push_back({"", "default"});
    data.FaceState.itemList.push_back({"", "normal"});
    // SaveState puts this face on just before leaving, so its picture has to be among those
    // requested.
    data.FaceState.itemList.push_back({"", "wide_smile"});
}

void WardrobeViewModel::AddCurrentLook() {
    // The current look is always among the offered items, named where the story named it.
    AssetRequestBuilder::AddAllCharacterLayers(mainCharacterData, mainCharacter);
    // Cleaning follows the adding, since the current look is often in the list already. It must
    // also run before AddNothingChoices, whose items have the empty paths that cleaning removes.
    AssetRequestBuilder::CleanDuplicatesInActorLayers(mainCharacterData);
}

void WardrobeViewModel::AddNothingChoices() {
    // Wearing no trinket and no make-up are choices too.
    auto& trinkets = mainCharacterData.Trinkets.itemList;
    // At the front, so a character with an empty Trinkets path is found at position 0: the paths
    // a, b become "", a, b.
    trinkets.insert(trinkets.begin(), clothingItemData{kNothing, ""});
    auto& makeUp = mainCharacterData.MakeUp.itemList;
    // The empty name makes BodyAndMakeUpName show the body alone. This entry also keeps the
    // make-up list from being empty, and its size is the divisor in SwitchElement.
    makeUp.insert(makeUp.begin(), clothingItemData{"", ""});
}

void WardrobeViewModel::OnLocalizationLoaded(const LoadedAsset& localization) {
    TextAssetPtr text = localization.Text();
    // The sheet stays registered until one of the exits removes it by the same name.
    if (text && deps_.texts) deps_.texts->AddSheet(text->text, "wardrobe");
}

void WardrobeViewModel::OnLoadFinished() {
    loading_ = false;
    if (deps_.loadingView) deps_.loadingView->StopLoading();
    // The lists must be complete before SwitchCategory works out positions in them; an insertion
    // afterwards would shift every index by one.
    AddNothingChoices();
    SwitchCategory(BodyAndMakeUp);
    Json data = Json::object();
    data["storyTag"] = storyTag;
    LogsManager::SendLog(LogType::WARDROBE_OPEN, data);
    if (deps_.scheduler) deps_.scheduler->Start(wardrobeView->WardrobeStart(background, music, mainCharacter));
}

float WardrobeViewModel::loadingProgress() {
    // The preload fills the second half of the bar: a loader progress of 0.5 gives 0.75. Without a
    // loader it stays at 0.5.
    return deps_.loader ? deps_.loader->GetLoadingProgress() * 0.5f + 0.5f : 0.5f;
}

std::string WardrobeViewModel::loadingStatus() { return Text("Подготавливаем гардероб..."); }

// [SECTION] dressing

bool WardrobeViewModel::isDirty() const {
    SaveFile* save = Save();
    Character* saved = save ? SavedCharacter(*save) : nullptr;
    // With no saved character there is nothing to differ from, so the look counts as unchanged.
    if (!saved) return false;
    // The face is the wardrobe's own (it shows the character calm), not a choice of the player.
    Character compared = *saved;
    compared.FaceState = mainCharacter.FaceState;
    return !compared.EqualsState(mainCharacter);
}

clothingCategoty* WardrobeViewModel::ListOf(int32_t category) {
    // Category 0 has no single list, since it combines two, and yields null; callers handle it
    // before they dereference the result. ValueOf must cover the same categories, because the two
    // are used as a pair.
    switch (category) {
        case Hair: return &mainCharacterData.HairState;
        case Clothes: return &mainCharacterData.Clothes;
        case Trinkets: return &mainCharacterData.Trinkets;
        default: return nullptr;
    }
}

std::string* WardrobeViewModel::ValueOf(int32_t category) {
    switch (category) {
        case Hair: return &mainCharacter.HairState;
        case Clothes: return &mainCharacter.Clothes;
        case Trinkets: return &mainCharacter.Trinkets;
        default: return nullptr;
    }
}

std::vector<bool> WardrobeViewModel::ColourAvailability() const {
    std::vector<bool> available;
    // One flag per supported colour, in the same order. The answer depends on the hairstyle worn,
    // so it is asked again whenever that changes; without the asset service each flag is false.
    for (const std::string& colour : supportedColours) {
        available.push_back(deps_.assets &&
                            deps_.assets->HasCharacterHair(mainCharacter.path, mainCharacter.HairState, colour));
    }
    return available;
}

std::string WardrobeViewModel::BodyAndMakeUpName(size_t body, size_t makeUp) const {
    const auto& bodies = mainCharacterData.BodyType.itemList;
    const auto& makeUps = mainCharacterData.MakeUp.itemList;
    std::string name = body < bodies.size() ? Text(bodies[body].showName) : std::string();
    // A make-up without a name adds nothing, so the caption is then just the body's name.
    if (makeUp < makeUps.size() && !makeUps[makeUp].showName.empty()) name += " + " + Text(makeUps[makeUp].showName);
    return name;
}

void WardrobeViewModel::SwitchCategory(int32_t categoryID) {
    // Keeps currentCategory within 0 to 3, which the unchecked ListOf and ValueOf results rely on.
    if (categoryID < BodyAndMakeUp || categoryID > Trinkets) return;
    // The colour panel is closed for every category and opened again below for hair only.
    wardrobeView->ShowColourPanel(false, std::vector<bool>(supportedColours.size(), false));
    wardrobeView->ShowArrows(true);
    currentCategory = categoryID;
    wardrobeView->UpdateCategoryIcon(categoryID);
    if (categoryID == BodyAndMakeUp) {
        const auto& bodies = mainCharacterData.BodyType;
        const auto& makeUps = mainCharacterData.MakeUp;
        // A path that is not in the list falls back to the first entry.
        const size_t i = Find(bodies, mainCharacter.BodyType).value_or(0);
        const size_t j = Find(makeUps, mainCharacter.MakeUp).value_or(0);
        wardrobeView->ShowArrows(bodies.itemList.size() + makeUps.itemList.size() > 1);
        // One number stands for the pair, with make-up changing fastest: with 3 make-ups, body 2
        // and make-up 1 give 1 + 2 * 3 = 7. SwitchElement splits it the same way, so both must
        // change together.
        currentItem = int32_t(j + i * makeUps.itemList.size());
        wardrobeView->UpdateHero(mainCharacter, BodyAndMakeUpName(i, j));
        return;
    }
    if (categoryID == Hair) {
        std::vector<bool> available = ColourAvailability();
        wardrobeView->ShowColourPanel(true, available);
        // Stays -1 when the character's colour is not among the supported ones.
        currentSubItem = -1;
        for (size_t k = 0; k < supportedColours.size(); ++k) {
            if (supportedColours[k] == mainCharacter.HairType) {
                currentSubItem = int32_t(k);
                break;
            }
        }
        wardrobeView->UpdateColourButtons(currentSubItem);
    }
    // Only categories 1 to 3 get here, so ListOf is not null.
    const clothingCategoty& list = *ListOf(categoryID);
    wardrobeView->ShowArrows(list.itemList.size() > 1);
    std::string name = kNothing;
    // When the worn item is not in the list, stepping starts from position 0 while the look itself
    // is left alone.
    currentItem = 0;
    if (std::optional<size_t> at = Find(list, *ValueOf(categoryID))) {
        currentItem = int32_t(*at);
        name = list.itemList[*at].showName;
    }
    wardrobeView->UpdateHero(mainCharacter, name);
}

void WardrobeViewModel::SwitchElement(bool isRight) {
    if (leaving_) return;
    const size_t makeUps = mainCharacterData.MakeUp.itemList.size();
    // Category 0 steps through every pairing: 2 bodies and 3 make-ups make 6 positions.
    const size_t count = currentCategory == BodyAndMakeUp ? mainCharacterData.BodyType.itemList.size() * makeUps
                                                          : ListOf(currentCategory)->itemList.size();
    // Also protects the division below, because an empty make-up list makes the count 0.
    if (count == 0) return;
    if (isRight) {
        // Stepping wraps at both ends: of 5 items, right from 4 gives 0 and left from 0 gives 4.
        currentItem = currentItem + 1 >= int32_t(count) ? 0 : currentItem + 1;
    } else {
        currentItem = currentItem - 1 < 0 ? int32_t(count) - 1 : currentItem - 1;
    }
    std::string name;
    if (currentCategory == BodyAndMakeUp) {
        // Undoes the numbering of SwitchCategory: with 3 make-ups, position 7 is body 7 / 3 = 2
        // and make-up 7 % 3 = 1.
        const size_t body = size_t(currentItem) / makeUps, makeUp = size_t(currentItem) % makeUps;
        mainCharacter.BodyType = mainCharacterData.BodyType.itemList[body].path;
        mainCharacter.MakeUp = mainCharacterData.MakeUp.itemList[makeUp].path;
        name = BodyAndMakeUpName(body, makeUp);
    } else {
        const clothingItemData& item = ListOf(currentCategory)->itemList[size_t(currentItem)];
        *ValueOf(currentCategory) = item.path;
        name = item.showName;
        // Another hairstyle may come in other colours, so the panel is refreshed; HairType keeps
        // its value.
        if (currentCategory == Hair) wardrobeView->ShowColourPanel(true, ColourAvailability());
    }
    wardrobeView->SetIsDirtyFlag(isDirty());
    wardrobeView->UpdateHero(mainCharacter, name);
}

void WardrobeViewModel::SwitchSubItem(int32_t subItemID) {
    if (leaving_ || subItemID < 0 || subItemID >= int32_t(supportedColours.size())) return;
    currentSubItem = subItemID;
    mainCharacter.HairType = supportedColours[size_t(subItemID)];
    wardrobeView->UpdateColourButtons(subItemID);
    wardrobeView->SetIsDirtyFlag(isDirty());
    // The item's name does not change with the colour, so only the figure is redrawn.
    wardrobeView->leftHeroView->UpdateChar(&mainCharacter);
}

void WardrobeViewModel::SaveState() {
    if (leaving_) return;
    try {
        SaveFile* save = Save();
        // Copied before the smile is put on below, so the smile is for the screen only.
        if (Character* saved = save ? SavedCharacter(*save) : nullptr) saved->CopyFrom(mainCharacter);
    } catch (const std::exception& e) {
        DebugLog::Error(std::string("Error while saving ") + e.what());
    }
    wardrobeView->SetIsDirtyFlag(isDirty());
    if (deps_.playerData) deps_.playerData->UpdateGameClient();
    mainCharacter.FaceState = "wide_smile";
    wardrobeView->leftHeroView->UpdateChar(&mainCharacter);
    Leave();
}

void WardrobeViewModel::ReturnState() {
    if (leaving_) return;
    // The saved look replaces the edits; the items are offered as they were.
    LoadSaveFile();
    // The same order as on loading: current look, cleaning, then the empty choices.
    AddCurrentLook();
    AddNothingChoices();
    // The lists were rebuilt, so the old position may no longer fit; this finds the restored item
    // again and redraws the figure.
    SwitchCategory(currentCategory);
    wardrobeView->SetIsDirtyFlag(isDirty());
    Leave();
}

void WardrobeViewModel::SetMusicSetting(bool enabled) {
    wardrobeView->audioView->TryPlayMusic(enabled ? music : std::string("None"));
}

// [SECTION] leaving

void WardrobeViewModel::Leave() {
    // One way out: a second press while the scene fades would load the next scene twice.
    leaving_ = true;
    if (deps_.scheduler) deps_.scheduler->Start(WaitForSecondsAndExit());
}

Routine WardrobeViewModel::WaitForSecondsAndExit() {
    // The final look stays in view for a moment before the fade begins.
    co_await WaitSeconds(0.3);
    wardrobeView->blackFadeView->PerfromActionThroughFade([this] { ExitToPrevScene(); }, 2.0);
}

void WardrobeViewModel::ExitToPrevScene() {
    // Without player data the menu counts as the last scene, so an empty returnScene leads there.
    const std::string last = deps_.playerData ? deps_.playerData->LastVisitedScene() : std::string(kMenuScene);
    // returnScene comes first. When it is empty, a last scene of "Menu" leads back to the menu and
    // any other one to the story scene.
    const std::string target =
        !returnScene.empty() ? returnScene : (last == kMenuScene ? kMenuScene : storySceneAddress);
    if (target == kMenuScene) {
        ExitToMenu();
        return;
    }
    if (deps_.texts) deps_.texts->RemoveSheet("wardrobe");
    // The active scene's name is read before LoadScene, while it is still the scene being left.
    if (deps_.playerData && deps_.navigator) deps_.playerData->SetLastVisitedScene(deps_.navigator->ActiveSceneName());
    if (deps_.navigator) deps_.navigator->LoadScene(target);
}

void WardrobeViewModel::LeaveToMenu() {
    if (leaving_) return;
    // Set here because this way out skips Leave and its fade; a second press, a save or a return
    // then does nothing.
    leaving_ = true;
    if (deps_.playerData) deps_.playerData->UpdateGameClient();
    ExitToMenu();
}

void WardrobeViewModel::ExitToMenu() {
    // No check of leaving_ here: both callers arrive with it already set.
    if (deps_.texts) deps_.texts->RemoveSheet("wardrobe");
    if (deps_.playerData && deps_.navigator) deps_.playerData->SetLastVisitedScene(deps_.navigator->ActiveSceneName());
    if (deps_.navigator) deps_.navigator->LoadScene(kMenuScene);
}

}  // namespace lumen
