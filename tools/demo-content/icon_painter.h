// Small pictures: the items offered in choices, the stat icons of the inline sprites, and the
// profile's icons, borders, ticket backgrounds and achievement badges.
#pragma once

#include <string>
#include <vector>

#include "demo-content/canvas.h"
#include "demo-content/picture_spec.h"

namespace lumen::demo {

class IconPainter {
public:
    /// Items (512 x 512) under "{storyFolder}/items/".
    static std::vector<PictureSpec> Items(const std::string& storyFolder);
    /// The stat icons as one sprite sheet, "{storyFolder}/sprites/stats.png": 64 x 64 cells in
    /// the order of kStatIcons.
    static PictureSpec StatSheet(const std::string& storyFolder);
    /// Icons and borders (256 x 256), tickets (512 x 256), badges (256 x 256) under
    /// "{globalFolder}/profile/".
    static std::vector<PictureSpec> Profile(const std::string& globalFolder);

    /// The stat variables, in sheet order.
    static constexpr const char* kStatIcons[] = {"courage", "charm", "trust"};
    static constexpr int kStatCell = 64;
};

}  // namespace lumen::demo
