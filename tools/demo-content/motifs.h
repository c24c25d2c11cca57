// Drawing motifs the demo pictures share: the story's bell, moons, stars, glowing windows,
// house rows and frames.
#pragma once

#include <cstdint>

#include "demo-content/canvas.h"

namespace lumen::demo {

struct BellColors {
    Rgba light = Hex(0xF2CB6B);
    Rgba dark = Hex(0xA8742A);
    Rgba shadow = Hex(0x5A3A14);
};

class Motifs {
public:
    /// A bell hanging from (cx, top), `height` tall, swung by `degrees` about its hanging point.
    static void Bell(Canvas& c, float cx, float top, float height, float degrees = 0.0f, BellColors colors = {});
    /// A crescent moon with a soft halo.
    static void Moon(Canvas& c, float cx, float cy, float r, Rgba color = Hex(0xFFF2CC));
    /// `count` small stars in the box, placed by the seed.
    static void Stars(Canvas& c, Box area, int count, uint32_t seed, float maxRadius = 1.8f);
    /// A row of houses along the bottom edge `baseY`, from x0 to x1, with lit windows.
    static void Houses(Canvas& c, float x0, float x1, float baseY, float minHeight, float maxHeight, Rgba wall,
                       Rgba lit, uint32_t seed);
    /// A ring-shaped frame inset from the canvas edges (title pictures).
    static void Frame(Canvas& c, float inset, float width, Rgba color);
    /// Darkens towards the corners.
    static void Vignette(Canvas& c, float strength);
    /// A ring between radii r - width / 2 and r + width / 2.
    static Shape Ring(float cx, float cy, float r, float width);
};

}  // namespace lumen::demo
