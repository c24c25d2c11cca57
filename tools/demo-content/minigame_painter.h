// The pictures of the mini-game scenes, under "{globalFolder}/minigames/{game}/": shared by
// every story, asked for by the scenes as "../minigames/{game}/{name}.png".
#pragma once

#include <string>
#include <vector>

#include "demo-content/picture_spec.h"

namespace lumen::demo {

class MiniGamePainter {
public:
    /// Falling blocks: the cell (a white bevelled square the game tints) and the board's frame;
    /// tic-tac-toe: the board, the cross and the nought.
    static std::vector<PictureSpec> Pictures(const std::string& globalFolder);
};

}  // namespace lumen::demo
