// The two shooting games: a crosshair swaying on the fixed-rate tick and a shoot button.
// CMShootMG knocks down cans (achievement 30 when all three fall); POShootMG shoots at a target
// and judges the shots by their distance from its centre ("dominance", proposal 420).
#pragma once

#include <string>
#include <vector>

#include "minigames/mini_game_base.h"
#include "minigames/mini_game_pictures.h"
#include "platform/audio_clip.h"
#include "platform/routine.h"
#include "platform/ui/button.h"
#include "platform/ui/image_element.h"

namespace lumen {

class AudioOutput;
class Scene;

/// The crosshair and the shoot button both games share.
class ShootingGame : public MiniGameBase {
public:
    static constexpr const char* kShootLabel = "Выстрел";
    /// Shots left.
    int32_t patrony = 3;
    ImageElement* pricel = nullptr;
    Button* shootButton = nullptr;
    float elapsedTime = 0.0f;
    /// The crosshair's anchored position at the start.
    Vec2 startPosition;

    /// Bound to the shoot button.
    virtual void Shoot() = 0;
    void Start() override;
    void FixedUpdate() override;

protected:
    ShootingGame(Scene& scene, MiniGameRandom random);
    /// Where the crosshair is after `elapsedTime` seconds of sway.
    virtual Vec2 SwayPosition() const = 0;
    virtual void StartText() = 0;
    /// The game's stage: its own units are kStageScale times smaller than the screen's.
    Element* stage = nullptr;
    MiniGameRandom random_;
};

class CMShootMG : public ShootingGame {
public:
    static constexpr int32_t kAchievement = 30;
    static constexpr const char* kStartText = "Вовремя выстрели, чтобы сбить мишень! У тебя всего три попытки!";
    static constexpr const char* kAchievementText = "Меткий Стрелок";
    static constexpr double kFallSeconds = 1.5;

    CMShootMG(Scene& scene, MiniGameRandom random);

    std::vector<ImageElement*> bankas;
    std::vector<bool> hit = std::vector<bool>(3, false);
    float amplitude = 50.0f;
    float frequency = 1.0f;
    MiniGamePictures pictures{"cans"};

    void Shoot() override;
    void Update(const FrameTime& time) override;

private:
    Vec2 SwayPosition() const override;
    void StartText() override;
    void GameFinish();
    Routine CrumbleAndFall(ImageElement* banka);
};

class POShootMG : public ShootingGame {
public:
    static constexpr int32_t kProposal = 420;
    static constexpr float kHitDistance = 50.0f;
    static constexpr const char* kStartText =
        "ИНТЕРАКТИВ: Попади в центр мишени, для этого нажми на экран в нужный момент. У тебя три попытки!";
    static constexpr const char* kBestText = "Вы — блестящий стрелок! Жителям поселения повезло с вами!";
    static constexpr const char* kGoodText = "Вы — блестящий стрелок!";
    static constexpr const char* kMissText = "Вы промазали! Обязательно тренируйтесь, это пригодится в будущем.";

    POShootMG(Scene& scene, MiniGameRandom random);

    /// The bullet-hole marks, one per shot.
    std::vector<ImageElement*> decals;
    /// The crosshair's anchored positions (from the target's centre) at each shot.
    std::vector<Vec2> shootPoints;
    float amplitudeX = 50.0f;
    float amplitudeY = 50.0f;
    float frequencyX = 1.0f;
    float frequencyY = 1.0f;
    /// The shot sound's output.
    AudioOutput* soundPlay = nullptr;
    MiniGamePictures pictures{"target"};

    void Shoot() override;
    void Update(const FrameTime& time) override;

private:
    Vec2 SwayPosition() const override;
    void StartText() override;
    void GameFinish();
};

}  // namespace lumen
