// The noughts-and-crosses rules: every line wins for either mark, the first line in order
// decides, and a full board without a line is a draw.
#include <gtest/gtest.h>

#include "minigames/tic_tac_board.h"

namespace lumen {
namespace {

using Outcome = TicTacBoard::Outcome;

TEST(TicTacBoard, EachOfTheEightLinesWinsForItsMark) {
    for (const auto& line : TicTacBoard::kLines) {
        for (int32_t mark : {TicTacBoard::kTick, TicTacBoard::kNull}) {
            SCOPED_TRACE(std::to_string(line[0]) + std::to_string(line[1]) + std::to_string(line[2]) + " mark " +
                         std::to_string(mark));
            TicTacBoard board;
            EXPECT_EQ(board.SetAMove(mark, line[0]), Outcome::None);
            EXPECT_EQ(board.SetAMove(mark, line[1]), Outcome::None);
            EXPECT_FALSE(board.gameFinished);
            EXPECT_EQ(board.SetAMove(mark, line[2]),
                      mark == TicTacBoard::kTick ? Outcome::TickWins : Outcome::NullWins);
            EXPECT_TRUE(board.gameFinished);
        }
    }
}

TEST(TicTacBoard, AFullBoardIsADrawUnlessItsLastMarkCompletesALine) {
    // X O X / X O O / O X X: no line.
    TicTacBoard draw;
    draw.cells = {1, 2, 1, 1, 2, 2, 2, 1, 0};
    EXPECT_EQ(draw.CheckWin(), Outcome::None);
    EXPECT_EQ(draw.SetAMove(TicTacBoard::kTick, 8), Outcome::Draw);
    EXPECT_TRUE(draw.gameFinished);

    // The computer's ninth mark fills the board and completes the first column.
    TicTacBoard last;
    last.cells = {1, 2, 1, 1, 2, 2, 0, 1, 2};
    EXPECT_EQ(last.SetAMove(TicTacBoard::kTick, 6), Outcome::TickWins);
}

TEST(TicTacBoard, EmptyCellsOnlyInsideTheBoard) {
    TicTacBoard board;
    board.cells[3] = TicTacBoard::kNull;
    EXPECT_TRUE(board.IsEmpty(0));
    EXPECT_FALSE(board.IsEmpty(3));
    EXPECT_FALSE(board.IsEmpty(-1));
    EXPECT_FALSE(board.IsEmpty(9));
}

}  // namespace
}  // namespace lumen
