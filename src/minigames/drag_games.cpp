// [SECTION] shared  [SECTION] talisman  [SECTION] popcorn  [SECTION] tea
#include "minigames/drag_games.h"

#include <algorithm>

#include "minigames/mini_game_ui.h"
#include "platform/debug_log.h"
#include "platform/ui/engine.h"
#include "platform/ui/particle_effect.h"
#include "platform/ui/particle_library.h"
#include "platform/ui/scene.h"
#include "story/story_runtime.h"

namespace lumen {

// [SECTION] shared

DragGame::DragGame(Scene& scene, std::string game) : MiniGameBase(scene.GetEngine()), pictures_(std::move(game)) {
    root_ = &scene.Root();
    MiniGameUi::Backdrop(*root_);
}

// The element shows the plain colour until its picture arrives, so a game can be played before its
// pictures are loaded. It is no input target because DragRule finds pieces by distance to the
// touch, not by hit testing.
ImageElement& DragGame::Piece(const char* name, Vec2 position, Vec2 size, Color plain, const std::string& picture) {
    auto& piece = root_->Add<ImageElement>();
    piece.SetName(name);
    piece.Place({0.5f, 0.5f}, position, size);
    piece.SetColor(plain);
    piece.SetInputTarget(false);
    ImageElement* shown = &piece;
    std::weak_ptr<Element> alive = piece.weak_from_this();
    pictures_.Request(picture, [shown, alive](ImagePtr image) {
        // Dropped pieces are gone by the time a late picture comes.
        if (alive.expired()) return;
        shown->SetImage(std::move(image));
        shown->SetColor(Color::White());
    });
    return piece;
}

// Pictures are still delivered after the end, while touches are no longer read. During the delay
// of EndGameWithDelay gameEnded is still false, so dragging goes on and each game must cope with
// late drops itself.
void DragGame::Update(const FrameTime&) {
    pictures_.Update();
    if (gameEnded) return;
    rule_.Update(touch_.Read(GetEngine().Input(), GetScene().Root()));
}

// [SECTION] talisman

MiniGameGriGri::MiniGameGriGri(Scene& scene) : DragGame(scene, "talisman") {
    bucket = &Piece("bucket", {0.0f, -420.0f}, {520.0f, 360.0f}, Color::FromRgba8(180, 140, 100), "cloth");
    // Two rows of items above the cloth: sun, moon, protective and plain ones.
    const struct {
        const char* picture;
        int32_t type;
        Vec2 position;
    } kItems[] = {
        {"sun_feather", kSun, {-320.0f, 520.0f}},
        {"moon_stone", kMoon, {0.0f, 520.0f}},
        {"eye_amulet", kProtective, {320.0f, 520.0f}},
        {"shell", 0, {-320.0f, 200.0f}},
        {"sun_seed", kSun, {0.0f, 200.0f}},
        {"iron_nail", kProtective, {320.0f, 200.0f}},
    };
    for (const auto& entry : kItems) {
        ImageElement& item = Piece(("item" + std::to_string(items.size())).c_str(), entry.position, {200.0f, 200.0f},
                                   entry.type == kSun          ? Color::FromRgba8(240, 190, 60)
                                   : entry.type == kMoon       ? Color::FromRgba8(120, 140, 230)
                                   : entry.type == kProtective ? Color::FromRgba8(90, 180, 120)
                                                               : Color::FromRgba8(200, 200, 200),
                                   entry.picture);
        item.SetName("item" + std::to_string(items.size()));
        // The first child is the item's shadow, the second its glow (hidden when it may not move).
        auto& shadow = item.Add<ImageElement>();
        shadow.SetName("shadow");
        shadow.Place({0.5f, 0.0f}, {0.0f, 10.0f}, {150.0f, 24.0f});
        shadow.SetColor(Color::FromRgba8(0, 0, 0, 60));
        shadow.SetInputTarget(false);
        shadow.SetAsFirstSibling();
        // TrySetInBucket hides the glow by its index, children[1], so adding another child before
        // it would hide the wrong element.
        auto& glow = item.Add<ImageElement>();
        glow.SetName("glow");
        glow.Stretch(-12.0f);
        glow.SetColor(Color::FromRgba8(255, 240, 180, 50));
        glow.SetInputTarget(false);
        items.push_back({&item, entry.type, true});
    }
    rule_.touchDistance = distanceTouch;
    rule_.dropDistance = distanceToBucket;
    rule_.target = bucket;
    // The rule asks for this list each time a touch begins, so an item locked by TrySetInBucket
    // can't be picked up from the next touch on.
    rule_.draggable = [this] {
        std::vector<Element*> movable;
        for (const MiniGameGriGriItem& i : items) {
            if (i.canBeMoved) movable.push_back(i.item);
        }
        return movable;
    };
    rule_.onDrop = [this](Element& dropped) {
        auto it =
            std::find_if(items.begin(), items.end(), [&](const MiniGameGriGriItem& i) { return i.item == &dropped; });
        if (it == items.end()) return;
        // Copied because the erase invalidates the iterator. The entry leaves the list before its
        // element is destroyed, so the draggable list no longer offers it.
        const MiniGameGriGriItem item = *it;
        items.erase(it);
        item.item->Destroy();
        TrySetInBucket(item);
    };
}

void MiniGameGriGri::Start() { TryToShowInfoWithDelay(kStartText); }

// Counts the items on the cloth and acts at exactly two and exactly three. Example: sun_feather
// and then shell make two without protection, so moon_stone and sun_seed are locked, and
// eye_amulet and iron_nail stay movable. Dropping eye_amulet makes three, which raises "sun" by 1
// and ends the game.
void MiniGameGriGri::TrySetInBucket(const MiniGameGriGriItem& item) {
    // The stored copy still points to an element already given to Destroy, so entries of
    // itemsInside may be read for their type but not through their item pointer.
    itemsInside.push_back(item);
    auto protective = [](const MiniGameGriGriItem& i) { return i.type == kProtective; };
    // With no protective item used yet, both of them are still among the remaining items, so the
    // lock leaves a way to finish.
    if (itemsInside.size() == 2 && std::none_of(itemsInside.begin(), itemsInside.end(), protective)) {
        TryShowInfo(kProtectText);
        // The third item must protect: the others can no longer be moved.
        for (MiniGameGriGriItem& rest : items) {
            if (protective(rest)) continue;
            rest.canBeMoved = false;
            const auto& children = rest.item->Children();
            if (children.size() > 1) children[1]->SetVisible(false);
            rest.item->SetColor(Color::FromRgba8(128, 128, 128));
        }
    }
    // Compared with == so that a fourth item dropped during the end delay gives no second reward.
    if (itemsInside.size() == 3) {
        auto any = [&](int32_t type) {
            return std::any_of(itemsInside.begin(), itemsInside.end(),
                               [type](const auto& i) { return i.type == type; });
        };
        // Each kind counts once however many were used: sun_feather, sun_seed and iron_nail raise
        // "sun" by 1, not 2. A sun item together with a moon item raises both variables.
        if (any(kSun)) ChangeVariable("sun", 1);
        if (any(kMoon)) ChangeVariable("moon", 1);
        FillBucket();
    }
}

// The achievement is requested at once, and the game ends 3 seconds later, which leaves time for
// the notice.
void MiniGameGriGri::FillBucket() {
    AddAchivement(kAchievement, kAchievementText);
    EndGameWithDelay();
}

// [SECTION] popcorn

MiniGamePopCorn::MiniGamePopCorn(Scene& scene) : DragGame(scene, "popcorn") {
    bucket = &Piece("bucket", {0.0f, -480.0f}, {360.0f, 420.0f}, Color::FromRgba8(220, 60, 60), "bucket");
    // Requested up front and kept aside, so that the swap in FillBucket needs no loading at that
    // moment.
    pictures_.Request("bucket_full", [this](ImagePtr image) { bucketFull = std::move(image); });
    const Vec2 places[] = {{-360.0f, 520.0f}, {-120.0f, 640.0f}, {140.0f, 560.0f},
                           {380.0f, 660.0f},  {-260.0f, 260.0f}, {260.0f, 300.0f}};
    for (Vec2 at : places) {
        ImageElement& piece = Piece("popcorn", at, {130.0f, 130.0f}, Color::FromRgba8(250, 240, 200), "popcorn");
        piece.SetName("popcorn" + std::to_string(popcorns.size()));
        popcorns.push_back(&piece);
    }
    rule_.touchDistance = distanceTouch;
    rule_.dropDistance = distanceToBucket;
    rule_.target = bucket;
    // Copies the list with each pointer converted to its base type. Dropped pieces have already
    // been erased from popcorns, so what is left is what may be picked up.
    rule_.draggable = [this] { return std::vector<Element*>(popcorns.begin(), popcorns.end()); };
    rule_.onDrop = [this](Element& dropped) {
        auto it = std::find(popcorns.begin(), popcorns.end(), &dropped);
        if (it == popcorns.end()) return;
        // Erased before Destroy so the list holds no pointer to a destroyed piece. It also makes
        // the empty check below true exactly once, at the sixth piece, so FillBucket runs a single
        // time.
        popcorns.erase(it);
        dropped.Destroy();
        if (popcorns.empty()) FillBucket();
    };
}

void MiniGamePopCorn::FillBucket() {
    // If the full picture hasn't arrived by now, the bucket keeps the look it has.
    if (bucketFull) bucket->SetImage(bucketFull);
    // Sent directly: no proposal card, only the refetch when it ends.
    if (StoryServer* server = StoryRuntime::Server()) {
        // The callback ignores the result, so the data is fetched again after a failure too. It
        // looks the server up anew instead of keeping the pointer, which may no longer be valid
        // when the answer comes.
        server->GetAchievement(kProposal, true, false, [](bool) {
            if (StoryServer* s = StoryRuntime::Server()) s->FetchGameServer();
        });
    }
    EndGameWithDelay();
}

// [SECTION] tea

TeaMiniGame::TeaMiniGame(Scene& scene) : DragGame(scene, "tea") {
    _potTransform = &Piece("pot", {0.0f, -460.0f}, {480.0f, 400.0f}, Color::FromRgba8(70, 70, 80), "pot");
    // A child of the pot, so the effects that CreateParticle puts under it are placed relative to
    // the pot.
    auto& spawn = _potTransform->Add<Element>("particlesSpawnPosition");
    spawn.Place({0.5f, 1.0f}, {0.0f, 0.0f}, {200.0f, 200.0f});
    _particlesSpawnPosition = &spawn;
    const struct {
        const char* picture;
        IngredientType type;
        Vec2 position;
    } kIngredients[] = {
        {"mint", IngredientType::Good, {-340.0f, 560.0f}}, {"pepper", IngredientType::Bad, {0.0f, 560.0f}},
        {"lemon", IngredientType::Good, {340.0f, 560.0f}}, {"mushroom", IngredientType::Bad, {-340.0f, 220.0f}},
        {"honey", IngredientType::Good, {0.0f, 220.0f}},   {"salt", IngredientType::Bad, {340.0f, 220.0f}},
    };
    for (const auto& entry : kIngredients) {
        ImageElement& element =
            Piece("ingredient", entry.position, {190.0f, 190.0f},
                  entry.type == IngredientType::Good ? Color::FromRgba8(120, 200, 120) : Color::FromRgba8(200, 110, 90),
                  entry.picture);
        element.SetName(std::string("ingredient_") + entry.picture);
        _ingredients.push_back({&element, entry.type, entry.position});
    }
    rule_.touchDistance = DistanceTouch;
    rule_.dropDistance = DistanceToPot;
    // Unlike the other two games, the limit itself is a miss: an ingredient let go exactly 300
    // units from the pot stays outside, one at 299 goes in.
    rule_.strictDrop = true;
    rule_.target = _potTransform;
    rule_.draggable = [this] {
        std::vector<Element*> movable;
        // An empty list means nothing can be picked up, which closes the game to new drags once
        // the third ingredient is in.
        if (!_canDragIngredients) return movable;
        for (const Ingredient& i : _ingredients) movable.push_back(i.element);
        return movable;
    };
    rule_.onPickUp = [this](Element&) {
        // The tutorial text waits for the first ingredient picked up; a touch that hits none
        // doesn't use it up.
        if (firstTouch) return;
        firstTouch = true;
        TryShowInfo(_tutorialText);
    };
    rule_.onDrop = [this](Element& dropped) { InPot(dropped); };
}

void TeaMiniGame::Start() { TryToShowInfoWithDelay(kStartText); }

// Takes one ingredient, shows its effect and ends the game at the third. Example: mint, pepper and
// honey give _ingredientsAdded 3 and _badIngredientsCounter 1, so Result shows the bad-end text.
void TeaMiniGame::InPot(Element& dropped) {
    auto it = std::find_if(_ingredients.begin(), _ingredients.end(),
                           [&](const Ingredient& i) { return i.element == &dropped; });
    if (it == _ingredients.end() || !_canDragIngredients) return;
    // The type is needed after the erase, which invalidates the iterator.
    const Ingredient ingredient = *it;
    _ingredients.erase(it);
    if (ingredient._ingredientType == IngredientType::Bad) {
        ++_badIngredientsCounter;
        CreateParticle(_greenSteam);
    } else {
        CreateParticle(_bubblesSteam);
    }
    ++_ingredientsAdded;
    dropped.Destroy();
    if (_ingredientsAdded >= IngredientsToEndGame) {
        // Set before Result, because the game runs on for the 3 seconds of the end delay and a
        // fourth ingredient would otherwise call Result again.
        _canDragIngredients = false;
        Result();
    }
}

// Plays a named effect over the pot and removes it after DestroyTime. An unknown name costs a
// warning and the effect, while the ingredient still counts.
void TeaMiniGame::CreateParticle(const std::string& particles) {
    std::shared_ptr<ParticleEffect> effect = ParticleLibrary::BuiltIn().Create(particles);
    if (!effect) {
        DebugLog::Warning("mini game tea: no particle effect " + particles);
        return;
    }
    effect->Stretch();
    _particlesSpawnPosition->Adopt(effect);
    effect->Play();
    // A weak reference, so the timer neither keeps the effect alive nor touches one that has gone
    // within the 4 seconds.
    std::weak_ptr<ParticleEffect> made = effect;
    WaitForTimeBeforeAction(DestroyTime, [made] {
        if (auto e = made.lock()) e->Destroy();
    });
}

// A single bad ingredient is enough for the bad end. Just three good ones bring the proposal and
// the variable change, and both outcomes end the game after the same delay.
void TeaMiniGame::Result() {
    if (_badIngredientsCounter == 0) {
        AddAchivementProposed(kProposal);
        ChangeVariable("uvazhenie", 1);
    } else {
        TryShowInfo(_badEndText);
    }
    EndGameWithDelay();
}

}  // namespace lumen
