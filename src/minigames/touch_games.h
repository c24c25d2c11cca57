// The two other touch games: MiniGameShakingBag (shake a bag until it opens and a purse falls
// out) and DiggingMiniGame (rub the ground to uncover fossils and collect them).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "minigames/first_touch.h"
#include "minigames/mini_game_base.h"
#include "minigames/mini_game_pictures.h"
#include "platform/ui/image_element.h"

namespace lumen {

class AudioOutput;
class ParticleEffect;
class Scene;

class MiniGameShakingBag : public MiniGameBase {
public:
    static constexpr const char* kStartText =
        "ИНТЕРАКТИВ: Коснись сумочки и перемещай её по экрану. Посмотрим, что из неё выпадет.";

    explicit MiniGameShakingBag(Scene& scene);

    ImageElement* bag = nullptr;
    ImagePtr bagOpenedTexture;
    ImageElement* purse = nullptr;
    Vec2 lastPos;
    /// Canvas units the bag must travel for one shake.
    float distance = 120.0f;
    int32_t count = 0;
    /// Shakes past which the bag opens.
    int32_t maxCount = 12;
    bool bagOpened = false;
    MiniGamePictures pictures{"bag"};

    void Start() override;
    void Update(const FrameTime& time) override;

private:
    void OpenBag();
    FirstTouch touch_;
};

enum class FossilType { Gold = 0, Ammonit = 1, Quartz = 2 };

struct FossilData {
    static constexpr int32_t GoldChance = 35;
    static constexpr int32_t QuartzChance = 20;
    ImagePtr _goldSprite, _quartzSprite, _ammonitSprite;
    ImagePtr _goldHoleSprite, _quartzHoleSprite, _ammonitHoleSprite;
};

class Fossil {
public:
    float _percentCompleted = 0.0f;
    const FossilData* _data = nullptr;
    float _dissolveAmount = 1.0f;
    float _diggingSpeed = 0.0f;
    ImageElement* _image = nullptr;
    /// What is left of the ground over the fossil: its opacity is _DissolveAmount.
    ImageElement* _cover = nullptr;
    FossilType _type = FossilType::Ammonit;
    bool _completed = false;
    bool _collected = false;

    static FossilType TypeOf(int32_t chance);
    void Initialize(const FossilData* data, int32_t chance, float digTimeRequired, float angle);
    /// One frame of rubbing.
    void Digging(float deltaTime);
    void Collect(std::map<FossilType, int32_t>& collectedCounter);
    void CreateHole();
    void UpdateDissolve();
    /// The picture of its kind (its hole once collected), when the pictures are in.
    void ShowPicture();
};

class DiggingMiniGame : public MiniGameBase {
public:
    static constexpr const char* kStartText =
        "ИНТЕРАКТИВ: Водите пальцем по экрану, чтобы найти что-то ценное. У вас три попытки.";
    static constexpr const char* kGoldText = "Золотоискатель";
    static constexpr const char* kAmmonitText = "Палеонтолог";
    static constexpr const char* kQuartzText = "Геолог";

    DiggingMiniGame(Scene& scene, MiniGameRandom random);

    std::map<FossilType, int32_t> _collectedDic = {
        {FossilType::Gold, 0}, {FossilType::Quartz, 0}, {FossilType::Ammonit, 0}};
    int32_t _collectedItems = 0;
    std::vector<std::unique_ptr<Fossil>> _fossils;
    float _digTimeRequired = 2.0f;
    /// Screen pixels.
    float _diggingDistance = 150.0f;
    float _collectingDistance = 100.0f;
    FossilData _fossilData;
    AudioOutput* _diggingSoundSource = nullptr;
    std::shared_ptr<ParticleEffect> _particles;
    MiniGamePictures pictures{"digging"};

    void Start() override;
    void Update(const FrameTime& time) override;

private:
    void CreateRandomFossils();
    void PlayDiggingSounds(bool value);
    void ShowParticles(bool active, Vec2 position);
    void Result();
    /// A fossil's distance from the touch in screen pixels.
    float ScreenDistance(const Fossil& fossil, Vec2 touchCanvas) const;

    MiniGameRandom random_;
    FirstTouch touch_;
};

}  // namespace lumen
