// The falling-blocks mini-game's scene: the board of TetrisBoard drawn as 200 cells (black
// filled, white empty), the buttons bound to its operations, the score, the pause and end
// panels. On the desktop the arrow keys move (left, right), rotate (up) and speed the fall
// (down or space, while held); Escape pauses and continues.
#pragma once

#include <string>
#include <vector>

#include "minigames/mini_game_base.h"
#include "minigames/mini_game_pictures.h"
#include "minigames/tetris_board.h"
#include "platform/event.h"
#include "platform/ui/button.h"
#include "platform/ui/image_element.h"
#include "platform/ui/input_system.h"
#include "platform/ui/text_element.h"

namespace lumen {

class Scene;

class TetrisMG : public MiniGameBase {
public:
    static constexpr int32_t row = TetrisBoard::row;
    static constexpr int32_t col = TetrisBoard::col;
    /// Cell spacing in the board's own units.
    static constexpr float kCellStep = 18.0f;
    static constexpr int32_t kWinAchievement = 20;
    static constexpr const char* kStartText = "ИНТЕРАКТИВ: Перемещай падающие блоки, чтобы они образовали линию.";
    static constexpr const char* kRecordText = "Тебе удалось побить рекорд!";
    static constexpr const char* kRecordRewardText = "Тебе удалось побить рекорд! На твой счёт начислено 10 монет.";
    static constexpr const char* kPauseLabel = "Пауза";
    static constexpr const char* kContinueLabel = "Продолжить";
    static constexpr const char* kExitLabel = "Выйти из игры";

    TetrisMG(Scene& scene, MiniGameRandom random);

    TetrisBoard board;
    std::vector<ImageElement*> pixelsObjects;
    /// The template cell at the top-left corner; destroyed once the 200 copies are made.
    ImageElement* Pixel = nullptr;
    Element* boardRoot = nullptr;
    TextElement* scoreText = nullptr;
    ImageElement* EndScreen = nullptr;
    TextElement* endScreenText = nullptr;
    ImageElement* PauseScreen = nullptr;
    Button* leftButton = nullptr;
    Button* rightButton = nullptr;
    Button* rotateButton = nullptr;
    Button* speedButton = nullptr;
    Button* pauseButton = nullptr;
    Button* continueButton = nullptr;
    Button* exitButton = nullptr;
    MiniGamePictures pictures{"tetris"};

    // Bound to the controls.
    void MoveLeft();
    void MoveRight();
    void Rotate();
    void SpeedButton(bool isPressed);
    void PauseButton();
    void ContinueGame();
    void ExiToMenu();

    void DrawPixels();
    void Start() override;
    void Update(const FrameTime& time) override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void Build(Element& root);
    void GameEnd();
    void OnKey(const KeyEventData& key);
    /// The controls under the pause or end panel cannot be reached.
    bool ControlsCovered() const;
    void ShowScore();

    SubscriptionId keySubscription_ = 0;
    SubscriptionId focusSubscription_ = 0;
    ImagePtr cellPicture_;
};

}  // namespace lumen
