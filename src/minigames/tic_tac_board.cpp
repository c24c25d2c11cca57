/*
 * Finds the result of a noughts and crosses position after each move by testing the eight lines
 * first and a full board second.
 */
#include "minigames/tic_tac_board.h"

#include <algorithm>

namespace lumen {

const std::array<std::array<int32_t, 3>, 8> TicTacBoard::kLines = {{
    {0, 1, 2},
    {3, 4, 5},
    {6, 7, 8},
    {0, 3, 6},
    {1, 4, 7},
    {2, 5, 8},
    {0, 4, 8},
    {2, 4, 6},
}};

TicTacBoard::Outcome TicTacBoard::SetAMove(int32_t value, int32_t pos) {
    // The caller must pass a cell from 0 to 8 that is still empty, since the mark is written
    // without a test.
    cells[size_t(pos)] = value;
    return CheckWin();
}

TicTacBoard::Outcome TicTacBoard::CheckWin() {
    for (const auto& line : kLines) {
        const int32_t v = cells[size_t(line[0])];
        if (v != kEmpty && v == cells[size_t(line[1])] && v == cells[size_t(line[2])]) {
            gameFinished = true;
            return v == kTick ? Outcome::TickWins : Outcome::NullWins;
        }
    }
    if (std::none_of(cells.begin(), cells.end(), [](int32_t c) { return c == kEmpty; })) {
        gameFinished = true;
        return Outcome::Draw;
    }
    return Outcome::None;
}

}  // namespace lumen
