/*
 * Runs a falling-block board kept as one flat array, row by row from the top, with a cell's index
 * being its row times col plus its column. The moving piece is filled in pixels as well as listed
 * in fallingBlocks, so Fall and Move must not take its own cells for obstacles. FixedTick paces
 * Fall, which moves the piece down a row or leaves it settled and calls SpawnControlBlock to clear
 * lines and bring the next one.
 */
#include "minigames/tetris_board.h"

#include <algorithm>

#include "platform/random.h"

namespace lumen {

// Start cells in the top two rows of a board ten columns wide: 15 lies directly below 5, so the T
// is 4, 5, 6 with 15 under its middle.
const std::array<std::array<int32_t, 4>, 7> TetrisBoard::kPieces = {{
    {5, 4, 15, 14},   // square
    {3, 4, 5, 6},     // straight line
    {5, 4, 6, 15},    // T
    {5, 6, 14, 15},   // S
    {4, 5, 15, 16},   // Z
    {4, 14, 15, 16},  // J
    {6, 14, 15, 16},  // L
}};

void TetrisBoard::Start() {
    pixels.fill(false);
    fallingBlocks.clear();
    SpawnControlBlock();
}

bool TetrisBoard::IsFalling(int32_t cell) const {
    return std::find(fallingBlocks.begin(), fallingBlocks.end(), cell) != fallingBlocks.end();
}

void TetrisBoard::Draw() {
    if (onDraw) onDraw();
}

void TetrisBoard::SpawnControlBlock() {
    // Forgetting the piece without clearing its pixels is what settles it.
    fallingBlocks.clear();
    // Lines go before the new piece is filled in, or the shift would drag its cells down too.
    DestroyLines();
    // The clamp keeps a number from nextPiece within the table.
    const int32_t piece = std::clamp(RandomlyGenerateNextBlock(), 0, 6);
    for (int32_t cell : kPieces[size_t(piece)]) fallingBlocks.push_back(cell);
    for (int32_t cell : fallingBlocks) pixels[size_t(cell)] = true;
    Draw();
}

int32_t TetrisBoard::RandomlyGenerateNextBlock() { return nextPiece ? nextPiece() : Random::Range(0, 7); }

bool TetrisBoard::FixedTick() {
    if (m_Pause) return false;
    m_CountDown += speedPressed ? kSpeedStep : 1;
    if (m_CountDown < kFallTicks) return false;
    m_CountDown = 0;
    Tick();
    return true;
}

void TetrisBoard::Tick() {
    Fall();
    Draw();
}

void TetrisBoard::Fall() {
    // Tested first because a piece in the bottom row has no cells below it, and p + col would run
    // past the array.
    const bool landed =
        std::any_of(fallingBlocks.begin(), fallingBlocks.end(), [](int32_t p) { return p >= kCells - col; });
    if (!landed) {
        std::vector<int32_t> moved;
        for (int32_t p : fallingBlocks) moved.push_back(p + col);
        const bool blocked =
            std::any_of(moved.begin(), moved.end(), [&](int32_t p) { return pixels[size_t(p)] && !IsFalling(p); });
        if (!blocked) {
            Place(moved);
            return;
        }
        // A piece blocked while still in the top row could not enter: the game is lost.
        if (std::any_of(fallingBlocks.begin(), fallingBlocks.end(), [](int32_t p) { return p < col; })) {
            if (!m_Pause) GameEnd();
            return;
        }
    }
    SpawnControlBlock();
}

void TetrisBoard::Place(const std::vector<int32_t>& cells) {
    // All old cells are cleared before the new ones are set: the two sets usually overlap, and the
    // other order would erase part of the moved piece.
    for (int32_t p : fallingBlocks) pixels[size_t(p)] = false;
    for (int32_t p : cells) pixels[size_t(p)] = true;
    fallingBlocks = cells;
}

void TetrisBoard::DestroyLines() {
    for (int32_t n = 0; n < row; ++n) {
        for (;;) {
            bool full = true;
            for (int32_t c = 0; c < col; ++c) full = full && pixels[size_t(n * col + c)];
            if (!full) break;
            for (int32_t c = 0; c < col; ++c) pixels[size_t(n * col + c)] = false;
            // Copies from the end backwards so each cell is read before it is overwritten. With
            // row 1 full, cells 19 to 10 take 9 to 0, and the top row is then emptied.
            for (int32_t k = n * col + col - 1; k >= col; --k) pixels[size_t(k)] = pixels[size_t(k - col)];
            for (int32_t c = 0; c < col; ++c) pixels[size_t(c)] = false;
            m_Score += kLineScore;
            if (!m_Pause && m_Score >= kWinScore) GameEnd();
        }
    }
}

bool TetrisBoard::Move(int32_t step) {
    for (int32_t p : fallingBlocks) {
        // Without this test a step would wrap into a neighbouring row: cell 19 plus 1 is 20, the
        // start of the next one.
        const bool edge = step > 0 ? (p + 1) % col == 0 : p % col == 0;
        if (edge) return false;
        const int32_t next = p + step;
        if (pixels[size_t(next)] && !IsFalling(next)) return false;
    }
    // Reached only when every cell can move, so a refused step leaves the board untouched.
    std::vector<int32_t> moved;
    for (int32_t p : fallingBlocks) moved.push_back(p + step);
    Place(moved);
    Draw();
    return true;
}

bool TetrisBoard::MoveLeft() { return Move(-1); }

bool TetrisBoard::MoveRight() { return Move(1); }

bool TetrisBoard::Rotate() {
    if (fallingBlocks.empty()) return false;
    // Finds the piece's bounding box; the start values lie outside the board so that the first
    // cell replaces them.
    int32_t minX = col, maxX = -1, minY = row, maxY = -1;
    for (int32_t p : fallingBlocks) {
        minX = std::min(minX, p % col);
        maxX = std::max(maxX, p % col);
        minY = std::min(minY, p / col);
        maxY = std::max(maxY, p / col);
    }
    const int32_t h = maxY - minY + 1;
    const int32_t w = maxX - minX + 1;
    std::vector<std::vector<bool>> grid(size_t(h), std::vector<bool>(size_t(w), false));
    for (int32_t p : fallingBlocks) grid[size_t(p / col - minY)][size_t(p % col - minX)] = true;
    // Clockwise: the rotated grid has w rows and h columns; (j, h - 1 - i) takes (i, j).
    std::vector<std::vector<bool>> rotated(size_t(w), std::vector<bool>(size_t(h), false));
    for (int32_t i = 0; i < h; ++i) {
        for (int32_t j = 0; j < w; ++j) rotated[size_t(j)][size_t(h - 1 - i)] = grid[size_t(i)][size_t(j)];
    }
    // The box keeps its top left corner: a T at 4, 5, 6, 15 becomes 5, 14, 15, 25. Cells are
    // collected first, so a refused turn changes nothing.
    std::vector<int32_t> cells;
    for (int32_t i = 0; i < w; ++i) {
        for (int32_t j = 0; j < h; ++j) {
            if (!rotated[size_t(i)][size_t(j)]) continue;
            const int32_t column = minX + j;
            const int32_t index = (minY + i) * col + column;
            // Only the board's edges are checked: a rotated piece may cover settled cells.
            if (column < 0 || column >= col || index >= kCells) return false;
            cells.push_back(index);
        }
    }
    Place(cells);
    Draw();
    return true;
}

void TetrisBoard::GameEnd() {
    // Winning and losing both end here; the flag is set before the callback, so onGameEnd runs
    // only once even if it leads back here.
    if (ended_) return;
    ended_ = true;
    m_Pause = true;
    if (onGameEnd) onGameEnd();
}

}  // namespace lumen
