/*
 * Draws the item pictures, the strip of stat icons and the profile pictures: avatars, borders,
 * tickets and achievement badges. Each symbol is a function of a centre and a side length, so the
 * same lantern or key serves as an item, an avatar and a badge. The public functions draw nothing
 * themselves: they return specs whose draw functions run later, when ContentWriter::WritePicture
 * hands them a canvas. Those functions share no changing state, so they may run in any order and
 * on several threads. Within a picture the order of fills matters, since later fills cover earlier
 * ones.
 */
#include "demo-content/icon_painter.h"

#include <cmath>
#include <functional>
#include <utility>

#include "demo-content/motifs.h"

// Sections: [SECTION] Symbols, Items, Stat icons, Profile.

namespace lumen::demo {
namespace {

constexpr float kPi = 3.14159265358979f;

// [SECTION] Symbols: each drawn around (cx, cy) within a square of side s.

void Umbrella(Canvas& c, float cx, float cy, float s) {
    // `top` is the height of the rim: the canopy is the upper half of a circle centred there, so
    // the umbrella's dome lies above cy and its stick below.
    float r = s * 0.38f, top = cy;
    Shape canopy = Intersect(Circle(cx, top, r), Rect(cx - r, top - r, cx + r, top));
    // Bites four scallops out of the rim, centred at -0.75r, -0.25r, 0.25r and 0.75r from the
    // middle. Each circle sits 0.06r below the rim with a radius of 0.14r, so it cuts 0.08r into
    // the cloth.
    for (int i = 0; i < 4; ++i)
        canopy =
            Subtract(std::move(canopy), Circle(cx - r + r * 0.25f + float(i) * r * 0.5f, top + r * 0.06f, r * 0.14f));
    // The stick goes first so that the canopy hides its middle and leaves only the tip and the
    // lower part in view.
    c.Fill(Capsule(cx, top - r - s * 0.04f, cx, top + s * 0.3f, s * 0.025f), Hex(0x4A3A30));
    // The hook's centre lies one radius to the left of the stick, so its right end meets the
    // stick's lower end.
    c.Fill(Arc(cx - s * 0.06f, top + s * 0.3f, s * 0.06f, 0, 180, s * 0.025f), Hex(0x4A3A30));
    c.Fill(canopy, Linear(cx - r, 0, cx + r, 0, {{0.0f, Hex(0xA8302E)}, {0.4f, Hex(0xE0524B)}, {1.0f, Hex(0x9C2A28)}}));
    for (int i = 1; i < 4; ++i) {
        // The ribs reach the rim at -0.5r, 0 and 0.5r, midway between the scallops. The circle
        // trims the strokes where they meet at the top; their thickness of 2.5 does not grow with
        // s.
        float x = cx - r + float(i) * r * 0.5f;
        c.Fill(Intersect(Capsule(cx, top - r, x, top, 2.5f), Circle(cx, top, r)), Hex(0x6E1A1A, 0.5f));
    }
}

void Lantern(Canvas& c, float cx, float cy, float s) {
    Rgba metal = Hex(0x3A3744);
    c.Fill(Motifs::Ring(cx, cy - s * 0.4f, s * 0.06f, s * 0.025f), metal);
    c.Fill(Polygon({cx - s * 0.2f, cy - s * 0.26f, cx + s * 0.2f, cy - s * 0.26f, cx + s * 0.1f, cy - s * 0.35f,
                    cx - s * 0.1f, cy - s * 0.35f}),
           metal);
    Shape glass = RoundRect(cx - s * 0.17f, cy - s * 0.26f, cx + s * 0.17f, cy + s * 0.26f, s * 0.03f);
    c.Fill(glass, Hex(0xFFE9B0, 0.85f));
    // The glow lies over the glass but under the flame and the bars, so it tints the pane without
    // washing them out.
    c.Glow(cx, cy, s * 0.45f, Hex(0xFFD070, 0.5f));
    // A flame is a circle with a triangle on top. The triangle's base, 0.058s to each side, is a
    // little narrower than the circle's 0.06s radius, so the outline shows no step.
    c.Fill(Union(Circle(cx, cy + s * 0.06f, s * 0.06f),
                 Polygon({cx - s * 0.058f, cy + s * 0.05f, cx + s * 0.058f, cy + s * 0.05f, cx, cy - s * 0.12f})),
           Hex(0xFF9A3C));
    c.Fill(Union(Circle(cx, cy + s * 0.07f, s * 0.03f),
                 Polygon({cx - s * 0.028f, cy + s * 0.065f, cx + s * 0.028f, cy + s * 0.065f, cx, cy - s * 0.04f})),
           Hex(0xFFF0A0));
    // The bars come after the flame, so the middle one crosses in front of it. They span exactly
    // the height of the glass, from the cap to the base.
    for (float x : {cx - s * 0.17f, cx + s * 0.17f, cx})
        c.Fill(Rect(x - s * 0.012f, cy - s * 0.26f, x + s * 0.012f, cy + s * 0.26f), metal);
    c.Fill(RoundRect(cx - s * 0.22f, cy + s * 0.26f, cx + s * 0.22f, cy + s * 0.33f, s * 0.02f), metal);
}

void Key(Canvas& c, float cx, float cy, float s, float degrees) {
    // Every part turns about the centre of the symbol, not of the bow, so all of them must go
    // through this helper to stay joined.
    auto turn = [&](Shape shape) { return Rotate(std::move(shape), cx, cy, degrees); };
    // The gradient is not turned with the shapes, so the light end stays at the upper left
    // whatever the angle.
    Paint bronze = Linear(cx - s * 0.4f, cy - s * 0.4f, cx + s * 0.4f, cy + s * 0.4f,
                          {{0.0f, Hex(0xF0C870)}, {0.5f, Hex(0xC08A3A)}, {1.0f, Hex(0x8A5A20)}});
    float bx = cx - s * 0.24f;
    Shape bow = Subtract(Circle(bx, cy, s * 0.17f), Circle(bx, cy, s * 0.09f));
    // The shaft starts 0.12s from the bow's centre, inside the metal between 0.09s and 0.17s, so
    // it joins the bow without showing in the hole.
    Shape shaft = RoundRect(bx + s * 0.12f, cy - s * 0.035f, cx + s * 0.42f, cy + s * 0.035f, s * 0.02f);
    Shape teeth = Union(Rect(cx + s * 0.26f, cy, cx + s * 0.32f, cy + s * 0.14f),
                        Rect(cx + s * 0.35f, cy, cx + s * 0.41f, cy + s * 0.1f));
    // The parts become one shape before the fill, so their overlaps are painted once and leave no
    // seams.
    c.Fill(turn(Union(Union(std::move(bow), std::move(shaft)), std::move(teeth))), bronze);
    c.Fill(turn(Circle(bx, cy, s * 0.035f)), Hex(0x8A5A20));
}

void Map(Canvas& c, float cx, float cy, float s) {
    // Three folded panels, each a little turned, with a dotted path to a cross.
    const float pw = s * 0.27f, ph = s * 0.62f;
    for (int i = 0; i < 3; ++i) {
        float x0 = cx - pw * 1.5f + float(i) * pw;
        // The sign flips from panel to panel so that the edges meet at the folds: the first
        // panel's right edge is raised by 0.02s, and so is the second panel's left edge.
        float lift = i == 1 ? -s * 0.02f : s * 0.02f;
        Rgba paper = i == 1 ? Hex(0xF6E3B4) : Hex(0xE8CF98);
        c.Fill(Polygon({x0, cy - ph * 0.5f + lift, x0 + pw, cy - ph * 0.5f - lift, x0 + pw, cy + ph * 0.5f - lift, x0,
                        cy + ph * 0.5f + lift}),
               paper);
    }
    for (int i = 0; i < 9; ++i) {
        // t runs from 0 to 1 over nine dots, and half a sine wave bends the row. The end dots lie
        // 0.18s below the centre, and the middle one, at t = 0.5, rises to 0.07s above it.
        float t = float(i) / 8.0f;
        float x = cx - s * 0.3f + t * s * 0.52f, y = cy + s * 0.18f - std::sin(t * kPi) * s * 0.25f;
        c.Fill(Circle(x, y, s * 0.012f), Hex(0x7A5A3A));
    }
    c.Fill(Capsule(cx + s * 0.18f, cy - s * 0.1f, cx + s * 0.28f, cy, s * 0.025f), Hex(0xC0392B));
    c.Fill(Capsule(cx + s * 0.28f, cy - s * 0.1f, cx + s * 0.18f, cy, s * 0.025f), Hex(0xC0392B));
    c.Fill(Rect(cx - s * 0.33f, cy - s * 0.1f, cx - s * 0.27f, cy + s * 0.2f), Hex(0x6A4A70));
    c.Fill(Polygon({cx - s * 0.345f, cy - s * 0.1f, cx - s * 0.255f, cy - s * 0.1f, cx - s * 0.3f, cy - s * 0.17f}),
           Hex(0x6A4A70));
}

void Flame(Canvas& c, float cx, float cy, float s) {
    // Builds a drop from a circle and a triangle whose base corners fall just inside the circle.
    // The tip leans right by 0.04s at any scale, since that offset is not multiplied by `scale`.
    auto drop = [&](float scale, float dy) {
        return Union(Circle(cx, cy + s * 0.12f + dy, s * 0.26f * scale),
                     Polygon({cx - s * 0.255f * scale, cy + s * 0.1f + dy, cx + s * 0.255f * scale, cy + s * 0.1f + dy,
                              cx + s * 0.04f, cy - s * 0.42f * scale + dy}));
    };
    c.Fill(drop(1.0f, 0), Linear(0, cy - s * 0.4f, 0, cy + s * 0.4f, {{0.0f, Hex(0xFFB03A)}, {1.0f, Hex(0xE8452A)}}));
    // The shift of 0.09s keeps the small drop low in the large one: its circle ends 0.353s below
    // the centre, against 0.38s for the outer drop.
    c.Fill(drop(0.55f, s * 0.09f), Hex(0xFFE68A));
}

void Sparkle(Canvas& c, float cx, float cy, float s, Rgba color) {
    // Two long, thin diamonds crossed at right angles make the four-pointed star; swapping rx and
    // ry turns one into the other.
    auto diamond = [&](float rx, float ry) { return Polygon({cx, cy - ry, cx + rx, cy, cx, cy + ry, cx - rx, cy}); };
    c.Fill(Union(diamond(s * 0.13f, s * 0.46f), diamond(s * 0.46f, s * 0.13f)), color);
    c.Fill(Circle(cx, cy, s * 0.1f), Hex(0xFFFFFF, 0.8f));
    c.Fill(Union(Polygon({cx + s * 0.3f, cy - s * 0.42f, cx + s * 0.34f, cy - s * 0.3f, cx + s * 0.3f, cy - s * 0.18f,
                          cx + s * 0.26f, cy - s * 0.3f}),
                 Polygon({cx + s * 0.18f, cy - s * 0.3f, cx + s * 0.3f, cy - s * 0.34f, cx + s * 0.42f, cy - s * 0.3f,
                          cx + s * 0.3f, cy - s * 0.26f})),
           Mix(color, Hex(0xFFFFFF), 0.5f));
}

void Rings(Canvas& c, float cx, float cy, float s) {
    // With centres 0.14s to each side and a radius of 0.22s, the rings cross about 0.17s above and
    // below the middle. The last fill repaints the left ring only around the upper crossing. At
    // the lower one the right ring stays on top, which is what makes them look linked.
    c.Fill(Motifs::Ring(cx - s * 0.14f, cy, s * 0.22f, s * 0.09f), Hex(0x23A596));
    c.Fill(Motifs::Ring(cx + s * 0.14f, cy, s * 0.22f, s * 0.09f), Hex(0x5C7CFA));
    // The left ring passes over the right one at the top crossing.
    c.Fill(Intersect(Motifs::Ring(cx - s * 0.14f, cy, s * 0.22f, s * 0.09f),
                     Rect(cx - s * 0.05f, cy - s * 0.4f, cx + s * 0.2f, cy - s * 0.05f)),
           Hex(0x23A596));
}

void Star(Canvas& c, float cx, float cy, float s, Rgba color) {
    // Five points as five thin triangles over a pentagon, so every piece is convex.
    std::vector<float> pentagon;
    // Starting at -90 degrees puts the first point straight up, and steps of 72 degrees spread
    // five around the circle.
    for (int i = 0; i < 5; ++i) {
        float a = (-90.0f + 72.0f * float(i)) * kPi / 180.0f;
        pentagon.push_back(cx + std::cos(a) * s * 0.19f);
        pentagon.push_back(cy + std::sin(a) * s * 0.19f);
    }
    Shape star = Polygon(pentagon);
    for (int i = 0; i < 5; ++i) {
        float a = (-90.0f + 72.0f * float(i)) * kPi / 180.0f;
        // Each point's base corners lie 36 degrees to either side of its tip, so neighbours share
        // a corner: the first has its tip at -90 and ends at -54, where the second, with its tip
        // at -18, begins.
        float b0 = a - 36.0f * kPi / 180.0f, b1 = a + 36.0f * kPi / 180.0f;
        star = Union(std::move(star), Polygon({cx + std::cos(a) * s * 0.46f, cy + std::sin(a) * s * 0.46f,
                                               cx + std::cos(b0) * s * 0.19f, cy + std::sin(b0) * s * 0.19f,
                                               cx + std::cos(b1) * s * 0.19f, cy + std::sin(b1) * s * 0.19f}));
    }
    c.Fill(star, color);
}

void TicTac(Canvas& c, float cx, float cy, float s) {
    Rgba ink = Hex(0x2E3A59);
    // One pass draws a vertical and a horizontal line on the same side. Lines at 0.12s from the
    // middle put the centres of the outer cells at 0.24s, where the marks below are placed.
    for (float k : {-1.0f, 1.0f}) {
        c.Fill(Capsule(cx + k * s * 0.12f, cy - s * 0.36f, cx + k * s * 0.12f, cy + s * 0.36f, s * 0.04f), ink);
        c.Fill(Capsule(cx - s * 0.36f, cy + k * s * 0.12f, cx + s * 0.36f, cy + k * s * 0.12f, s * 0.04f), ink);
    }
    c.Fill(Motifs::Ring(cx, cy, s * 0.08f, s * 0.035f), Hex(0xE74C3C));
    c.Fill(Motifs::Ring(cx - s * 0.24f, cy - s * 0.24f, s * 0.08f, s * 0.035f), Hex(0xE74C3C));
    c.Fill(Motifs::Ring(cx + s * 0.24f, cy + s * 0.24f, s * 0.08f, s * 0.035f), Hex(0xE74C3C));
    // The two strokes run between 0.17s and 0.31s, so they cross at 0.24s, the centre of the upper
    // right cell.
    c.Fill(Capsule(cx + s * 0.17f, cy - s * 0.31f, cx + s * 0.31f, cy - s * 0.17f, s * 0.035f), ink);
    c.Fill(Capsule(cx + s * 0.31f, cy - s * 0.31f, cx + s * 0.17f, cy - s * 0.17f, s * 0.035f), ink);
}

void Calendar(Canvas& c, float cx, float cy, float s) {
    c.Fill(RoundRect(cx - s * 0.34f, cy - s * 0.28f, cx + s * 0.34f, cy + s * 0.34f, s * 0.06f), Hex(0xFFFFFF));
    // Cuts the header out of the page's own outline, so it keeps the rounded top corners and gets
    // a straight lower edge. The rectangle is larger than the page on the other three sides; only
    // its lower side cuts.
    c.Fill(Intersect(RoundRect(cx - s * 0.34f, cy - s * 0.28f, cx + s * 0.34f, cy + s * 0.34f, s * 0.06f),
                     Rect(cx - s, cy - s, cx + s, cy - s * 0.12f)),
           Hex(0xE74C3C));
    for (float k : {-0.18f, 0.18f})
        c.Fill(Capsule(cx + k * s, cy - s * 0.36f, cx + k * s, cy - s * 0.22f, s * 0.05f), Hex(0x5A5A6A));
    // The two strokes of the tick share the point at (-0.04s, 0.22s), and their round ends close
    // the corner.
    c.Fill(Capsule(cx - s * 0.16f, cy + s * 0.1f, cx - s * 0.04f, cy + s * 0.22f, s * 0.06f), Hex(0x27AE60));
    c.Fill(Capsule(cx - s * 0.04f, cy + s * 0.22f, cx + s * 0.2f, cy - s * 0.04f, s * 0.06f), Hex(0x27AE60));
}

void Coin(Canvas& c, float cx, float cy, float s) {
    c.Fill(Circle(cx, cy, s * 0.38f), Linear(cx - s * 0.4f, cy - s * 0.4f, cx + s * 0.4f, cy + s * 0.4f,
                                             {{0.0f, Hex(0xFFE27A)}, {1.0f, Hex(0xD49A1E)}}));
    c.Fill(Motifs::Ring(cx, cy, s * 0.3f, s * 0.03f), Hex(0xB8801A));
    // The star's tips reach 0.46 of 0.45s, about 0.21s, which keeps them clear of the rim line at
    // 0.3s.
    Star(c, cx, cy, s * 0.45f, Hex(0xB8801A));
}

// [SECTION] Profile frames

void Badge(Canvas& c, Rgba inner, Rgba outer, const std::function<void(Canvas&, float, float, float)>& symbol) {
    // The disc takes its radius from the width alone. The shadow is shifted down by 0.015w and so
    // ends 0.455w below the centre, still within a square canvas.
    float w = c.W(), h = c.H(), cx = w * 0.5f, cy = h * 0.5f, r = w * 0.44f;
    c.Fill(Circle(cx, cy + w * 0.015f, r), Hex(0x000000, 0.25f));
    c.Fill(Circle(cx, cy, r), Linear(0, cy - r, 0, cy + r, {{0.0f, Mix(outer, Hex(0xFFFFFF), 0.3f)}, {1.0f, outer}}));
    c.Fill(Circle(cx, cy, r * 0.84f),
           Radial(cx, cy - r * 0.3f, r * 1.2f, {{0.0f, Mix(inner, Hex(0xFFFFFF), 0.35f)}, {1.0f, inner}}));
    // The symbol's square reaches 0.31w to each side of the centre, and the inner disc has a
    // radius of about 0.37w. A symbol that filled the corners of its square would spill onto the
    // rim.
    symbol(c, cx, cy, w * 0.62f);
}

void Avatar(Canvas& c, Rgba top, Rgba bottom, const std::function<void(Canvas&, float, float, float)>& symbol) {
    // Needs a square canvas: cx also serves as the vertical centre, and the gradient runs to w.
    float w = c.W(), cx = w * 0.5f, r = w * 0.48f;
    c.Fill(Circle(cx, cx, r), Linear(0, 0, 0, w, {{0.0f, top}, {1.0f, bottom}}));
    symbol(c, cx, cx, w * 0.7f);
}

void BorderRing(Canvas& c, Rgba light, Rgba dark, Rgba gem) {
    float w = c.W(), cx = w * 0.5f;
    // Paints only the ring and its gems, so the middle stays transparent. Like the avatar, it uses
    // cx for both axes and needs a square canvas.
    c.Fill(Motifs::Ring(cx, cx, w * 0.455f, w * 0.07f),
           Linear(0, 0, w, w, {{0.0f, light}, {0.5f, dark}, {1.0f, light}}));
    c.Fill(Motifs::Ring(cx, cx, w * 0.455f, w * 0.012f), WithAlpha(Hex(0xFFFFFF), 0.5f));
    for (int i = 0; i < 4; ++i) {
        // The gems sit on the diagonals, at 45, 135, 225 and 315 degrees, on the same 0.455w
        // circle as the ring.
        float a = (45.0f + 90.0f * float(i)) * kPi / 180.0f;
        float x = cx + std::cos(a) * w * 0.455f, y = cx + std::sin(a) * w * 0.455f;
        c.Fill(Circle(x, y, w * 0.04f), gem);
        c.Fill(Circle(x - w * 0.012f, y - w * 0.012f, w * 0.012f), Hex(0xFFFFFF, 0.8f));
    }
}

void Ticket(Canvas& c, const Paint& sky, const std::function<void(Canvas&)>& scene) {
    float w = c.W(), h = c.H();
    Shape shape = RoundRect(w * 0.02f, h * 0.04f, w * 0.98f, h * 0.96f, h * 0.08f);
    // The notches are circles centred on the ticket's left and right edges, so half of each bites
    // into the card.
    shape = Subtract(std::move(shape), Circle(w * 0.02f, h * 0.5f, h * 0.1f));
    shape = Subtract(std::move(shape), Circle(w * 0.98f, h * 0.5f, h * 0.1f));
    c.FillAll(sky);
    scene(c);
    // Dashes of 0.035h in steps of 0.07h leave gaps as long as themselves. Twelve fit, the last
    // one starting at 0.87h.
    for (float y = h * 0.1f; y < h * 0.9f; y += h * 0.07f)
        c.Fill(Rect(w * 0.78f - 2, y, w * 0.78f + 2, y + h * 0.035f), Hex(0xFFFFFF, 0.6f));
    // The mask comes last, so the sky and the scene can paint freely over the whole canvas and are
    // trimmed together. Anything drawn after it would not be cut to the outline.
    c.Mask(shape);
}

}  // namespace

// [SECTION] Items

std::vector<PictureSpec> IconPainter::Items(const std::string& storyFolder) {
    const std::string items = storyFolder + "/items/";
    // Drawn before the item in each picture, so the item covers the shadow where they overlap.
    auto shadow = [](Canvas& c) {
        c.Fill(Ellipse(c.W() * 0.5f, c.H() * 0.9f, c.W() * 0.3f, c.H() * 0.035f), Hex(0x000000, 0.22f));
    };
    // The draw functions run after this function has returned, so they must hold `shadow` by
    // value; a captured reference would dangle.
    return {
        {items + "umbrella", 512, 512,
         [=](Canvas& c) {
             shadow(c);
             Umbrella(c, c.W() * 0.5f, c.H() * 0.5f, c.W());
         }},
        {items + "lantern", 512, 512,
         [=](Canvas& c) {
             shadow(c);
             Lantern(c, c.W() * 0.5f, c.H() * 0.5f, c.W());
         }},
        {items + "key", 512, 512,
         [=](Canvas& c) {
             shadow(c);
             Key(c, c.W() * 0.5f, c.H() * 0.5f, c.W(), -30.0f);
         }},
        {items + "map", 512, 512,
         [=](Canvas& c) {
             shadow(c);
             Map(c, c.W() * 0.5f, c.H() * 0.5f, c.W());
         }},
    };
}

// [SECTION] Stat icons

PictureSpec IconPainter::StatSheet(const std::string& storyFolder) {
    PictureSpec picture{storyFolder + "/sprites/stats", kStatCell * 3, kStatCell, [](Canvas& c) {
                            // The canvas height is the side of one cell, so the cell centres lie
                            // at 0.5s, 1.5s and 2.5s. The order here fixes which icon is in which
                            // cell. Drawing at 0.95s keeps each symbol within its own cell: the
                            // sparkle, for one, reaches about 0.44s from its centre.
                            float s = c.H();
                            Flame(c, s * 0.5f, s * 0.5f, s * 0.95f);
                            Sparkle(c, s * 1.5f, s * 0.5f, s * 0.95f, Hex(0xFF6FA8));
                            Rings(c, s * 2.5f, s * 0.5f, s * 0.95f);
                        }};
    // One size only, so the sheet is saved as "stats.png" without a size suffix.
    picture.twoSizes = false;
    picture.supersample = 2;
    return picture;
}

// [SECTION] Profile

std::vector<PictureSpec> IconPainter::Profile(const std::string& globalFolder) {
    const std::string p = globalFolder + "/profile/";
    // These wrappers give every symbol the signature that Avatar and Badge expect, and fix its
    // angle, colour or scale.
    auto moon = [](Canvas& c, float cx, float cy, float s) { Motifs::Moon(c, cx, cy, s * 0.3f); };
    // The offset above the centre is half of the size passed with it, so the two have to change
    // together.
    auto bell = [](Canvas& c, float cx, float cy, float s) { Motifs::Bell(c, cx, cy - s * 0.36f, s * 0.72f); };
    auto cat = [](Canvas& c, float cx, float cy, float s) {
        Rgba fur = Hex(0x4A4A5A);
        // The ears come before the head, which then covers their inner corners; k mirrors one side
        // onto the other.
        for (float k : {-1.0f, 1.0f})
            c.Fill(Polygon({cx + k * s * 0.34f, cy - s * 0.02f, cx + k * s * 0.1f, cy - s * 0.2f, cx + k * s * 0.32f,
                            cy - s * 0.44f}),
                   fur);
        c.Fill(Ellipse(cx, cy + s * 0.06f, s * 0.34f, s * 0.28f), fur);
        for (float k : {-1.0f, 1.0f}) {
            c.Fill(Ellipse(cx + k * s * 0.13f, cy + s * 0.02f, s * 0.06f, s * 0.075f), Hex(0xB8E86A));
            c.Fill(Ellipse(cx + k * s * 0.13f, cy + s * 0.02f, s * 0.018f, s * 0.06f), Hex(0x1A1A1A));
            // The whiskers run from 0.1s to 0.42s, past the edge of the head at 0.34s. Their
            // thickness is fixed and does not follow s.
            c.Fill(Capsule(cx + k * s * 0.1f, cy + s * 0.16f, cx + k * s * 0.42f, cy + s * 0.12f, 2.0f), Hex(0xDDDDDD));
        }
        c.Fill(Polygon({cx - s * 0.04f, cy + s * 0.11f, cx + s * 0.04f, cy + s * 0.11f, cx, cy + s * 0.16f}),
               Hex(0xF08CA0));
    };
    auto key = [](Canvas& c, float cx, float cy, float s) { Key(c, cx, cy, s, -35.0f); };
    // The factor applies on top of the frame's own. On a badge 256 wide, s is 0.62 x 256, about
    // 159, so the lantern is drawn with a side of about 143.
    auto lantern = [](Canvas& c, float cx, float cy, float s) { Lantern(c, cx, cy, s * 0.9f); };
    auto tictac = [](Canvas& c, float cx, float cy, float s) { TicTac(c, cx, cy, s * 0.8f); };
    auto calendar = [](Canvas& c, float cx, float cy, float s) { Calendar(c, cx, cy, s * 0.9f); };
    auto blocks = [](Canvas& c, float cx, float cy, float s) {
        // Four falling-block cells: an L lying on a full row.
        const float u = s * 0.2f;
        // Only the first entry names std::pair; the bare braces after it take their type from that
        // one. Column i starts at i * u, so columns -2 to 1 cover 0.4s on each side of the centre,
        // and j grows downwards, which makes j = 1 the bottom row.
        for (auto [i, j] : {std::pair{-2, 1}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}})
            c.Fill(RoundRect(cx + float(i) * u, cy + float(j) * u, cx + float(i + 1) * u - 3.0f,
                             cy + float(j + 1) * u - 3.0f, 3.0f),
                   j == 1 ? Hex(0x2E3A59) : Hex(0xE74C3C));
    };
    auto coin = [](Canvas& c, float cx, float cy, float s) { Coin(c, cx, cy, s); };
    auto star = [](Canvas& c, float cx, float cy, float s) { Star(c, cx, cy, s, Hex(0xFFD24A)); };
    const Rgba night = Hex(0x2C3470), gold = Hex(0xD9A43A);
    // The lambdas copy the symbols and colours they use, because these locals are gone by the time
    // a picture is drawn.
    return {
        {p + "icons/icon_moon", 256, 256, [=](Canvas& c) { Avatar(c, Hex(0x1B2156), Hex(0x5A4A8A), moon); }},
        {p + "icons/icon_bell", 256, 256, [=](Canvas& c) { Avatar(c, Hex(0xF6C27A), Hex(0xD9866E), bell); }},
        {p + "icons/icon_cat", 256, 256, [=](Canvas& c) { Avatar(c, Hex(0x8FD3C7), Hex(0x3E8E8A), cat); }},
        {p + "borders/border_silver", 256, 256,
         [](Canvas& c) { BorderRing(c, Hex(0xF2F4F8), Hex(0x9AA3B5), Hex(0x6FA8DC)); }},
        {p + "borders/border_gold", 256, 256,
         [](Canvas& c) { BorderRing(c, Hex(0xFFE9A0), Hex(0xC08A2A), Hex(0xD9455A)); }},
        {p + "tickets/ticket_night", 512, 256,
         [](Canvas& c) {
             Ticket(c, Linear(0, 0, 0, c.H(), {{0.0f, Hex(0x141A4A)}, {1.0f, Hex(0x4A3A78)}}), [](Canvas& t) {
                 Motifs::Stars(t, {t.W() * 0.08f, t.H() * 0.1f, t.W() * 0.75f, t.H() * 0.9f}, 30, 101, 1.6f);
                 Motifs::Moon(t, t.W() * 0.6f, t.H() * 0.35f, t.H() * 0.15f);
             });
         }},
        {p + "tickets/ticket_dawn", 512, 256,
         [](Canvas& c) {
             Ticket(c, Linear(0, 0, 0, c.H(), {{0.0f, Hex(0x6C8CC8)}, {0.6f, Hex(0xF2A48B)}, {1.0f, Hex(0xFBD99C)}}),
                    [](Canvas& t) {
                        // The glow goes under the sun and shares its centre. The disc's lower
                        // edge, at 0.8h + 0.16h, just touches the ticket's bottom edge at 0.96h.
                        t.Glow(t.W() * 0.4f, t.H() * 0.8f, t.H() * 0.7f, Hex(0xFFF0C0, 0.6f));
                        t.Fill(Circle(t.W() * 0.4f, t.H() * 0.8f, t.H() * 0.16f), Hex(0xFFF4D0));
                    });
         }},
        {p + "icons/icon_lantern", 256, 256, [=](Canvas& c) { Avatar(c, Hex(0x2A2440), Hex(0x7A4A2A), lantern); }},
        {p + "borders/border_night", 256, 256,
         [](Canvas& c) { BorderRing(c, Hex(0x8A93C8), Hex(0x1B2156), Hex(0xF2F4F8)); }},
        {p + "borders/border_rose", 256, 256,
         [](Canvas& c) { BorderRing(c, Hex(0xF8C8D4), Hex(0xB0506A), Hex(0x6FD3A8)); }},
        {p + "tickets/ticket_fair", 512, 256,
         [](Canvas& c) {
             Ticket(c, Linear(0, 0, 0, c.H(), {{0.0f, Hex(0x8E3B4E)}, {1.0f, Hex(0xE8BA60)}}), [](Canvas& t) {
                 for (int i = 0; i < 6; ++i) {
                     // The row runs from 0.1 to 0.65 of the width, so the last lamp stays left of
                     // the dashed line at 0.78. Odd lamps are cream and even ones pink.
                     const float x = t.W() * (0.1f + 0.11f * float(i));
                     t.Fill(Circle(x, t.H() * 0.3f, t.H() * 0.05f), Hex(i % 2 ? 0xFFF4D0 : 0xF2B8C6));
                 }
             });
         }},
        {p + "tickets/ticket_snow", 512, 256,
         [](Canvas& c) {
             Ticket(c, Linear(0, 0, 0, c.H(), {{0.0f, Hex(0xDDE8F6)}, {1.0f, Hex(0x8FA8C8)}}), [](Canvas& t) {
                 Motifs::Stars(t, {t.W() * 0.08f, t.H() * 0.1f, t.W() * 0.75f, t.H() * 0.9f}, 40, 202, 2.2f);
             });
         }},
        {p + "achievements/moon", 256, 256, [=](Canvas& c) { Badge(c, night, Hex(0x8A93C8), moon); }},
        {p + "achievements/bell", 256, 256, [=](Canvas& c) { Badge(c, Hex(0x7A3E2E), gold, bell); }},
        {p + "achievements/key", 256, 256, [=](Canvas& c) { Badge(c, Hex(0x3E5A4A), gold, key); }},
        {p + "achievements/lantern", 256, 256, [=](Canvas& c) { Badge(c, night, gold, lantern); }},
        {p + "achievements/tictac", 256, 256, [=](Canvas& c) { Badge(c, Hex(0xF4F1E8), Hex(0x5C7CFA), tictac); }},
        {p + "achievements/blocks", 256, 256, [=](Canvas& c) { Badge(c, Hex(0xF4F1E8), Hex(0xD9A43A), blocks); }},
        {p + "achievements/days", 256, 256, [=](Canvas& c) { Badge(c, Hex(0x2F6F8F), Hex(0x8FC8E0), calendar); }},
        {p + "achievements/days_gold", 256, 256, [=](Canvas& c) { Badge(c, Hex(0x2F6F8F), gold, calendar); }},
        {p + "achievements/coin", 256, 256, [=](Canvas& c) { Badge(c, Hex(0x5A3A6E), gold, coin); }},
        {p + "achievements/episode", 256, 256, [=](Canvas& c) { Badge(c, Hex(0x8E3B4E), Hex(0xF2B8C6), star); }},
    };
}

}  // namespace lumen::demo
