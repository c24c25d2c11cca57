// A decoded picture: 32-bit RGBA pixels, rows from the top, no mipmaps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumen {

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, R G B A

    bool Empty() const { return width <= 0 || height <= 0; }
};

using ImagePtr = std::shared_ptr<const Image>;

/// A picture shown as a sprite: a rectangle of a picture, a pivot (0..1 from the bottom left)
/// and how many pixels make one world unit.
struct Sprite {
    ImagePtr image;
    int32_t x = 0, y = 0, width = 0, height = 0;
    float pivotX = 0.5f, pivotY = 0.5f;
    float pixelsPerUnit = 100.0f;
};

using SpritePtr = std::shared_ptr<const Sprite>;

}  // namespace lumen
