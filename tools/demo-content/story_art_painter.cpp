/*
 * Paints the scenes of two short stories and pairs the painters with output paths. Layers go from
 * back to front, so the order of calls decides what hides what: sky and distant shapes, ground or
 * sea, then figures, with snow or a frame on top where a scene has one. Positions are mostly
 * fractions of the canvas width and height, because some painters serve two sizes: FoxTitle is 576
 * wide as a title and 768 wide as a cover. Foxtrail, Lighthouse and MenuArt draw nothing
 * themselves; their specs carry the painter functions.
 */
#include "demo-content/story_art_painter.h"

#include <cmath>

#include "demo-content/motifs.h"
#include "demo-content/scenery_painter.h"

// Sections: [SECTION] Motifs, Fox story, Lighthouse story, Menu pictures.

namespace lumen::demo {
namespace {

/// A snowy fir: three stacked triangles on a trunk, snow on their edges.
void Fir(Canvas& c, float x, float baseY, float height, Rgba needles) {
    c.Fill(Rect(x - height * 0.04f, baseY - height * 0.15f, x + height * 0.04f, baseY), Hex(0x4A3322));
    // Tiers run from the top down, each lower and wider than the last: they span 1.0 to 0.5, 0.78
    // to 0.33 and 0.56 to 0.16 of the height above the base, with half widths of 0.2, 0.28 and
    // 0.36 of it. The overlap lets a tier cover the foot of the one above.
    for (int tier = 0; tier < 3; ++tier) {
        const float top = baseY - height * (1.0f - 0.22f * float(tier));
        const float bottom = baseY - height * (0.5f - 0.17f * float(tier));
        const float half = height * (0.2f + 0.08f * float(tier));
        c.Fill(Polygon({x, top, x + half, bottom, x - half, bottom}), needles);
        c.Fill(Polygon({x, top, x + half * 0.5f, top + (bottom - top) * 0.5f, x - half * 0.3f,
                        top + (bottom - top) * 0.45f}),
               Hex(0xF4F8FF, 0.75f));
    }
}

void Snowfall(Canvas& c, uint32_t seed, int count) {
    Dice dice(seed);
    for (int i = 0; i < count; ++i) {
        c.Fill(Circle(dice.Range(0, c.W()), dice.Range(0, c.H()), dice.Range(1.5f, 4.0f)), Hex(0xFFFFFF, 0.8f));
    }
}

// Fills down to the bottom of the canvas, so whatever stands in the water or in front of it must
// be drawn afterwards.
void Waves(Canvas& c, float topY, Rgba deep, Rgba light, uint32_t seed) {
    c.Fill(Rect(0, topY, c.W(), c.H()), Linear(0, topY, 0, c.H(), {{0.0f, light}, {1.0f, deep}}));
    Dice dice(seed);
    for (float y = topY + 14; y < c.H(); y += 26) {
        for (int i = 0; i < 6; ++i) {
            const float x = dice.Range(0, c.W());
            c.Fill(Capsule(x, y, x + dice.Range(30, 90), y, 3.0f), Hex(0xFFFFFF, 0.18f));
        }
    }
}

}  // namespace

// [SECTION] Motifs

void StoryArtPainter::Fox(Canvas& c, float x, float y, float size) {
    // Body and tail both end at y, while the ear tips reach 1.04 * size above it (0.78 + 0.26).
    // The tail stretches 0.62 * size to the right of x but the body just 0.22 to the left, so the
    // figure needs more room on its right.
    const Rgba fur = Hex(0xE2702C), light = Hex(0xF8E6D2), dark = Hex(0x3A2416);
    // Tail curled round the feet, body, chest, head with ears and muzzle.
    c.Fill(Ellipse(x + size * 0.28f, y - size * 0.12f, size * 0.32f, size * 0.12f), fur);
    c.Fill(Ellipse(x + size * 0.52f, y - size * 0.14f, size * 0.1f, size * 0.08f), light);
    c.Fill(Ellipse(x, y - size * 0.35f, size * 0.22f, size * 0.35f), fur);
    c.Fill(Ellipse(x - size * 0.05f, y - size * 0.42f, size * 0.1f, size * 0.2f), light);
    const float hy = y - size * 0.78f;
    c.Fill(Polygon({x - size * 0.16f, hy - size * 0.02f, x - size * 0.1f, hy - size * 0.26f, x - size * 0.02f,
                    hy - size * 0.06f}),
           fur);
    c.Fill(Polygon({x + size * 0.16f, hy - size * 0.02f, x + size * 0.1f, hy - size * 0.26f, x + size * 0.02f,
                    hy - size * 0.06f}),
           fur);
    c.Fill(Circle(x, hy, size * 0.16f), fur);
    c.Fill(Polygon({x - size * 0.12f, hy + size * 0.02f, x + size * 0.12f, hy + size * 0.02f, x, hy + size * 0.17f}),
           light);
    c.Fill(Circle(x, hy + size * 0.16f, size * 0.025f), dark);
    c.Fill(Circle(x - size * 0.06f, hy - size * 0.02f, size * 0.02f), dark);
    c.Fill(Circle(x + size * 0.06f, hy - size * 0.02f, size * 0.02f), dark);
}

void StoryArtPainter::LighthouseTower(Canvas& c, float x, float baseY, float height) {
    const float top = baseY - height;
    // Measured down from the roof's tip in parts of the height: roof to 0.05, lamp room to 0.16,
    // gallery to 0.19, stripes from 0.18 to the base. The gallery is drawn over the stripes and
    // hides their upper edge.
    const float halfBase = height * 0.11f, halfTop = height * 0.07f;
    // Stripes of a white and red tower, the gallery, the lamp room and its roof.
    for (int band = 0; band < 5; ++band) {
        const float y0 = top + height * 0.18f + height * 0.82f * float(band) / 5.0f;
        const float y1 = top + height * 0.18f + height * 0.82f * float(band + 1) / 5.0f;
        // Half width of the tower at y, growing linearly from halfTop at the roof's tip to
        // halfBase at the ground. One band's y1 is the next band's y0, so their sides meet without
        // a step.
        const auto half = [&](float y) { return halfTop + (halfBase - halfTop) * (y - top) / height; };
        c.Fill(Polygon({x - half(y0), y0, x + half(y0), y0, x + half(y1), y1, x - half(y1), y1}),
               band % 2 == 0 ? Hex(0xF3EEE6) : Hex(0xC44A3E));
    }
    c.Fill(Rect(x - halfTop * 1.5f, top + height * 0.16f, x + halfTop * 1.5f, top + height * 0.19f), Hex(0x2E2A36));
    // The glow goes over the stripes and the gallery but under the lamp room, which keeps its
    // crisp shape.
    c.Glow(x, top + height * 0.1f, height * 0.45f, Hex(0xFFE39A, 0.4f));
    c.Fill(Rect(x - halfTop, top + height * 0.05f, x + halfTop, top + height * 0.16f), Hex(0xFFE7A8));
    c.Fill(Polygon({x - halfTop * 1.3f, top + height * 0.05f, x + halfTop * 1.3f, top + height * 0.05f, x, top}),
           Hex(0x2E2A36));
}

// [SECTION] Fox story

void StoryArtPainter::WinterForest(Canvas& c) {
    const float w = c.W(), h = c.H();
    c.FillAll(Linear(0, 0, 0, h * 0.6f, {{0.0f, Hex(0x9CC3E8)}, {1.0f, Hex(0xE6EEF6)}}));
    // A snowy rise whose top shows at 0.54h; the ground filled from 0.6h hides its lower part.
    c.Fill(Ellipse(w * 0.3f, h * 0.64f, w * 0.8f, h * 0.1f), Hex(0xDDE6F0));
    for (int i = 0; i < 9; ++i) Fir(c, w * (0.05f + 0.11f * float(i)), h * 0.6f, h * 0.2f, Hex(0x5F8C86));
    c.Fill(Rect(0, h * 0.6f, w, h), Linear(0, h * 0.6f, 0, h, {{0.0f, Hex(0xEEF3FA)}, {1.0f, Hex(0xC9D6E6)}}));
    // Paw prints leading away between the trees.
    for (int i = 0; i < 9; ++i) {
        // t goes from 0 at the nearest print to 1 at the farthest. Prints climb from 0.97h to
        // 0.64h, just below the ground's edge, and shrink to 0.4 of their size: the wider radius
        // goes from 7 to 2.8 pixels, the sidestep from 8 to 3.2. Even prints fall left of the
        // path, odd ones right.
        const float t = float(i) / 8.0f;
        const float px = w * (0.5f + 0.08f * std::sin(t * 6.0f)), py = h * (0.97f - 0.33f * t);
        c.Fill(Ellipse(px + (i % 2 ? 8.0f : -8.0f) * (1 - t * 0.6f), py, 7.0f * (1 - t * 0.6f), 5.0f * (1 - t * 0.6f)),
               Hex(0x9AAAC4));
    }
    Fir(c, w * 0.1f, h * 0.95f, h * 0.5f, Hex(0x3D6A64));
    Fir(c, w * 0.9f, h * 0.93f, h * 0.45f, Hex(0x426F69));
    Snowfall(c, 61, 140);
}

void StoryArtPainter::Clearing(Canvas& c) {
    const float w = c.W(), h = c.H();
    c.FillAll(Linear(0, 0, 0, h * 0.55f, {{0.0f, Hex(0xB7C9E6)}, {1.0f, Hex(0xF4E4D2)}}));
    c.Glow(w * 0.7f, h * 0.3f, w * 0.6f, Hex(0xFFE9C0, 0.5f));
    // Trunks end at 0.56h, a little below the ground line, so the snow filled next buries their
    // feet.
    for (int i = 0; i < 7; ++i) Fir(c, w * (0.02f + 0.16f * float(i)), h * 0.56f, h * 0.24f, Hex(0x56827C));
    c.Fill(Rect(0, h * 0.55f, w, h), Linear(0, h * 0.55f, 0, h, {{0.0f, Hex(0xF5F7FB)}, {1.0f, Hex(0xD4DEEC)}}));
    // The great fir and the golden bell shining in the snow under it.
    Fir(c, w * 0.5f, h * 0.8f, h * 0.55f, Hex(0x2F5B55));
    c.Glow(w * 0.62f, h * 0.84f, w * 0.12f, Hex(0xFFD36B, 0.6f));
    Motifs::Bell(c, w * 0.62f, h * 0.82f, h * 0.035f, 18.0f);
    Fox(c, w * 0.25f, h * 0.9f, h * 0.16f);
    Snowfall(c, 62, 90);
}

void StoryArtPainter::FoxTitle(Canvas& c) {
    const float w = c.W(), h = c.H();
    c.FillAll(Linear(0, 0, 0, h, {{0.0f, Hex(0x2B3F6B)}, {0.6f, Hex(0x6C8CB8)}, {1.0f, Hex(0xE8EEF6)}}));
    Motifs::Stars(c, {0, 0, w, h * 0.4f}, 60, 63, 1.6f);
    for (int i = 0; i < 6; ++i) Fir(c, w * (0.08f + 0.17f * float(i)), h * 0.78f, h * 0.22f, Hex(0x2F4F5C));
    c.Fill(Rect(0, h * 0.78f, w, h), Hex(0xEEF3FA));
    Fox(c, w * 0.5f, h * 0.9f, h * 0.22f);
    Motifs::Frame(c, w * 0.05f, 3.0f, Hex(0xF4E2C0, 0.8f));
}

// [SECTION] Lighthouse story

void StoryArtPainter::Shore(Canvas& c) {
    const float w = c.W(), h = c.H();
    c.FillAll(Linear(0, 0, 0, h * 0.55f, {{0.0f, Hex(0x3C5C8C)}, {0.7f, Hex(0xE39A7A)}, {1.0f, Hex(0xF6C890)}}));
    c.Glow(w * 0.25f, h * 0.52f, w * 0.5f, Hex(0xFFD9A0, 0.5f));
    Waves(c, h * 0.55f, Hex(0x1B3550), Hex(0x4D7393), 71);
    // The rock with the lighthouse, gulls above.
    c.Fill(Polygon({w * 0.45f, h * 0.62f, w * 0.98f, h * 0.58f, w * 1.05f, h * 0.8f, w * 0.4f, h * 0.8f}),
           Hex(0x3A3440));
    // The rock's upper edge slopes from 0.62h to 0.58h and is at about 0.597h under the tower's
    // centre, so a base at 0.6h stands on it. Moving the tower sideways means working this out
    // again.
    LighthouseTower(c, w * 0.76f, h * 0.6f, h * 0.42f);
    for (float gx : {0.3f, 0.38f}) {
        c.Fill(Arc(w * gx, h * 0.2f, 14.0f, 200.0f, 270.0f, 3.0f), Hex(0x2E2A36));
        c.Fill(Arc(w * gx + 26.0f, h * 0.2f, 14.0f, 270.0f, 340.0f, 3.0f), Hex(0x2E2A36));
    }
    c.Fill(Rect(0, h * 0.86f, w, h), Linear(0, h * 0.86f, 0, h, {{0.0f, Hex(0xCDB08A)}, {1.0f, Hex(0xA88B66)}}));
}

void StoryArtPainter::LampRoom(Canvas& c) {
    const float w = c.W(), h = c.H();
    // Night sea through the glass, the great lamp in the middle, the brass rail.
    c.FillAll(Linear(0, 0, 0, h, {{0.0f, Hex(0x0E1630)}, {0.6f, Hex(0x1F3356)}, {1.0f, Hex(0x14213C)}}));
    Motifs::Stars(c, {0, 0, w, h * 0.4f}, 70, 72, 1.6f);
    for (float f : {0.12f, 0.37f, 0.63f, 0.88f}) c.Fill(Rect(w * f - 6, 0, w * f + 6, h * 0.8f), Hex(0x0A0F20));
    c.Glow(w * 0.5f, h * 0.45f, w * 0.7f, Hex(0xFFE39A, 0.45f));
    c.Fill(RoundRect(w * 0.36f, h * 0.3f, w * 0.64f, h * 0.62f, 30), Hex(0xFFF1C4));
    // Six bands, at 0.34, 0.385 and so on to 0.565; the next would be 0.61. The limit of 0.6 is
    // far enough from both for float rounding not to change the count.
    for (float f = 0.34f; f < 0.6f; f += 0.045f) {
        c.Fill(Rect(w * 0.36f, h * f, w * 0.64f, h * f + 4), Hex(0xE2B860, 0.7f));
    }
    c.Fill(Rect(w * 0.3f, h * 0.62f, w * 0.7f, h * 0.8f), Hex(0x3A2E2A));
    c.Fill(Rect(0, h * 0.8f, w, h), Linear(0, h * 0.8f, 0, h, {{0.0f, Hex(0x5A4636)}, {1.0f, Hex(0x3A2C22)}}));
    c.Fill(Rect(0, h * 0.74f, w, h * 0.755f), Hex(0xC8A24E));
}

void StoryArtPainter::LighthouseTitle(Canvas& c) {
    const float w = c.W(), h = c.H();
    c.FillAll(Linear(0, 0, 0, h, {{0.0f, Hex(0x101A38)}, {0.6f, Hex(0x2C3E6A)}, {1.0f, Hex(0x3A5478)}}));
    Motifs::Stars(c, {0, 0, w, h * 0.5f}, 100, 73, 2.0f);
    Waves(c, h * 0.8f, Hex(0x0E1A2E), Hex(0x2C4868), 74);
    // The beam across the sky.
    c.Fill(Polygon({w * 0.5f, h * 0.52f, -w * 0.2f, h * 0.38f, -w * 0.2f, h * 0.5f}), Hex(0xFFEFB8, 0.25f));
    // The lamp room spans about 0.497h to 0.534h here, and the beam above starts inside it at
    // 0.52h, so the tower covers the starting point. If baseY or height changes, the beam's tip
    // has to follow.
    LighthouseTower(c, w * 0.5f, h * 0.82f, h * 0.34f);
    Motifs::Frame(c, w * 0.05f, 3.0f, Hex(0xE8C878, 0.8f));
}

void StoryArtPainter::StormTitle(Canvas& c) {
    const float w = c.W(), h = c.H();
    c.FillAll(Linear(0, 0, 0, h, {{0.0f, Hex(0x1A1E2A)}, {0.6f, Hex(0x39414F)}, {1.0f, Hex(0x232A38)}}));
    // A lightning bolt: three strokes zigzagging down.
    const float bolt[] = {0.64f, 0.08f, 0.54f, 0.26f, 0.62f, 0.28f, 0.5f, 0.5f};
    c.Glow(w * 0.57f, h * 0.28f, w * 0.3f, Hex(0xC8D8FF, 0.25f));
    // The array holds x, y pairs, and stepping by two makes a stroke start where the previous one
    // ended: i = 0, 2 and 4 give three strokes through four points. The 8 is the array's length
    // and must grow with it.
    for (int i = 0; i + 3 < 8; i += 2) {
        c.Fill(Capsule(w * bolt[i], h * bolt[i + 1], w * bolt[i + 2], h * bolt[i + 3], 9.0f), Hex(0xFFF6C8, 0.9f));
    }
    Waves(c, h * 0.75f, Hex(0x0C141F), Hex(0x3A4E62), 75);
    LighthouseTower(c, w * 0.3f, h * 0.78f, h * 0.3f);
    Motifs::Frame(c, w * 0.05f, 3.0f, Hex(0xC8D2E0, 0.8f));
}

std::vector<PictureSpec> StoryArtPainter::Foxtrail(const std::string& folder) {
    const std::string bg = folder + "/background/";
    return {{bg + "forest", 768, 1024, WinterForest},
            {bg + "clearing", 768, 1024, Clearing},
            {bg + "title_s1e1", 576, 1024, FoxTitle}};
}

std::vector<PictureSpec> StoryArtPainter::Lighthouse(const std::string& folder) {
    const std::string bg = folder + "/background/";
    return {{bg + "shore", 768, 1024, Shore},
            {bg + "lamp_room", 768, 1024, LampRoom},
            {bg + "title_s1e1", 576, 1024, LighthouseTitle},
            {bg + "title_s1e2", 576, 1024, StormTitle}};
}

// [SECTION] Menu pictures

std::vector<PictureSpec> StoryArtPainter::MenuArt(const std::string& globalFolder, const std::string& story) {
    const std::string bg = globalFolder + "/menu/" + story + "/";
    // The cover is the story's title scene at the card's shape; the preview its everyday place.
    std::function<void(Canvas&)> cover, preview;
    if (story == "nightchime") {
        cover = SceneryPainter::TitleNight;
        preview = SceneryPainter::StreetNight;
    } else if (story == "foxtrail") {
        cover = FoxTitle;
        preview = WinterForest;
    } else {
        // Reached by "lighthouse" and by any other name too, which then gets these pictures under
        // its own folder.
        cover = LighthouseTitle;
        preview = Shore;
    }
    return {{bg + "cover", 768, 1024, cover}, {bg + "preview", 576, 1024, preview}};
}

}  // namespace lumen::demo
