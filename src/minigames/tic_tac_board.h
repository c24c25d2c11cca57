// The rules of noughts and crosses, without any view: nine cells row by row from the top left
// (0 empty, 1 the computer's cross, 2 the player's nought), the eight lines tested in order,
// the draw on a full board.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace lumen {

class TicTacBoard {
public:
    static constexpr int32_t kEmpty = 0;
    static constexpr int32_t kTick = 1;
    static constexpr int32_t kNull = 2;
    /// Rows, columns, then the two diagonals: the order lines are tested in.
    static const std::array<std::array<int32_t, 3>, 8> kLines;

    enum class Outcome { None, TickWins, NullWins, Draw };

    std::vector<int32_t> cells = std::vector<int32_t>(9, kEmpty);
    bool canPlace = false;
    bool gameFinished = false;

    bool IsEmpty(int32_t pos) const { return pos >= 0 && pos < int32_t(cells.size()) && cells[size_t(pos)] == kEmpty; }
    /// Puts a mark and checks the board.
    Outcome SetAMove(int32_t value, int32_t pos);
    /// The first complete line wins; a full board without one is a draw. Any end sets gameFinished.
    Outcome CheckWin();
};

}  // namespace lumen
