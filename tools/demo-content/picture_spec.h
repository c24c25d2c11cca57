// One picture the generator draws: where it goes (without the size suffix and extension), its
// full size, and how to draw it.
#pragma once

#include <functional>
#include <string>

#include "demo-content/canvas.h"

namespace lumen::demo {

struct PictureSpec {
    /// Relative to the output folder, e.g. "release/lumenhall/nightchime/background/room".
    std::string path;
    int width = 0;
    int height = 0;
    std::function<void(Canvas&)> draw;
    /// Written as "{path}_d1024.png" and, halved, "{path}_d512.png"; otherwise as "{path}.png".
    bool twoSizes = true;
    /// Drawn this many times larger and scaled down (1 or 2), for small pictures.
    int supersample = 1;
};

}  // namespace lumen::demo
