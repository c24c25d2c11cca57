// The rules of the falling-blocks game, without any view: a board of 20 rows and 10 columns,
// the seven pieces, moving, rotating, falling on a fixed-rate timer, full rows cleared for 25
// points each, the win at 100 points and the loss when a new piece cannot enter.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace lumen {

class TetrisBoard {
public:
    static constexpr int32_t row = 20;
    static constexpr int32_t col = 10;
    static constexpr int32_t kCells = row * col;
    /// Ticks per fall step; the speed button adds 3 a tick instead of 1 (7 ticks a step).
    static constexpr int32_t kFallTicks = 21;
    static constexpr int32_t kSpeedStep = 3;
    static constexpr int32_t kLineScore = 25;
    static constexpr int32_t kWinScore = 100;
    /// The seven pieces by the number drawn, cells in the order added (top two rows, columns 3-6).
    static const std::array<std::array<int32_t, 4>, 7> kPieces;

    /// True where a cell is filled, by a settled block or by the falling piece; index row * 10 + column.
    std::array<bool, kCells> pixels{};
    /// The cells of the falling piece.
    std::vector<int32_t> fallingBlocks;
    bool speedPressed = false;
    int32_t m_CountDown = 0;
    int32_t m_Score = 0;
    /// True while paused and after the end.
    bool m_Pause = false;

    /// Draws the next piece's number, 0 to 6.
    std::function<int32_t()> nextPiece;
    /// The board changed and should be drawn again.
    std::function<void()> onDraw;
    /// The game has just ended (m_Pause is already true); m_Score tells a win from a loss.
    std::function<void()> onGameEnd;

    /// Empties the board and spawns the first piece.
    void Start();
    /// The finished piece settles, full rows go, and a new piece enters (wherever it lands).
    void SpawnControlBlock();
    int32_t RandomlyGenerateNextBlock();
    /// One fixed-rate tick of the timer; true when it ran a fall step.
    bool FixedTick();
    /// One fall step and a redraw.
    void Tick();
    void Fall();
    void DestroyLines();
    /// False when the move or rotation was refused (nothing changed).
    bool MoveLeft();
    bool MoveRight();
    bool Rotate();
    /// Ends the game once: a later call (leaving after a win or a loss) does nothing.
    void GameEnd();
    bool Ended() const { return ended_; }
    /// Whether a cell belongs to the falling piece.
    bool IsFalling(int32_t cell) const;

private:
    bool Move(int32_t step);
    void Draw();
    void Place(const std::vector<int32_t>& cells);

    bool ended_ = false;
};

}  // namespace lumen
