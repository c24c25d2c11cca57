// The pictures of the mini-game scenes, under "{globalFolder}/minigames/{game}/": shared by
// every story, asked for by the scenes as "../minigames/{game}/{name}.png".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "demo-content/picture_spec.h"

namespace lumen::demo {

class MiniGamePainter {
public:
    /// Falling blocks: the cell (a white bevelled square the game tints) and the board's frame;
    /// tic-tac-toe: the board, the cross and the nought.
    /// and the seven other games' pictures (cans, target, talisman, popcorn, tea, bag, digging).
    static std::vector<PictureSpec> Pictures(const std::string& globalFolder);
    /// Mono sounds at Synth::kRate: the target's shot and the digging scrape, by path without ".wav".
    static std::vector<std::pair<std::string, std::vector<float>>> Sounds(const std::string& globalFolder);
};

}  // namespace lumen::demo
