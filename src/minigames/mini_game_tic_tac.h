// The tic-tac-toe mini-game's scene: nine cell buttons over the board picture, a cross and a
// nought image on each, the computer's crosses one second after its turn begins on a random
// empty cell, the player's noughts by tapping.
#pragma once

#include <vector>

#include "minigames/mini_game_base.h"
#include "minigames/mini_game_pictures.h"
#include "minigames/tic_tac_board.h"
#include "platform/routine.h"
#include "platform/ui/button.h"
#include "platform/ui/image_element.h"

namespace lumen {

class Scene;

class MiniGameTicTac : public MiniGameBase {
public:
    static constexpr int32_t kWinAchievement = 34;
    static constexpr double kThinkSeconds = 1.0;
    static constexpr const char* kStartText = "ИНТЕРАКТИВ: Сыграй партию в крестики-нолики.";
    static constexpr const char* kWinText = "Кто следующий?";

    MiniGameTicTac(Scene& scene, MiniGameRandom random);

    TicTacBoard board;
    std::vector<Button*> cellButtons;
    std::vector<ImageElement*> ticks;
    std::vector<ImageElement*> nulls;
    MiniGamePictures pictures{"tictactoe"};

    /// Bound to the nine cell buttons.
    void PlaceANull(int32_t pos);

    void Start() override;
    void Update(const FrameTime& time) override;

private:
    void Build(Element& root);
    Routine MakeATickMove();
    void SetAMove(int32_t value, int32_t pos);
    void CheckWin(TicTacBoard::Outcome outcome);

    MiniGameRandom random_;
};

}  // namespace lumen
