/*
 * Paints the story's scenes by laying shapes on a Canvas from back to front, so the order of the
 * statements is the depth order and moving a line can hide or uncover things. Positions are mostly
 * fractions of the canvas width and height, while line widths and small margins are often fixed
 * units. Scattered details draw from a Dice created with a literal seed in each call. The painters
 * keep no state between calls: stills depend on the canvas alone, and animated ones also take a
 * phase or a time. Pictures pairs the stills with their file names and sizes.
 */
#include "demo-content/scenery_painter.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "demo-content/motifs.h"

// Sections: [SECTION] Room, Street, Park, Tower, Titles, Panorama, Belfry, Video, Door, Dressing
// room, List.

namespace lumen::demo {
namespace {

constexpr float kPi = 3.14159265358979f;

/// A tree: a trunk and a crown of overlapping circles with a lighter side.
void Tree(Canvas& c, float x, float baseY, float size, Rgba leaves, uint32_t seed) {
    // The trunk stands on baseY and narrows from 0.14 to 0.08 of the size. The y axis points down,
    // so subtracting from baseY goes up. With the crown, the tree rises to just under 1.6 times
    // the size.
    c.Fill(Polygon({x - size * 0.07f, baseY, x + size * 0.07f, baseY, x + size * 0.04f, baseY - size * 0.9f,
                    x - size * 0.04f, baseY - size * 0.9f}),
           Hex(0x4A3322));
    Dice dice(seed);
    // Nine darkened circles sit 40 degrees apart on a flat ellipse and make the ragged rim of the
    // crown. For a size of 100 their centres lie up to 32 sideways and 22 up or down from the
    // crown's middle, with radii from 24 to 32.
    for (int i = 0; i < 9; ++i) {
        float a = float(i) / 9.0f * 2 * kPi;
        float cx = x + std::cos(a) * size * 0.32f, cy = baseY - size * 1.05f + std::sin(a) * size * 0.22f;
        c.Fill(Circle(cx, cy, size * dice.Range(0.24f, 0.32f)), Mix(leaves, Hex(0x000000), dice.Range(0.0f, 0.2f)));
    }
    // The plain leaf colour goes over the middle of the rim circles, so their darker shades show
    // only around the edge. The small highlight after it must come last to stay visible.
    c.Fill(Circle(x, baseY - size * 1.08f, size * 0.34f), leaves);
    c.Fill(Circle(x - size * 0.14f, baseY - size * 1.22f, size * 0.13f),
           WithAlpha(Mix(leaves, Hex(0xFFF1B8), 0.3f), 0.35f));
}

// The post runs from topY down to baseY, but the lantern sits above topY and reaches 26 * scale
// higher, which is 31.2 units at scale 1.2. The scale sets the widths and the lantern, not the
// height of the post, so callers choose both ends to match it.
void Lamp(Canvas& c, float x, float topY, float baseY, float scale, Rgba light) {
    c.Fill(Capsule(x, topY, x, baseY, 7 * scale), Hex(0x17152E));
    c.Fill(Rect(x - 14 * scale, baseY - 6 * scale, x + 14 * scale, baseY), Hex(0x17152E));
    c.Fill(Polygon({x - 18 * scale, topY, x + 18 * scale, topY, x + 11 * scale, topY - 26 * scale, x - 11 * scale,
                    topY - 26 * scale}),
           Hex(0x23203F));
    c.Fill(RoundRect(x - 11 * scale, topY - 22 * scale, x + 11 * scale, topY - 2 * scale, 3 * scale), light);
    // Both glows come after the lantern so that the light spills over its dark frame. The wide one
    // is faint and the narrow one strong, and together they brighten towards the pane.
    c.Glow(x, topY - 12 * scale, 150 * scale, WithAlpha(light, 0.35f));
    c.Glow(x, topY - 12 * scale, 50 * scale, WithAlpha(light, 0.6f));
}

}  // namespace

// [SECTION] Room

void SceneryPainter::Room(Canvas& c) {
    const float w = c.W(), h = c.H();
    // X and Y turn fractions into canvas units, so the layout follows the canvas size. On 768 x
    // 1024, X(0.5) is 384 and Y(0.5) is 512. The other painters with these helpers use them the
    // same way.
    auto X = [&](float f) { return f * w; };
    auto Y = [&](float f) { return f * h; };
    // Wall with a faint striped paper, wooden floor, skirting board.
    c.FillAll(Linear(0, 0, 0, Y(0.68f), {{0.0f, Hex(0xF1D3AA)}, {1.0f, Hex(0xE3B07F)}}));
    // Sixteen stripes fit, because the start of 0.02 plus fifteen steps of 0.0625 is still below
    // 1. On a width of 768 each is about 9 units wide and they repeat every 48.
    for (float x = X(0.02f); x < w; x += X(0.0625f)) c.Fill(Rect(x, 0, x + X(0.012f), Y(0.68f)), Hex(0xFFFFFF, 0.07f));
    c.Fill(Rect(0, Y(0.68f), w, h), Linear(0, Y(0.68f), 0, h, {{0.0f, Hex(0x9E6B42)}, {1.0f, Hex(0x6E4427)}}));
    for (float f : {0.72f, 0.77f, 0.835f, 0.91f}) c.Fill(Rect(0, Y(f), w, Y(f) + 2.5f), Hex(0x4A2C18, 0.35f));
    c.Fill(Rect(0, Y(0.668f), w, Y(0.69f)), Hex(0xF6E7D0));

    // Window with a dusk sky, a moon and the roofs of the town with the bell tower.
    Box glass{X(0.28f), Y(0.13f), X(0.72f), Y(0.49f)};
    // The frame is a plate 16 units larger than the glass on each side. The sky painted over it
    // leaves just the border visible.
    c.Fill(RoundRect(glass.x0 - 16, glass.y0 - 16, glass.x1 + 16, glass.y1 + 16, 10), Hex(0xFBF3E6));
    c.Fill(Rect(glass.x0, glass.y0, glass.x1, glass.y1),
           Linear(0, glass.y0, 0, glass.y1, {{0.0f, Hex(0x2C3470)}, {0.55f, Hex(0x8A5B9C)}, {1.0f, Hex(0xF2A65E)}}));
    Motifs::Stars(c, {glass.x0, glass.y0, glass.x1, Y(0.3f)}, 14, 7, 1.6f);
    Motifs::Moon(c, X(0.62f), Y(0.2f), X(0.035f));
    Motifs::Houses(c, glass.x0, glass.x1, glass.y1, Y(0.04f), Y(0.1f), Hex(0x3A2D55), Hex(0xFFD37F), 11);
    // The tower follows the houses so that it stands in front of the roofs. Its lit opening and
    // then the bell go on top, since the bell needs the bright patch behind it.
    c.Fill(Rect(X(0.46f), Y(0.33f), X(0.54f), glass.y1), Hex(0x33284D));
    c.Fill(Polygon({X(0.445f), Y(0.335f), X(0.555f), Y(0.335f), X(0.5f), Y(0.28f)}), Hex(0x33284D));
    c.Fill(RoundRect(X(0.478f), Y(0.345f), X(0.522f), Y(0.38f), 6), Hex(0xFFD98C));
    Motifs::Bell(c, X(0.5f), Y(0.348f), Y(0.028f));
    // The window bars come after the whole view outside, which puts the town behind them. Each is
    // 12 units thick, centred on its line.
    c.Fill(Rect(glass.x0, Y(0.305f) - 6, glass.x1, Y(0.305f) + 6), Hex(0xFBF3E6));
    c.Fill(Rect(X(0.5f) - 6, glass.y0, X(0.5f) + 6, glass.y1), Hex(0xFBF3E6));
    c.Fill(RoundRect(glass.x0 - 34, glass.y1 + 10, glass.x1 + 34, glass.y1 + 30, 6), Hex(0xE9D7BE));

    // Curtains on a rod, gathered with ties.
    c.Fill(Capsule(X(0.14f), Y(0.095f), X(0.86f), Y(0.095f), 12), Hex(0x5B3A22));
    // Side 0 is the left curtain and side 1 the right one. Each reaches 0.01 of the width over the
    // glass, whose edges are at 0.28 and 0.72, so the curtains hide the sides of the window frame.
    for (int side = 0; side < 2; ++side) {
        float x0 = side == 0 ? X(0.17f) : X(0.71f), x1 = side == 0 ? X(0.29f) : X(0.83f);
        c.Fill(RoundRect(x0, Y(0.09f), x1, Y(0.6f), 18),
               Linear(x0, 0, x1, 0, {{0.0f, Hex(0xB3443F)}, {0.5f, Hex(0xCF5C52)}, {1.0f, Hex(0xA63C38)}}));
        // Three folds are drawn, at 0.2, 0.45 and 0.7 of the curtain's width; the next step, 0.95,
        // fails the test.
        for (float f = 0.2f; f < 0.9f; f += 0.25f) {
            float fx = x0 + (x1 - x0) * f;
            c.Fill(Capsule(fx, Y(0.11f), fx, Y(0.58f), 6), Hex(0x7A2323, 0.22f));
        }
        c.Fill(Capsule(x0 - 4, Y(0.37f), x1 + 4, Y(0.37f), 10), Hex(0xF0C46A));
    }

    // Floor lamp with a warm glow.
    c.Glow(X(0.87f), Y(0.42f), X(0.45f), Hex(0xFFD08A, 0.35f));
    c.Fill(Capsule(X(0.87f), Y(0.44f), X(0.87f), Y(0.9f), 8), Hex(0x3B2A1E));
    c.Fill(Ellipse(X(0.87f), Y(0.905f), X(0.06f), Y(0.012f)), Hex(0x3B2A1E));
    c.Fill(Polygon({X(0.8f), Y(0.455f), X(0.94f), Y(0.455f), X(0.91f), Y(0.375f), X(0.83f), Y(0.375f)}),
           Linear(0, Y(0.375f), 0, Y(0.455f), {{0.0f, Hex(0xFFF0CF)}, {1.0f, Hex(0xF5C77E)}}));

    // A rug, moving boxes and a plant.
    c.Fill(Ellipse(X(0.5f), Y(0.885f), X(0.33f), Y(0.06f)), Hex(0x5E7FA3));
    // Cutting the smaller ellipse out of the larger leaves a band through which the rug keeps its
    // own colour inside. On 768 x 1024 the band is about 15 units wide at the sides and 8 at the
    // top and bottom.
    c.Fill(Subtract(Ellipse(X(0.5f), Y(0.885f), X(0.28f), Y(0.045f)), Ellipse(X(0.5f), Y(0.885f), X(0.26f), Y(0.037f))),
           Hex(0xE8D29F));
    c.Fill(Ellipse(X(0.18f), Y(0.955f), X(0.16f), Y(0.018f)), Hex(0x000000, 0.22f));
    // Draws one carton: the body, a darker strip over the top 8 percent of its height, and an
    // 18-unit tape down the middle. It expects y0 above y1.
    auto box = [&](float x0, float y0, float x1, float y1) {
        c.Fill(Rect(x0, y0, x1, y1), Linear(x0, 0, x1, 0, {{0.0f, Hex(0xD19E62)}, {1.0f, Hex(0xB98548)}}));
        c.Fill(Rect(x0, y0, x1, y0 + (y1 - y0) * 0.08f), Hex(0x8E6233, 0.5f));
        c.Fill(Rect((x0 + x1) * 0.5f - 9, y0, (x0 + x1) * 0.5f + 9, y1), Hex(0xEBD09A));
    };
    box(X(0.04f), Y(0.79f), X(0.32f), Y(0.955f));
    // The bottom edge, 0.79, equals the top edge of the lower carton, so the two must move
    // together to stay stacked.
    box(X(0.08f), Y(0.68f), X(0.27f), Y(0.79f));
    c.Fill(Polygon({X(0.70f), Y(0.87f), X(0.84f), Y(0.87f), X(0.82f), Y(0.955f), X(0.72f), Y(0.955f)}), Hex(0xC0643E));
    // Seven leaves fan out from -70 to 68 degrees in steps of 23. The pivot at 0.865 is the lower
    // tip of the unrotated ellipse, 0.79 plus its radius 0.075, so all leaves grow from one point
    // just above the pot's rim.
    for (int i = 0; i < 7; ++i) {
        float a = -70.0f + float(i) * 23.0f;
        c.Fill(Rotate(Ellipse(X(0.77f), Y(0.79f), X(0.025f), Y(0.075f)), X(0.77f), Y(0.865f), a),
               i % 2 ? Hex(0x3F8A4E) : Hex(0x52A060));
    }
    // The vignette is laid over the finished picture; anything painted after it would miss the
    // darkening at the edges.
    Motifs::Vignette(c, 0.3f);
}

// [SECTION] Street

void SceneryPainter::StreetNight(Canvas& c) {
    const float w = c.W(), h = c.H();
    auto X = [&](float f) { return f * w; };
    auto Y = [&](float f) { return f * h; };
    c.FillAll(Linear(0, 0, 0, Y(0.66f), {{0.0f, Hex(0x0A0E2C)}, {0.55f, Hex(0x1D2357)}, {1.0f, Hex(0x4C3B70)}}));
    Motifs::Stars(c, {0, 0, w, Y(0.5f)}, 90, 3);
    Motifs::Moon(c, X(0.74f), Y(0.14f), X(0.055f));

    // The bell tower far away, its belfry lit.
    c.Fill(Rect(X(0.44f), Y(0.24f), X(0.56f), Y(0.64f)), Hex(0x29244F));
    c.Fill(Polygon({X(0.42f), Y(0.245f), X(0.58f), Y(0.245f), X(0.5f), Y(0.15f)}), Hex(0x29244F));
    // The glow lies over the dark tower but under the lit opening, so the opening keeps its full
    // colour and the bell stands out against it.
    c.Glow(X(0.5f), Y(0.3f), X(0.16f), Hex(0xFFD27A, 0.35f));
    c.Fill(RoundRect(X(0.467f), Y(0.265f), X(0.533f), Y(0.33f), 10), Hex(0xFFD98A));
    Motifs::Bell(c, X(0.5f), Y(0.272f), Y(0.05f));

    // Houses on both sides, the nearer ones taller.
    Motifs::Houses(c, X(-0.02f), X(0.42f), Y(0.66f), Y(0.14f), Y(0.26f), Hex(0x1E1B40), Hex(0xFFD27F), 21);
    Motifs::Houses(c, X(0.58f), X(1.02f), Y(0.66f), Y(0.12f), Y(0.28f), Hex(0x1E1B40), Hex(0xFFD27F), 22);
    Motifs::Houses(c, X(-0.05f), X(0.22f), Y(0.72f), Y(0.3f), Y(0.42f), Hex(0x15132F), Hex(0xFFC96B), 23);
    Motifs::Houses(c, X(0.8f), X(1.05f), Y(0.72f), Y(0.32f), Y(0.44f), Hex(0x15132F), Hex(0xFFC96B), 24);

    // Pavement and a wet road that mirrors the lights.
    c.Fill(Rect(0, Y(0.66f), w, Y(0.72f)), Hex(0x2A2746));
    c.Fill(Rect(0, Y(0.72f), w, h), Linear(0, Y(0.72f), 0, h, {{0.0f, Hex(0x23213F)}, {1.0f, Hex(0x121126)}}));
    for (float f = 0.76f; f < 1.0f; f += 0.06f)
        c.Fill(Rect(X(0.47f), Y(f), X(0.53f), Y(f + 0.025f)), Hex(0xD8D3E8, 0.35f));
    Lamp(c, X(0.16f), Y(0.5f), Y(0.86f), 1.2f, Hex(0xFFD58A));
    Lamp(c, X(0.84f), Y(0.5f), Y(0.86f), 1.2f, Hex(0xFFD58A));
    // Each lamp gets a flat pool of light below its foot at 0.86 and a streak that fades from a
    // quarter opacity to nothing. The x values repeat those of the two lamps above.
    for (float x : {X(0.16f), X(0.84f)}) {
        c.Fill(Ellipse(x, Y(0.9f), X(0.09f), Y(0.018f)), Hex(0xFFD58A, 0.18f));
        c.Fill(Rect(x - 10, Y(0.88f), x + 10, Y(0.98f)),
               Linear(0, Y(0.88f), 0, Y(0.98f), {{0.0f, Hex(0xFFD58A, 0.25f)}, {1.0f, Hex(0xFFD58A, 0.0f)}}));
    }
    // A puddle with the moon in it.
    c.Fill(Ellipse(X(0.4f), Y(0.93f), X(0.17f), Y(0.028f)),
           Linear(X(0.23f), 0, X(0.57f), 0,
                  {{0.0f, Hex(0x2D3466, 0.8f)}, {0.5f, Hex(0x5A4C85, 0.8f)}, {1.0f, Hex(0x2D3466, 0.8f)}}));
    c.Fill(Ellipse(X(0.46f), Y(0.93f), X(0.03f), Y(0.009f)), Hex(0xFFF2CC, 0.85f));
    Motifs::Vignette(c, 0.35f);
}

// [SECTION] Park

void SceneryPainter::Park(Canvas& c) {
    const float w = c.W(), h = c.H();
    auto X = [&](float f) { return f * w; };
    auto Y = [&](float f) { return f * h; };
    c.FillAll(Linear(0, 0, 0, Y(0.62f), {{0.0f, Hex(0x27477A)}, {0.6f, Hex(0xD9866E)}, {1.0f, Hex(0xF7C37B)}}));
    c.Glow(X(0.3f), Y(0.6f), X(0.7f), Hex(0xFFD9A0, 0.45f));
    c.Fill(Circle(X(0.3f), Y(0.6f), X(0.07f)), Hex(0xFFE3B0, 0.9f));
    Motifs::Stars(c, {0, 0, w, Y(0.25f)}, 25, 5, 1.4f);
    // The bell tower on the horizon.
    c.Fill(Rect(X(0.66f), Y(0.44f), X(0.72f), Y(0.62f)), Hex(0x5B4A70));
    c.Fill(Polygon({X(0.655f), Y(0.445f), X(0.725f), Y(0.445f), X(0.69f), Y(0.4f)}), Hex(0x5B4A70));
    // Hills, far to near.
    c.Fill(Ellipse(X(0.2f), Y(0.7f), X(0.7f), Y(0.12f)), Hex(0x5C7D62));
    c.Fill(Ellipse(X(0.85f), Y(0.72f), X(0.6f), Y(0.12f)), Hex(0x4A6E52));
    c.Fill(Rect(0, Y(0.72f), w, h), Linear(0, Y(0.72f), 0, h, {{0.0f, Hex(0x3E6447)}, {1.0f, Hex(0x23402C)}}));
    // These two small trees come before the path and the large ones after the path, so each group
    // overlaps the ground at its own distance.
    Tree(c, X(0.42f), Y(0.66f), Y(0.07f), Hex(0x3E6A4A), 31);
    Tree(c, X(0.56f), Y(0.655f), Y(0.06f), Hex(0x44704F), 32);
    // The path widening towards us.
    c.Fill(Polygon({X(0.47f), Y(0.655f), X(0.53f), Y(0.655f), X(0.8f), h, X(0.2f), h}),
           Linear(0, Y(0.655f), 0, h, {{0.0f, Hex(0xD8B98C)}, {1.0f, Hex(0xB88E5E)}}));
    // Near trees framing the view.
    Tree(c, X(0.1f), Y(0.86f), Y(0.25f), Hex(0x2F5A3B), 33);
    Tree(c, X(0.93f), Y(0.84f), Y(0.22f), Hex(0x335F40), 34);
    // A bench and lanterns.
    c.Fill(Rect(X(0.62f), Y(0.77f), X(0.64f), Y(0.82f)), Hex(0x3D2A1C));
    c.Fill(Rect(X(0.79f), Y(0.77f), X(0.81f), Y(0.82f)), Hex(0x3D2A1C));
    c.Fill(RoundRect(X(0.6f), Y(0.765f), X(0.83f), Y(0.78f), 4), Hex(0x8A5A34));
    for (float f : {0.72f, 0.74f}) c.Fill(RoundRect(X(0.61f), Y(f), X(0.82f), Y(f + 0.011f), 4), Hex(0x7A4F2D));
    Lamp(c, X(0.3f), Y(0.7f), Y(0.86f), 0.9f, Hex(0xFFE09A));
    Lamp(c, X(0.62f), Y(0.62f), Y(0.68f), 0.45f, Hex(0xFFE09A));
    // Flowers along the path.
    Dice dice(35);
    for (int i = 0; i < 40; ++i) {
        float t = dice.Next();
        float side = i % 2 ? 1.0f : -1.0f;
        float y = Y(0.7f) + t * Y(0.29f);
        // Half the width of the path at this height, interpolated between 0.03 of the width at
        // 0.655 and 0.3 at the bottom, the same corners as the path's polygon. On 768 x 1024, t =
        // 0.5 gives y = 865 and a half width of about 137, and the flower then lands 6 to 30 units
        // outside that edge. If the path changes, this must follow.
        float half = X(0.03f) + (X(0.3f) - X(0.03f)) * (y - Y(0.655f)) / (h - Y(0.655f));
        float x = X(0.5f) + side * (half + dice.Range(6, 30));
        const Rgba colors[] = {Hex(0xF7A8C4), Hex(0xFFF0A8), Hex(0xC9B6FF), Hex(0xFFFFFF)};
        // Even flowers stand on the left and odd ones on the right, so the colour index splits as
        // well: pink and lilac on the left, cream and white on the right.
        c.Fill(Circle(x, y, dice.Range(3, 6)), colors[i % 4]);
    }
    Motifs::Vignette(c, 0.3f);
}

// [SECTION] Tower

void SceneryPainter::Tower(Canvas& c) { TowerAt(c, 0.0f); }

// The motion comes from one sine wave, which is zero at phase 0 and again at phase 1, so the loop
// closes without a jump. At phase 0.25 the wave is 1: the left cloud has moved from 0.12 to 0.145,
// the right one from 0.86 to 0.84, and the bell gets a swing of 7. Everything else is the same at
// each phase.
void SceneryPainter::TowerAt(Canvas& c, float phase) {
    const float w = c.W(), h = c.H();
    const float wave = std::sin(phase * 2.0f * kPi);
    auto X = [&](float f) { return f * w; };
    auto Y = [&](float f) { return f * h; };
    c.FillAll(Linear(0, 0, 0, h, {{0.0f, Hex(0x7DB8E6)}, {1.0f, Hex(0xDDF0FA)}}));
    auto cloud = [&](float x, float y, float s) {
        for (auto [dx, dy, r] :
             {std::tuple{0.0f, 0.0f, 1.0f}, {0.9f, 0.2f, 0.75f}, {-0.9f, 0.25f, 0.7f}, {0.4f, -0.45f, 0.7f}}) {
            c.Fill(Circle(x + dx * s, y + dy * s, r * s), Hex(0xFFFFFF, 0.92f));
        }
    };
    // The clouds drift towards each other and apart again, as the signs differ. The tower is
    // painted later, so the parts that reach its walls pass behind it.
    cloud(X(0.12f + 0.025f * wave), Y(0.1f), X(0.07f));
    cloud(X(0.86f - 0.02f * wave), Y(0.2f), X(0.06f));
    // Stone body with courses of bricks.
    Box tower{X(0.2f), Y(0.12f), X(0.8f), h};
    c.Fill(Rect(tower.x0, tower.y0, tower.x1, tower.y1),
           Linear(tower.x0, 0, tower.x1, 0, {{0.0f, Hex(0x9C8668)}, {0.4f, Hex(0xC2AD8F)}, {1.0f, Hex(0x8A755A)}}));
    const float course = Y(0.028f);
    int row = 0;
    // Each pass draws the line under a course and the joints that rise from it, hence the start
    // one course below the top. Odd rows shift by 0.05 of the width, half a brick, so joints do
    // not line up from row to row.
    for (float y = tower.y0 + course; y < h; y += course, ++row) {
        c.Fill(Rect(tower.x0, y - 1.5f, tower.x1, y + 1.5f), Hex(0x5E4E3A, 0.35f));
        float shift = row % 2 ? X(0.05f) : 0.0f;
        for (float x = tower.x0 + shift; x < tower.x1; x += X(0.1f))
            c.Fill(Rect(x - 1.5f, y - course, x + 1.5f, y), Hex(0x5E4E3A, 0.3f));
    }
    // The tip lies at -0.06, above the canvas, so the roof is cropped by the top edge.
    c.Fill(Polygon({X(0.16f), Y(0.125f), X(0.84f), Y(0.125f), X(0.5f), Y(-0.06f)}), Hex(0x6A3F3A));
    // Belfry with its bell.
    Shape arch = Union(Rect(X(0.38f), Y(0.2f), X(0.62f), Y(0.36f)), Circle(X(0.5f), Y(0.2f), X(0.12f)));
    c.Fill(Offset(arch, 10), Hex(0x7E6B52));
    c.Fill(arch, Linear(0, Y(0.13f), 0, Y(0.36f), {{0.0f, Hex(0x2E2838)}, {1.0f, Hex(0x4A4052)}}));
    Motifs::Bell(c, X(0.5f), Y(0.17f), Y(0.16f), 7.0f * wave);
    c.Fill(Rect(X(0.37f), Y(0.355f), X(0.63f), Y(0.37f)), Hex(0x6E5C45));
    // Two narrow windows and the arched door.
    for (float x : {X(0.3f), X(0.7f)}) {
        c.Fill(Union(Rect(x - X(0.03f), Y(0.46f), x + X(0.03f), Y(0.56f)), Circle(x, Y(0.46f), X(0.03f))),
               Hex(0x3A3342));
    }
    Shape door = Union(Rect(X(0.37f), Y(0.74f), X(0.63f), h), Circle(X(0.5f), Y(0.74f), X(0.13f)));
    c.Fill(Offset(door, 14), Hex(0x857158));
    c.Fill(door,
           Linear(X(0.37f), 0, X(0.63f), 0, {{0.0f, Hex(0x5E3A20)}, {0.5f, Hex(0x7A4C2A)}, {1.0f, Hex(0x5A361D)}}));
    for (float f : {0.435f, 0.5f, 0.565f}) c.Fill(Rect(X(f) - 1.5f, Y(0.62f), X(f) + 1.5f, h), Hex(0x3A2312, 0.6f));
    for (float f : {0.8f, 0.92f}) c.Fill(RoundRect(X(0.37f), Y(f), X(0.47f), Y(f) + 10, 4), Hex(0x2E2A28));
    c.Fill(Circle(X(0.59f), Y(0.86f), 9), Hex(0xD8B15A));
    // Ivy climbing the left side, grass at the foot.
    Dice dice(41);
    // A single t sets both height and spread, so the ivy thins towards the top. At the foot leaves
    // lie from -0.03 to 0.09 of the width around the wall's edge; at t = 1 that is halved to
    // -0.015 to 0.045. Every third leaf is the lighter green.
    for (int i = 0; i < 60; ++i) {
        float t = dice.Next();
        float x = X(0.2f) + dice.Range(-X(0.03f), X(0.09f)) * (1.0f - t * 0.5f);
        float y = h - t * Y(0.62f);
        c.Fill(Ellipse(x, y, X(0.018f), X(0.013f)), i % 3 ? Hex(0x4E8A3E) : Hex(0x6DAA4F));
    }
    // The grass comes after the door and the ivy to cover where they meet the ground.
    c.Fill(Rect(0, Y(0.965f), w, h), Hex(0x5E9A48));
    for (float x = 0; x < w; x += 14) c.Fill(Polygon({x, Y(0.97f), x + 10, Y(0.97f), x + 4, Y(0.95f)}), Hex(0x6FB052));
    // Two birds.
    for (auto [bx, by] : {std::pair{X(0.16f), Y(0.3f)}, std::pair{X(0.24f), Y(0.26f)}}) {
        c.Fill(Arc(bx - 9, by, 10, 200, 320, 3), Hex(0x2E3440));
        c.Fill(Arc(bx + 9, by, 10, 220, 340, 3), Hex(0x2E3440));
    }
}

// [SECTION] Titles

void SceneryPainter::TitleNight(Canvas& c) {
    const float w = c.W(), h = c.H();
    c.FillAll(Linear(0, 0, 0, h, {{0.0f, Hex(0x0B0D28)}, {0.6f, Hex(0x2A1E4E)}, {1.0f, Hex(0x5C2F60)}}));
    Motifs::Stars(c, {0, 0, w, h * 0.75f}, 120, 51, 2.0f);
    Motifs::Moon(c, w * 0.5f, h * 0.28f, w * 0.16f);
    Motifs::Houses(c, -10, w + 10, h, h * 0.08f, h * 0.16f, Hex(0x140F2A), Hex(0xFFC86E), 52);
    // The tower has the same colour as the houses, so they merge into one silhouette. It must
    // follow them, otherwise their lit windows would show across it.
    c.Fill(Rect(w * 0.44f, h * 0.74f, w * 0.56f, h), Hex(0x140F2A));
    c.Fill(Polygon({w * 0.42f, h * 0.745f, w * 0.58f, h * 0.745f, w * 0.5f, h * 0.66f}), Hex(0x140F2A));
    c.Glow(w * 0.5f, h * 0.78f, w * 0.12f, Hex(0xFFD27A, 0.5f));
    c.Fill(RoundRect(w * 0.475f, h * 0.76f, w * 0.525f, h * 0.8f, 6), Hex(0xFFD98A));
    Motifs::Bell(c, w * 0.5f, h * 0.765f, h * 0.03f);
    Motifs::Frame(c, w * 0.05f, 3.0f, Hex(0xE8C878, 0.8f));
}

void SceneryPainter::TitleDawn(Canvas& c) {
    const float w = c.W(), h = c.H();
    c.FillAll(Linear(0, 0, 0, h, {{0.0f, Hex(0x4F6DAA)}, {0.55f, Hex(0xF0A089)}, {1.0f, Hex(0xFCDDA0)}}));
    c.Glow(w * 0.72f, h * 0.66f, w * 0.9f, Hex(0xFFE7B0, 0.55f));
    c.Fill(Circle(w * 0.72f, h * 0.66f, w * 0.11f), Hex(0xFFF0C8, 0.95f));
    // The tower against the rising sun.
    c.Fill(Rect(w * 0.38f, h * 0.46f, w * 0.62f, h), Hex(0x3B2D4A));
    c.Fill(Polygon({w * 0.34f, h * 0.465f, w * 0.66f, h * 0.465f, w * 0.5f, h * 0.3f}), Hex(0x3B2D4A));
    c.Fill(Union(Rect(w * 0.45f, h * 0.52f, w * 0.55f, h * 0.6f), Circle(w * 0.5f, h * 0.52f, w * 0.05f)),
           Hex(0xFFE3A8));
    // The bell gets its own three purples in place of its usual colours, the middle one equal to
    // the tower's. Against the bright opening it reads as a silhouette.
    Motifs::Bell(c, w * 0.5f, h * 0.505f, h * 0.075f, 0, {Hex(0x5A4568), Hex(0x3B2D4A), Hex(0x2A1F36)});
    c.Fill(Rect(0, h * 0.9f, w, h), Hex(0x2E2440));
    for (auto [bx, by, s] :
         {std::tuple{w * 0.2f, h * 0.22f, 1.0f}, {w * 0.28f, h * 0.18f, 0.8f}, {w * 0.76f, h * 0.26f, 0.9f}}) {
        // Two arcs side by side make one bird. The factor s scales spacing, radius and thickness
        // alike, so smaller birds also have thinner wings.
        c.Fill(Arc(bx - 12 * s, by, 13 * s, 200, 320, 4 * s), Hex(0x2E2440));
        c.Fill(Arc(bx + 12 * s, by, 13 * s, 220, 340, 4 * s), Hex(0x2E2440));
    }
    Motifs::Frame(c, w * 0.05f, 3.0f, Hex(0xFFFFFF, 0.75f));
}

// [SECTION] Panorama

void SceneryPainter::Skyline(Canvas& c) {
    const float w = c.W(), h = c.H();
    c.FillAll(Linear(0, 0, 0, h * 0.8f, {{0.0f, Hex(0x090C29)}, {0.6f, Hex(0x1F2559)}, {1.0f, Hex(0x55407A)}}));
    Motifs::Stars(c, {0, 0, w, h * 0.55f}, 260, 61, 2.0f);
    // The radius is taken from the height, since this canvas is twice as wide as it is high and a
    // share of the width would make the moon far too large.
    Motifs::Moon(c, w * 0.82f, h * 0.18f, h * 0.07f);
    Motifs::Houses(c, -20, w + 20, h * 0.78f, h * 0.12f, h * 0.3f, Hex(0x221E48), Hex(0xFFD27F), 62);
    // The bell tower rising above everything.
    c.Fill(Rect(w * 0.47f, h * 0.2f, w * 0.53f, h * 0.8f), Hex(0x1B1840));
    c.Fill(Polygon({w * 0.46f, h * 0.205f, w * 0.54f, h * 0.205f, w * 0.5f, h * 0.06f}), Hex(0x1B1840));
    c.Glow(w * 0.5f, h * 0.27f, h * 0.3f, Hex(0xFFD27A, 0.35f));
    c.Fill(RoundRect(w * 0.484f, h * 0.225f, w * 0.516f, h * 0.32f, 12), Hex(0xFFD98A));
    Motifs::Bell(c, w * 0.5f, h * 0.235f, h * 0.075f);
    Motifs::Houses(c, -40, w + 40, h * 1.01f, h * 0.18f, h * 0.32f, Hex(0x120F2B), Hex(0xFFC96B), 63);
    Motifs::Vignette(c, 0.3f);
}

// [SECTION] Belfry

void SceneryPainter::Belfry(Canvas& c) {
    const float w = c.W(), h = c.H();
    c.FillAll(Linear(0, 0, 0, h, {{0.0f, Hex(0x2A1D18)}, {1.0f, Hex(0x4A3326)}}));
    // A high window letting light fall across the bells.
    c.Fill(Union(Rect(w * 0.62f, h * 0.08f, w * 0.82f, h * 0.22f), Circle(w * 0.72f, h * 0.08f, w * 0.1f)),
           Hex(0xFFE9B8));
    // The shaft of light starts at the window and widens towards the floor. The beams, posts and
    // bells are painted over it, so it tints only the back wall.
    c.Fill(Polygon({w * 0.62f, h * 0.12f, w * 0.82f, h * 0.1f, w * 0.45f, h, w * 0.02f, h}), Hex(0xFFE2A8, 0.12f));
    for (float y : {h * 0.18f, h * 0.62f}) {
        c.Fill(Rect(0, y, w, y + h * 0.045f),
               Linear(0, y, 0, y + h * 0.045f, {{0.0f, Hex(0x7A5236)}, {1.0f, Hex(0x4E331F)}}));
    }
    for (float x : {w * 0.08f, w * 0.92f}) c.Fill(Rect(x - w * 0.03f, 0, x + w * 0.03f, h), Hex(0x5A3C26));
    // The bells hang at 0.225, the underside of the upper beam: 0.18 plus its thickness of 0.045.
    // The large one comes first, so the side bells lie in front where they meet it.
    Motifs::Bell(c, w * 0.5f, h * 0.225f, h * 0.34f, -4.0f);
    Motifs::Bell(c, w * 0.22f, h * 0.225f, h * 0.2f, 3.0f);
    Motifs::Bell(c, w * 0.78f, h * 0.225f, h * 0.22f, -2.0f);
    c.Fill(Capsule(w * 0.3f, h * 0.63f, w * 0.34f, h, 5), Hex(0xC9A46C));
    c.Fill(Rect(0, h * 0.93f, w, h), Hex(0x3A271B));
    Dice dice(71);
    for (int i = 0; i < 70; ++i) {
        // The same t moves a mote down and to the left, which makes the dust follow the slant of
        // the light. At t = 0.5 it lies at 0.545 of the height, around 0.375 of the width, give or
        // take 0.12.
        float t = dice.Next();
        float x = w * 0.6f - t * w * 0.45f + dice.Range(-w * 0.12f, w * 0.12f);
        c.Fill(Circle(x, h * 0.12f + t * h * 0.85f, dice.Range(1.0f, 2.6f)), Hex(0xFFF1C8, dice.Range(0.2f, 0.6f)));
    }
    Motifs::Vignette(c, 0.4f);
}

// [SECTION] Video

void SceneryPainter::VideoFrame(Canvas& c, float seconds) {
    const float w = c.W(), h = c.H();
    c.FillAll(Linear(0, 0, 0, h, {{0.0f, Hex(0x0D1133)}, {1.0f, Hex(0x3B2A55)}}));
    Motifs::Stars(c, {0, 0, w, h * 0.5f}, 40, 81, 1.3f);
    // The belfry arch seen from outside; the three bells swing out of step.
    Shape arch = Union(Rect(w * 0.1f, h * 0.3f, w * 0.9f, h * 0.75f), Circle(w * 0.5f, h * 0.3f, w * 0.4f));
    c.Fill(Offset(arch, 14), Hex(0x3A2E45));
    c.Fill(arch, Linear(0, h * 0.1f, 0, h * 0.75f, {{0.0f, Hex(0x6A4A3A)}, {1.0f, Hex(0x2A1D18)}}));
    c.Fill(Rect(w * 0.08f, h * 0.2f, w * 0.92f, h * 0.23f), Hex(0x5A3C26));
    // Position and size are fractions of the canvas; the phase is in radians and sets the bells
    // out of step.
    const struct { float x, size, phase; } bells[] = {{0.5f, 0.17f, 0.0f}, {0.21f, 0.11f, 1.3f}, {0.79f, 0.12f, 2.4f}};
    for (const auto& b : bells) {
        // A full swing takes 1.4 seconds and reaches 18 to either side. The middle bell, with
        // phase 0, is upright at 0 seconds and at its furthest at 0.35.
        float swing = 18.0f * std::sin(seconds * 2.0f * kPi / 1.4f + b.phase);
        Motifs::Bell(c, w * b.x, h * 0.23f, h * b.size, swing);
        // Rings of sound leaving each bell at every strike.
        float since = std::fmod(seconds + b.phase * 0.3f, 0.7f);
        // The time since the last strike restarts every 0.7 seconds, half a swing, and the radius
        // grows with it. After 0.2 seconds the ring has a radius of 0.15 of the width and an
        // opacity of 0.4. The clamp below is needed for the last tenth of a second, where 0.6 -
        // since is negative.
        float r = w * (0.05f + since * 0.5f);
        c.Fill(Motifs::Ring(w * b.x, h * (0.23f + b.size), r, 3.0f), Hex(0xFFE6A0, std::max(0.0f, 0.6f - since)));
    }
    // The ground covers the parts of the sound rings that have spread below the arch.
    c.Fill(Rect(0, h * 0.75f, w, h), Linear(0, h * 0.75f, 0, h, {{0.0f, Hex(0x2A1F3A)}, {1.0f, Hex(0x120E1E)}}));
    Motifs::Houses(c, -10, w + 10, h, h * 0.06f, h * 0.14f, Hex(0x0F0C20), Hex(0xFFC96B), 82);
}

void SceneryPainter::CellarFrame(Canvas& c, float seconds) {
    const float w = c.W(), h = c.H();
    // Stone steps going down into the dark; light pulses up from below with every stroke.
    const float stroke = std::fmod(seconds, 0.75f) / 0.75f;
    // The pulse jumps to 1 at each stroke, every 0.75 seconds, and decays to about 0.14 halfway
    // and 0.02 just before the next. The glow, the steps and the dust all use it, so they flare
    // together.
    const float pulse = std::exp(-4.0f * stroke);
    c.FillAll(Linear(0, 0, 0, h, {{0.0f, Hex(0x0B0A12)}, {1.0f, Hex(0x1E1620)}}));
    c.Glow(w * 0.5f, h * 0.95f, h * (0.45f + 0.15f * pulse), Hex(0xFFB45A, 0.25f + 0.45f * pulse));
    // Steps grow wider and brighter on the way down, and the lower ones respond more to the pulse
    // because t multiplies it. The light tread of 0.03 and the dark front of 0.05 add up to the
    // spacing of 0.08, so no gap opens between steps.
    for (int step = 0; step < 9; ++step) {
        const float t = float(step) / 9.0f;
        const float y = h * (0.28f + 0.08f * float(step));
        const float half = w * (0.16f + 0.36f * t);
        const Rgba stone = Mix(Hex(0x2A2430), Hex(0x8A6A50), t * (0.4f + 0.6f * pulse));
        c.Fill(Rect(w * 0.5f - half, y, w * 0.5f + half, y + h * 0.03f), stone);
        c.Fill(Rect(w * 0.5f - half, y + h * 0.03f, w * 0.5f + half, y + h * 0.08f), Mix(stone, Hex(0x000000), 0.45f));
    }
    // The walls closing in at the top.
    c.Fill(Polygon({0, 0, w * 0.34f, h * 0.28f, w * 0.02f, h, 0, h}), Hex(0x14111A));
    c.Fill(Polygon({w, 0, w * 0.66f, h * 0.28f, w * 0.98f, h, w, h}), Hex(0x14111A));
    // Rings of sound rising out of the dark, and dust in the light.
    for (int ring = 0; ring < 3; ++ring) {
        // The three rings are a third of the cycle apart, so one is always young while another
        // fades. Age runs from 0 to 1, taking the radius from 0.1 to 0.65 of the width and the
        // opacity from 0.5 to 0.
        const float age = std::fmod(seconds + float(ring) * 0.25f, 0.75f) / 0.75f;
        c.Fill(Motifs::Ring(w * 0.5f, h * 0.98f, w * (0.1f + age * 0.55f), 3.0f), Hex(0xFFE2A0, 0.5f * (1.0f - age)));
    }
    Dice dice(91);
    for (int i = 0; i < 40; ++i) {
        const float x = dice.Range(w * 0.2f, w * 0.8f);
        // Motes rise with time and come back in at the bottom. The height is added before the
        // remainder is taken because fmod keeps the sign of a negative value; at the fastest
        // drift, 0.06 of the height a second, that suffices for about 16 seconds. Each mote makes
        // the same number of draws in every frame, which keeps its place in the sequence.
        const float y = std::fmod(dice.Range(0.0f, h) - seconds * h * dice.Range(0.02f, 0.06f) + h, h);
        c.Fill(Circle(x, y, dice.Range(1.0f, 2.2f)), Hex(0xFFE9C0, dice.Range(0.15f, 0.45f) * (0.5f + 0.5f * pulse)));
    }
    Motifs::Vignette(c, 0.5f);
}

// [SECTION] Door

void SceneryPainter::TowerDoor(Canvas& c) {
    const float w = c.W(), h = c.H();
    c.FillAll(Linear(0, 0, 0, h, {{0.0f, Hex(0x8E7A60)}, {1.0f, Hex(0x5A4A38)}}));
    // Stones around the arch.
    Dice dice(23);
    for (float y = 0; y < h; y += h * 0.06f) {
        for (float x = (int(y / (h * 0.06f)) % 2) * w * 0.06f; x < w; x += w * 0.12f) {
            c.Fill(RoundRect(x + 3, y + 3, x + w * 0.12f - 3, y + h * 0.06f - 3, 6),
                   Mix(Hex(0xA08C70), Hex(0x6E5C48), dice.Next()));
        }
    }
    Shape arch = Union(Rect(w * 0.18f, h * 0.38f, w * 0.82f, h), Circle(w * 0.5f, h * 0.38f, w * 0.32f));
    c.Fill(Offset(arch, 22), Hex(0x4A3C2E));
    c.Fill(arch,
           Linear(w * 0.18f, 0, w * 0.82f, 0, {{0.0f, Hex(0x4E2E18)}, {0.5f, Hex(0x76482A)}, {1.0f, Hex(0x4A2A16)}}));
    for (float x = w * 0.26f; x < w * 0.8f; x += w * 0.09f)
        c.Fill(Rect(x - 2, h * 0.1f, x + 2, h), Hex(0x2E1A0E, 0.6f));
    // Iron bands, a ring and the lock.
    for (float y : {h * 0.5f, h * 0.78f}) {
        // The band is made as wide as the canvas and cut to the arch, so it meets the door's edge
        // without its own coordinates. The rivets sit on its centre line, half of 0.03 down.
        c.Fill(Intersect(arch, Rect(0, y, w, y + h * 0.03f)), Hex(0x2A2A30));
        for (float x = w * 0.24f; x < w * 0.8f; x += w * 0.1f) c.Fill(Circle(x, y + h * 0.015f, 6), Hex(0x55555E));
    }
    c.Fill(Motifs::Ring(w * 0.66f, h * 0.64f, w * 0.05f, 7.0f), Hex(0x3A3A42));
    c.Fill(RoundRect(w * 0.36f, h * 0.6f, w * 0.46f, h * 0.7f, 8), Hex(0x3A3A42));
    // The keyhole must follow the lock plate, which would otherwise cover it.
    c.Fill(Capsule(w * 0.41f, h * 0.635f, w * 0.41f, h * 0.665f, 9), Hex(0x0E0E12));
    c.Glow(w * 0.9f, h * 0.2f, h * 0.35f, Hex(0xFFD890, 0.35f));
    Motifs::Vignette(c, 0.45f);
}

// [SECTION] Dressing room

void SceneryPainter::Dressing(Canvas& c) {
    const float w = c.W(), h = c.H();
    c.FillAll(Linear(0, 0, 0, h, {{0.0f, Hex(0xE8D2C0)}, {0.7f, Hex(0xC9A88E)}, {1.0f, Hex(0x8E6A52)}}));
    // Wallpaper stripes and a wooden floor.
    for (float x = 0; x < w; x += w * 0.08f) c.Fill(Rect(x, 0, x + w * 0.03f, h * 0.74f), Hex(0xFFFFFF, 0.12f));
    c.Fill(Rect(0, h * 0.74f, w, h), Linear(0, h * 0.74f, 0, h, {{0.0f, Hex(0x8A5A3A)}, {1.0f, Hex(0x5A3A24)}}));
    // The board lines lean left by a quarter of the width on their way down. They start as far out
    // as 1.2 of the width so that the lower right corner is filled too: a line from 1.14 ends at
    // 0.89.
    for (float x = -w * 0.2f; x < w * 1.2f; x += w * 0.14f) {
        c.Fill(Capsule(x, h * 0.74f, x - w * 0.25f, h, 2.0f), Hex(0x3A2416, 0.4f));
    }
    // The cupboard on the left, the tall mirror on the right.
    c.Fill(RoundRect(w * 0.03f, h * 0.2f, w * 0.38f, h * 0.8f, 10), Hex(0x7A4E32));
    c.Fill(Rect(w * 0.2f, h * 0.22f, w * 0.21f, h * 0.78f), Hex(0x4A2E1C));
    for (float x : {w * 0.17f, w * 0.24f}) c.Fill(Circle(x, h * 0.5f, 7), Hex(0xE0C070));
    c.Fill(RoundRect(w * 0.6f, h * 0.12f, w * 0.95f, h * 0.78f, 60), Hex(0xC9A24A));
    // The glass is inset by 0.02 on each side and has a smaller corner radius, 52 against 60,
    // which leaves the gold plate visible as a frame.
    c.Fill(RoundRect(w * 0.62f, h * 0.14f, w * 0.93f, h * 0.76f, 52),
           Linear(w * 0.62f, h * 0.14f, w * 0.93f, h * 0.76f, {{0.0f, Hex(0xDDEBF2)}, {1.0f, Hex(0x9AB2C4)}}));
    c.Fill(Polygon({w * 0.68f, h * 0.2f, w * 0.74f, h * 0.2f, w * 0.66f, h * 0.5f, w * 0.62f, h * 0.5f}),
           Hex(0xFFFFFF, 0.35f));
    // A round rug and a floor lamp with its glow.
    c.Fill(Ellipse(w * 0.5f, h * 0.88f, w * 0.42f, h * 0.07f), Hex(0x9A3A4A));
    c.Fill(Ellipse(w * 0.5f, h * 0.88f, w * 0.34f, h * 0.05f), Hex(0xC25A62));
    c.Fill(Rect(w * 0.48f, h * 0.3f, w * 0.5f, h * 0.76f), Hex(0x3A2A20));
    c.Fill(Polygon({w * 0.42f, h * 0.3f, w * 0.56f, h * 0.3f, w * 0.53f, h * 0.22f, w * 0.45f, h * 0.22f}),
           Hex(0xF2D8A0));
    c.Glow(w * 0.49f, h * 0.28f, h * 0.3f, Hex(0xFFE0A0, 0.35f));
    Motifs::Vignette(c, 0.25f);
}

// [SECTION] List

std::vector<PictureSpec> SceneryPainter::Pictures(const std::string& storyFolder) {
    const std::string bg = storyFolder + "/background/";
    // Each entry is a path without an extension, the width and height in pixels, and the function
    // that paints it. For a folder "story" the first path is "story/background/room". The painters
    // receive a canvas and nothing else, so the tower appears here in its still form and the video
    // frames are not listed.
    return {
        {bg + "room", 768, 1024, Room},
        {bg + "street_night", 768, 1024, StreetNight},
        {bg + "park", 768, 1024, Park},
        {bg + "tower", 768, 1024, Tower},
        {bg + "title_s1e1", 576, 1024, TitleNight},
        {bg + "title_s1e2", 576, 1024, TitleDawn},
        {bg + "skyline", 2048, 1024, Skyline},
        {bg + "bells", 768, 1024, Belfry},
        {bg + "tower_door", 768, 1024, TowerDoor},
        {bg + "wardrobe", 768, 1024, Dressing},
    };
}

}  // namespace lumen::demo
