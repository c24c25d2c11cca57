// The falling-blocks rules driven directly: pieces entering, moving, rotating, falling on the
// timer, rows cleared, the win at 100 points and the loss at the top.
#include <algorithm>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "minigames/tetris_board.h"

namespace lumen {
namespace {

/// A board whose pieces come from a list (then squares), counting draws and ends.
struct Board {
    TetrisBoard board;
    std::deque<int32_t> pieces;
    int ends = 0;
    int draws = 0;
    explicit Board(std::initializer_list<int32_t> next = {}) : pieces(next) {
        board.nextPiece = [this] {
            if (pieces.empty()) return 0;
            const int32_t p = pieces.front();
            pieces.pop_front();
            return p;
        };
        board.onGameEnd = [this] { ++ends; };
        board.onDraw = [this] { ++draws; };
    }
    std::vector<int32_t> Falling() const {
        std::vector<int32_t> cells = board.fallingBlocks;
        std::sort(cells.begin(), cells.end());
        return cells;
    }
    void FillRow(int32_t r, std::initializer_list<int32_t> gaps = {}) {
        for (int32_t c = 0; c < TetrisBoard::col; ++c) {
            if (std::find(gaps.begin(), gaps.end(), c) == gaps.end()) board.pixels[size_t(r * 10 + c)] = true;
        }
    }
    bool Filled(int32_t r, int32_t c) const { return board.pixels[size_t(r * 10 + c)]; }
    int32_t CountFilled() const { return int32_t(std::count(board.pixels.begin(), board.pixels.end(), true)); }
    /// Fixed ticks until a fall step has run `steps` times.
    void FallSteps(int steps) {
        for (int done = 0; done < steps;) done += board.FixedTick() ? 1 : 0;
    }
};

TEST(TetrisBoard, EveryPieceEntersWithItsCellsFilled) {
    const std::vector<std::vector<int32_t>> expected = {
        {4, 5, 14, 15}, {3, 4, 5, 6}, {4, 5, 6, 15}, {5, 6, 14, 15}, {4, 5, 15, 16}, {4, 14, 15, 16}, {6, 14, 15, 16},
    };
    for (int32_t piece = 0; piece < 7; ++piece) {
        SCOPED_TRACE(piece);
        Board b{piece};
        b.board.Start();
        EXPECT_EQ(b.Falling(), expected[size_t(piece)]);
        EXPECT_EQ(b.CountFilled(), 4);
        EXPECT_GE(b.draws, 1);
    }
}

TEST(TetrisBoard, APieceFallsEvery21TicksAndEvery7WithTheSpeedButton) {
    Board b{1};
    b.board.Start();
    for (int tick = 1; tick < 21; ++tick) EXPECT_FALSE(b.board.FixedTick()) << tick;
    EXPECT_TRUE(b.board.FixedTick());
    EXPECT_EQ(b.Falling(), (std::vector<int32_t>{13, 14, 15, 16}));
    b.board.speedPressed = true;
    for (int tick = 1; tick < 7; ++tick) EXPECT_FALSE(b.board.FixedTick()) << tick;
    EXPECT_TRUE(b.board.FixedTick());
    EXPECT_EQ(b.Falling(), (std::vector<int32_t>{23, 24, 25, 26}));
    b.board.m_Pause = true;
    for (int tick = 0; tick < 50; ++tick) EXPECT_FALSE(b.board.FixedTick());
}

TEST(TetrisBoard, MovesStopAtTheWallsAndAtSettledBlocks) {
    Board b{1};
    b.board.Start();  // columns 3-6 of row 0
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(b.board.MoveLeft());
    EXPECT_FALSE(b.board.MoveLeft()) << "column 0 is the wall";
    EXPECT_EQ(b.Falling(), (std::vector<int32_t>{0, 1, 2, 3}));
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(b.board.MoveRight());
    EXPECT_FALSE(b.board.MoveRight()) << "column 9 is the wall";
    EXPECT_EQ(b.Falling(), (std::vector<int32_t>{6, 7, 8, 9}));
    b.board.pixels[5] = true;  // a settled block beside the piece
    EXPECT_FALSE(b.board.MoveLeft());
    EXPECT_EQ(b.Falling(), (std::vector<int32_t>{6, 7, 8, 9}));
    EXPECT_EQ(b.CountFilled(), 5);
}

TEST(TetrisBoard, RotationTurnsClockwiseAboutTheBoxAndStopsAtTheEdges) {
    struct Case {
        int32_t piece;
        int moveRight;
        std::vector<int32_t> rotated;  // empty: refused
    };
    const Case cases[] = {
        {1, 0, {3, 13, 23, 33}},  // the line stands up in column 3
        {2, 0, {5, 14, 15, 25}},  // the T
        {0, 0, {4, 5, 14, 15}},   // a square stays a square
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.piece);
        Board b{c.piece};
        b.board.Start();
        for (int i = 0; i < c.moveRight; ++i) b.board.MoveRight();
        EXPECT_TRUE(b.board.Rotate());
        EXPECT_EQ(b.Falling(), c.rotated);
        EXPECT_EQ(b.CountFilled(), 4);
    }
    // The standing line turns back into row 0, columns 3-6.
    Board line{1};
    line.board.Start();
    ASSERT_TRUE(line.board.Rotate());
    ASSERT_TRUE(line.board.Rotate());
    EXPECT_EQ(line.Falling(), (std::vector<int32_t>{3, 4, 5, 6}));
}

TEST(TetrisBoard, RotationOutOfTheBoardIsRefusedButOverSettledBlocksIsNot) {
    // A standing line in column 9 would lie across columns 9-12.
    Board wall{1};
    wall.board.Start();
    ASSERT_TRUE(wall.board.Rotate());
    for (int i = 0; i < 6; ++i) wall.board.MoveRight();
    ASSERT_EQ(wall.Falling(), (std::vector<int32_t>{9, 19, 29, 39}));
    EXPECT_FALSE(wall.board.Rotate());
    EXPECT_EQ(wall.Falling(), (std::vector<int32_t>{9, 19, 29, 39}));

    // At the bottom a lying line would stand out below row 19.
    Board floor{1};
    floor.board.Start();
    floor.FallSteps(18);
    ASSERT_EQ(floor.Falling(), (std::vector<int32_t>{183, 184, 185, 186}));
    EXPECT_FALSE(floor.board.Rotate());

    // Settled blocks are not checked: the piece covers them, and they are gone once it moves on.
    Board blocks{1};
    blocks.board.Start();
    blocks.board.pixels[13] = true;
    ASSERT_TRUE(blocks.board.Rotate());
    EXPECT_EQ(blocks.Falling(), (std::vector<int32_t>{3, 13, 23, 33}));
    ASSERT_TRUE(blocks.board.MoveRight());
    EXPECT_FALSE(blocks.Filled(1, 3));
    EXPECT_EQ(blocks.CountFilled(), 4);
}

TEST(TetrisBoard, FullRowsAreClearedAtTheBottomInTheMiddleAndSeveralAtOnce) {
    struct Case {
        const char* name;
        std::vector<int32_t> fullRows;
        int32_t score;
    };
    const Case cases[] = {
        {"bottom", {19}, 25},
        {"middle", {10}, 25},
        {"two at once", {18, 19}, 50},
        {"apart", {12, 19}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b{0};
        b.board.Start();
        b.board.fallingBlocks.clear();
        b.board.pixels.fill(false);
        for (int32_t r : c.fullRows) b.FillRow(r);
        // A marker above every full row: it drops one row per row cleared below it.
        b.board.pixels[size_t(5 * 10 + 2)] = true;
        b.board.DestroyLines();
        EXPECT_EQ(b.board.m_Score, c.score);
        EXPECT_EQ(b.CountFilled(), 1);
        EXPECT_TRUE(b.Filled(5 + int32_t(c.fullRows.size()), 2));
    }
}

TEST(TetrisBoard, ALandedPieceSettlesAndClearsItsRowThenANewOneEnters) {
    Board b{1, 1};
    b.board.Start();
    b.FillRow(19, {3, 4, 5, 6});
    b.FallSteps(19);  // down to row 19, which it completes
    ASSERT_EQ(b.Falling(), (std::vector<int32_t>{193, 194, 195, 196}));
    b.FallSteps(1);  // landed: settles, the row goes, the next line enters
    EXPECT_EQ(b.board.m_Score, 25);
    EXPECT_EQ(b.Falling(), (std::vector<int32_t>{3, 4, 5, 6}));
    EXPECT_EQ(b.CountFilled(), 4);
}

TEST(TetrisBoard, ScoringTo100WinsOnceAndTheSecondRowOfThePassStillCounts) {
    Board b{1};
    b.board.Start();
    b.board.m_Score = 75;
    b.board.fallingBlocks.clear();
    b.FillRow(18);
    b.FillRow(19);
    b.board.DestroyLines();
    EXPECT_EQ(b.board.m_Score, 125);
    EXPECT_EQ(b.ends, 1);
    EXPECT_TRUE(b.board.m_Pause);
    EXPECT_TRUE(b.board.Ended());
    b.board.GameEnd();  // leaving after the win
    EXPECT_EQ(b.ends, 1);
    // The spawn that follows the pass still places a piece on the ended board.
    b.board.SpawnControlBlock();
    EXPECT_EQ(b.board.fallingBlocks.size(), 4u);
    EXPECT_FALSE(b.board.FixedTick());
}

TEST(TetrisBoard, ANewPieceThatCannotEnterLosesTheGame) {
    Board b{1, 1};
    b.board.Start();
    b.board.fallingBlocks.clear();
    b.board.pixels.fill(false);
    for (int32_t c = 3; c <= 6; ++c) b.board.pixels[size_t(10 + c)] = true;  // right under row 0
    b.board.SpawnControlBlock();
    b.FallSteps(1);
    EXPECT_EQ(b.ends, 1);
    EXPECT_TRUE(b.board.m_Pause);
    EXPECT_EQ(b.board.m_Score, 0);
    EXPECT_EQ(b.Falling(), (std::vector<int32_t>{3, 4, 5, 6})) << "no new piece after the loss";
}

}  // namespace
}  // namespace lumen
