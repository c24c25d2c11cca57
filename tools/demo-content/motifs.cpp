/*
 * Paints the recurring decorations straight onto a caller's canvas by layering filled shapes and
 * glows, later fills covering earlier ones. Nothing is kept between calls. The scattered motifs
 * take their randomness from a dice object made from the caller's seed, so equal arguments repeat
 * the same picture, and adding or reordering a draw changes everything that follows it.
 */
#include "demo-content/motifs.h"

#include <algorithm>
#include <cmath>

namespace lumen::demo {

Shape Motifs::Ring(float cx, float cy, float r, float width) { return Arc(cx, cy, r, 0.0f, 360.0f, width); }

void Motifs::Bell(Canvas& c, float cx, float top, float h, float degrees, BellColors colors) {
    // Parts passed through this swing together about the hanging point (cx, top).
    auto turn = [&](Shape s) { return Rotate(std::move(s), cx, top, degrees); };
    // The yoke it hangs from, the crown, the body (a dome over a flaring skirt), the lip.
    c.Fill(turn(Capsule(cx, top - h * 0.08f, cx, top + h * 0.06f, h * 0.05f)), colors.shadow);
    c.Fill(turn(Ring(cx, top + h * 0.05f, h * 0.06f, h * 0.035f)), colors.dark);
    // The dome is widest, 0.26 h to either side, at 0.32 h below the top, exactly where the skirt
    // begins with the same width, so the outline has no step.
    Shape body = Union(Ellipse(cx, top + h * 0.32f, h * 0.26f, h * 0.24f),
                       Polygon({cx - h * 0.26f, top + h * 0.32f, cx + h * 0.26f, top + h * 0.32f, cx + h * 0.46f,
                                top + h * 0.86f, cx - h * 0.46f, top + h * 0.86f}));
    body = Union(std::move(body), Ellipse(cx, top + h * 0.86f, h * 0.5f, h * 0.07f));
    // The clapper peeks out below the lip and hangs straight: it swings less than the bell.
    c.Fill(Rotate(Capsule(cx, top + h * 0.4f, cx, top + h * 0.92f, h * 0.035f), cx, top, degrees * 0.6f),
           colors.shadow);
    c.Fill(Rotate(Circle(cx, top + h * 0.95f, h * 0.07f), cx, top, degrees * 0.6f), colors.shadow);
    // Filled after the clapper so that it hides the rod. The ball reaches down to 1.02 h and the
    // lip only to 0.93 h, which leaves its lower part in view.
    c.Fill(turn(std::move(body)), Linear(cx - h * 0.5f, 0, cx + h * 0.5f, 0,
                                         {{0.0f, colors.dark}, {0.35f, colors.light}, {1.0f, colors.dark}}));
    // A band near the lip and a gleam on the left shoulder.
    c.Fill(turn(Capsule(cx - h * 0.42f, top + h * 0.78f, cx + h * 0.42f, top + h * 0.78f, h * 0.03f)),
           WithAlpha(colors.shadow, 0.45f));
    c.Fill(turn(Capsule(cx - h * 0.16f, top + h * 0.18f, cx - h * 0.28f, top + h * 0.62f, h * 0.05f)),
           WithAlpha(Hex(0xFFF6D8), 0.55f));
}

void Motifs::Moon(Canvas& c, float cx, float cy, float r, Rgba color) {
    c.Glow(cx, cy, r * 4.0f, WithAlpha(color, 0.18f));
    c.Glow(cx, cy, r * 1.8f, WithAlpha(color, 0.25f));
    // The cut-out is shifted right and up. For r = 100 it lies about 51 away with radius 85, so it
    // passes the far edge and leaves a crescent some 66 thick at its widest.
    Shape crescent = Subtract(Circle(cx, cy, r), Circle(cx + r * 0.45f, cy - r * 0.25f, r * 0.85f));
    c.Fill(crescent, Linear(cx - r, cy - r, cx + r, cy + r, {{0.0f, color}, {1.0f, Mix(color, Hex(0xE8C98A), 0.6f)}}));
}

void Motifs::Stars(Canvas& c, Box area, int count, uint32_t seed, float maxRadius) {
    Dice dice(seed);
    for (int i = 0; i < count; ++i) {
        float x = dice.Range(area.x0, area.x1);
        float y = dice.Range(area.y0, area.y1);
        float r = dice.Range(0.5f, maxRadius);
        float a = dice.Range(0.35f, 1.0f);
        c.Fill(Circle(x, y, r), Hex(0xFFF8E7, a));
        // Only the largest stars glow: above 1.44 for the default maximum of 1.8.
        if (r > maxRadius * 0.8f) c.Glow(x, y, r * 5.0f, Hex(0xFFF8E7, a * 0.35f));
    }
}

void Motifs::Houses(Canvas& c, float x0, float x1, float baseY, float minHeight, float maxHeight, Rgba wall, Rgba lit,
                    uint32_t seed) {
    Dice dice(seed);
    float x = x0;
    // House widths and window steps are multiples of this unit, so it must stay positive for the
    // loops to advance. Heights from 60 to 160 give 14, hence houses 63 to 112 wide.
    const float unit = std::max(4.0f, (maxHeight - minHeight) * 0.08f + 6.0f);
    while (x < x1) {
        float width = dice.Range(unit * 4.5f, unit * 8.0f);
        float height = dice.Range(minHeight, maxHeight);
        float top = baseY - height;
        Rgba shade = Mix(wall, Hex(0x000000, wall.a), dice.Range(0.0f, 0.25f));
        c.Fill(Rect(x, top, x + width, baseY + 1), shade);
        // Some roofs are pitched, some have a chimney.
        if (dice.Next() < 0.5f) {
            c.Fill(Polygon({x - 2, top, x + width + 2, top, x + width * 0.5f, top - height * 0.18f}), shade);
        } else if (dice.Next() < 0.6f) {
            float cx = x + width * dice.Range(0.2f, 0.7f);
            c.Fill(Rect(cx, top - unit * 1.6f, cx + unit * 0.9f, top), shade);
        }
        // Windows in a grid, some lit.
        float win = unit * 0.9f;
        // The test uses win although a window is 1.2 win tall; the extra 0.18 unit fits in the
        // half unit kept free above the base.
        for (float wy = top + unit; wy + win < baseY - unit * 0.5f; wy += win * 2.0f) {
            for (float wx = x + unit * 0.8f; wx + win < x + width - unit * 0.5f; wx += win * 1.9f) {
                if (dice.Next() < 0.42f) {
                    c.Fill(Rect(wx, wy, wx + win, wy + win * 1.2f), lit);
                    c.Glow(wx + win * 0.5f, wy + win * 0.6f, win * 2.2f, WithAlpha(lit, 0.12f));
                } else {
                    c.Fill(Rect(wx, wy, wx + win, wy + win * 1.2f), Mix(shade, Hex(0x000000), 0.25f));
                }
            }
        }
        // Only a house's left edge is checked against x1, so the last one may reach beyond it.
        x += width + dice.Range(0.0f, unit * 0.6f);
    }
}

void Motifs::Frame(Canvas& c, float inset, float width, Rgba color) {
    float w = c.W(), h = c.H();
    Shape outer = RoundRect(inset, inset, w - inset, h - inset, inset * 1.2f);
    // Reducing the radius by the width keeps the band even around the corners; width should not
    // exceed 1.2 times the inset.
    Shape inner = RoundRect(inset + width, inset + width, w - inset - width, h - inset - width, inset * 1.2f - width);
    c.Fill(Subtract(std::move(outer), std::move(inner)), color);
    for (float cx : {inset, w - inset}) {
        for (float cy : {inset, h - inset}) c.Fill(Circle(cx, cy, width * 2.2f), color);
    }
}

void Motifs::Vignette(Canvas& c, float strength) {
    float w = c.W(), h = c.H();
    // On 1920 x 1080 the radius is about 1366, while the bottom corners lie about 1112 from the
    // centre, so they get roughly half of `strength`.
    float r = std::hypot(w, h) * 0.62f;
    c.FillAll(Radial(w * 0.5f, h * 0.48f, r,
                     {{0.0f, Hex(0x000000, 0.0f)}, {0.6f, Hex(0x000000, 0.0f)}, {1.0f, Hex(0x000000, strength)}}));
}

}  // namespace lumen::demo
