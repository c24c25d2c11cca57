// The three drag-and-drop games, on the shared dragging rule: MiniGameGriGri (a talisman of
// three items on a cloth), MiniGamePopCorn (popcorn into a bucket), TeaMiniGame (three
// ingredients into a pot).
#pragma once

#include <string>
#include <vector>

#include "minigames/drag_rule.h"
#include "minigames/first_touch.h"
#include "minigames/mini_game_base.h"
#include "minigames/mini_game_pictures.h"
#include "platform/ui/image_element.h"

namespace lumen {

class Scene;

/// What the drag games share: the first touch read once per frame and the dragging rule; no
/// reaction once the game has ended.
class DragGame : public MiniGameBase {
public:
    void Update(const FrameTime& time) override;

protected:
    DragGame(Scene& scene, std::string game);
    /// A picture element of the game at `position` (canvas units from the screen's centre).
    ImageElement& Piece(const char* name, Vec2 position, Vec2 size, Color plain, const std::string& picture);

    Element* root_ = nullptr;
    FirstTouch touch_;
    DragRule rule_;
    MiniGamePictures pictures_;
};

struct MiniGameGriGriItem {
    ImageElement* item = nullptr;
    /// 1 a sun item, 2 a moon item, 3 a protective item; other values plain.
    int32_t type = 0;
    bool canBeMoved = true;
};

class MiniGameGriGri : public DragGame {
public:
    static constexpr int32_t kSun = 1;
    static constexpr int32_t kMoon = 2;
    static constexpr int32_t kProtective = 3;
    static constexpr int32_t kAchievement = 42;
    static constexpr const char* kStartText =
        "ИНТЕРАКТИВ: Перетащи три предмета на кусок ткани, чтобы создать талисман.";
    static constexpr const char* kProtectText = "Нгози: Обязательно добавь что-нибудь для защиты от зла";
    static constexpr const char* kAchievementText = "Зло не пройдёт";

    explicit MiniGameGriGri(Scene& scene);

    ImageElement* bucket = nullptr;
    std::vector<MiniGameGriGriItem> items;
    std::vector<MiniGameGriGriItem> itemsInside;
    float distanceTouch = 110.0f;
    float distanceToBucket = 230.0f;

    void Start() override;

private:
    void TrySetInBucket(const MiniGameGriGriItem& item);
    void FillBucket();
};

class MiniGamePopCorn : public DragGame {
public:
    static constexpr int32_t kProposal = 17;

    explicit MiniGamePopCorn(Scene& scene);

    ImageElement* bucket = nullptr;
    ImagePtr bucketFull;
    std::vector<ImageElement*> popcorns;
    float distanceTouch = 90.0f;
    float distanceToBucket = 220.0f;

private:
    void FillBucket();
};

class TeaMiniGame : public DragGame {
public:
    enum class IngredientType { Good = 0, Bad = 1 };
    struct Ingredient {
        ImageElement* element = nullptr;
        IngredientType _ingredientType = IngredientType::Good;
        Vec2 StartPosition;
    };
    static constexpr double DestroyTime = 4.0;
    static constexpr int32_t IngredientsToEndGame = 3;
    static constexpr int32_t kProposal = 16;
    static constexpr const char* kStartText =
        "ИНТЕРАКТИВ: Подбрось в котёл три подходящих ингредиента — сварим правильный чай.";

    explicit TeaMiniGame(Scene& scene);

    static constexpr const char* kTutorialText =
        "Тебе нужно положить три ингредиента в котёл. Будь внимательнее, не все они полезные.";
    static constexpr const char* kBadEndText = "Это невкусный чай";
    std::string _tutorialText = kTutorialText;
    std::string _badEndText = kBadEndText;
    float DistanceTouch = 100.0f;
    float DistanceToPot = 300.0f;
    std::vector<Ingredient> _ingredients;
    ImageElement* _potTransform = nullptr;
    bool _canDragIngredients = true;
    std::string _greenSteam = "steam_green";
    std::string _bubblesSteam = "bubbles";
    Element* _particlesSpawnPosition = nullptr;
    int32_t _badIngredientsCounter = 0;
    int32_t _ingredientsAdded = 0;
    bool firstTouch = false;

    void Start() override;

private:
    void InPot(Element& element);
    void CreateParticle(const std::string& particles);
    void Result();
};

}  // namespace lumen
