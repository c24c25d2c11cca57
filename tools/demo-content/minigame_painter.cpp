/*
 * Describes the mini-game pictures as a list of specs and synthesizes two short noise sounds.
 * Building the list draws nothing: every spec carries a function that paints when it is later
 * called with a canvas, so those functions may hold copies but no references to locals. Simple
 * round objects share one disc painter with an optional mark on top, and the larger scenes paint
 * their own layers from back to front. Sounds, by contrast, are computed at once and returned as
 * samples. Fixed seeds keep the speckled ground and the noise the same from run to run.
 */
#include "demo-content/minigame_painter.h"

#include <cmath>

#include "demo-content/canvas.h"
#include "demo-content/motifs.h"
#include "demo-content/synth.h"

namespace lumen::demo {
namespace {

// A round object on a transparent ground: a disc with a darker rim and a highlight.
void Blob(Canvas& c, Rgba body, Rgba rim) {
    // The radius follows the width alone, so the canvas should be square. At 256 pixels r is 102.4
    // and the body's radius about 88, which leaves a rim some 14 pixels wide.
    const float w = c.W(), cx = w * 0.5f, cy = c.H() * 0.5f, r = w * 0.4f;
    // The shadow has the disc's own radius and sits 2% of the width lower, about 5 pixels at 256,
    // so only a thin crescent of it shows once the disc covers the rest.
    c.Fill(Circle(cx, cy + w * 0.02f, r), Hex(0x000000, 0.25f));
    c.Fill(Circle(cx, cy, r), rim);
    c.Fill(Circle(cx, cy, r * 0.86f), body);
    c.Fill(Ellipse(cx - r * 0.3f, cy - r * 0.35f, r * 0.25f, r * 0.15f), Hex(0xFFFFFF, 0.45f));
}

PictureSpec Item(const std::string& path, Rgba body, Rgba rim, std::function<void(Canvas&)> mark = {}) {
    // Everything is captured by value because the parameters are gone by the time the picture is
    // drawn. An empty mark is tested first, since calling an empty std::function throws.
    return {path, 256, 256, [=](Canvas& c) {
                Blob(c, body, rim);
                if (mark) mark(c);
            }};
}

void Bucket(Canvas& c, bool full) {
    if (full) {
        // The popcorn goes down before the bucket, whose top edge at y = 60 then hides the lower
        // half of the row. At a width of 360 the centres run 40, 88, ... 328: seven circles, 48
        // apart with radius 34, so they overlap without gaps.
        for (float x = 40; x < c.W() - 30; x += 48) c.Fill(Circle(x, 60, 34), Hex(0xFFF4D0));
    }
    c.Fill(Polygon({20, 60, c.W() - 20, 60, c.W() - 60, c.H() - 10, 60, c.H() - 10}), Hex(0xD9455A));
    // The stripe positions are fixed for a 360-pixel canvas. The outermost edges, 92 and 268, stay
    // inside the bucket's narrow bottom, which spans 60 to 300, so no stripe sticks out of the
    // slanted sides.
    for (float x : {110.0f, 180.0f, 250.0f}) c.Fill(Rect(x - 18, 60, x + 18, c.H() - 10), Hex(0xF4F1E8));
}

void Crosshair(Canvas& c, Rgba ink) {
    // One measure serves both axes, so this also expects a square canvas. At 128 pixels the ring's
    // radius is about 43.5 and the arms run from 7.7 to 120.3, crossing in the middle.
    const float w = c.W(), m = w * 0.5f;
    c.Fill(Motifs::Ring(m, m, w * 0.34f, w * 0.07f), ink);
    c.Fill(Capsule(m, w * 0.06f, m, w * 0.94f, w * 0.05f), ink);
    c.Fill(Capsule(w * 0.06f, m, w * 0.94f, m, w * 0.05f), ink);
}

/// Noise with a falling envelope: a shot or a scrape.
std::vector<float> Burst(float seconds, float decay, float smoothing, uint32_t seed) {
    std::vector<float> out(size_t(seconds * float(Synth::kRate)), 0.0f);
    uint32_t noise = seed;
    float low = 0.0f;
    for (size_t n = 0; n < out.size(); ++n) {
        const float t = float(n) / float(Synth::kRate);
        // A linear congruential step; unsigned arithmetic wraps modulo 2^32, so a seed gives the
        // same samples on every platform.
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly and map to the range from -1 up to just below 1: 0
        // gives -1 and 8388608 gives 0.
        const float white = float(noise >> 8) / 8388608.0f - 1.0f;
        // A one-pole low-pass filter: a smoothing near 1 lets the hiss through, a small one leaves
        // a dull rumble. Between 0 and 1 it cannot push the value outside the noise's own range.
        low += (white - low) * smoothing;
        // The envelope falls to about 37% after `decay` seconds, so decay must not be zero. The
        // factor 0.8 keeps peaks below full scale.
        out[n] = 0.8f * low * std::exp(-t / decay);
    }
    return out;
}

}  // namespace

std::vector<PictureSpec> MiniGamePainter::Pictures(const std::string& globalFolder) {
    const std::string tetris = globalFolder + "/minigames/tetris/";
    const std::string tictac = globalFolder + "/minigames/tictactoe/";
    std::vector<PictureSpec> pictures = {
        {tetris + "cell", 64, 64,
         [](Canvas& c) {
             // White so that the game's tint makes it black or white; the bevel keeps cells apart.
             c.Fill(Rect(0, 0, c.W(), c.H()), Hex(0xB8B8C8));
             // Nested rectangles make the bevel: a 4-pixel grey edge, a 6-pixel white band and, on
             // a 64-pixel cell, a 44-pixel face. The order matters, as each covers the middle of
             // the one before.
             c.Fill(Rect(4, 4, c.W() - 4, c.H() - 4), Hex(0xFFFFFF));
             c.Fill(Rect(10, 10, c.W() - 10, c.H() - 10), Hex(0xE8E8F0));
         }},
        {tetris + "board", 256, 512,
         [](Canvas& c) {
             c.Fill(RoundRect(0, 0, c.W(), c.H(), 18.0f),
                    Linear(0, 0, 0, c.H(), {{0.0f, Hex(0x5C7CFA)}, {1.0f, Hex(0x2C3470)}}));
             // The inner corner radius is the outer one less the 8-pixel rim, 18 - 8 = 10, which
             // keeps the rim equally wide around the corners.
             c.Fill(RoundRect(8, 8, c.W() - 8, c.H() - 8, 10.0f), Hex(0x141A4A));
         }},
        {tictac + "board", 512, 512,
         [](Canvas& c) {
             const float w = c.W();
             c.Fill(RoundRect(0, 0, w, w, 28.0f), Linear(0, 0, 0, w, {{0.0f, Hex(0x7A5A3A)}, {1.0f, Hex(0x4A3422)}}));
             c.Fill(RoundRect(12, 12, w - 12, w - 12, 20.0f), Hex(0x9A9086, 0.55f));
             // Each pass draws one vertical and one horizontal line, at a third and two thirds of
             // the side: about 171 and 341 on 512 pixels.
             for (float k : {1.0f / 3.0f, 2.0f / 3.0f}) {
                 c.Fill(Capsule(w * k, w * 0.06f, w * k, w * 0.94f, 10.0f), Hex(0xF4F1E8));
                 c.Fill(Capsule(w * 0.06f, w * k, w * 0.94f, w * k, 10.0f), Hex(0xF4F1E8));
             }
         }},
        {tictac + "cross", 256, 256,
         [](Canvas& c) {
             const float w = c.W();
             c.Fill(Capsule(w * 0.2f, w * 0.2f, w * 0.8f, w * 0.8f, w * 0.14f), Hex(0xD9455A));
             c.Fill(Capsule(w * 0.8f, w * 0.2f, w * 0.2f, w * 0.8f, w * 0.14f), Hex(0xD9455A));
         }},
        {tictac + "nought", 256, 256,
         [](Canvas& c) {
             c.Fill(Motifs::Ring(c.W() * 0.5f, c.H() * 0.5f, c.W() * 0.3f, c.W() * 0.07f), Hex(0x5C7CFA));
         }},
    };
    const std::string g = globalFolder + "/minigames/";
    std::vector<PictureSpec> others = {
        // Cans and target.
        {g + "cans/can", 128, 176,
         [](Canvas& c) {
             c.Fill(RoundRect(8, 10, c.W() - 8, c.H() - 6, 10.0f), Hex(0xB8B8C0));
             c.Fill(RoundRect(12, 30, c.W() - 12, c.H() - 30, 6.0f), Hex(0xD9455A));
             c.Fill(Rect(12, 70, c.W() - 12, 100), Hex(0xF4F1E8));
         }},
        {g + "cans/crosshair", 128, 128, [](Canvas& c) { Crosshair(c, Hex(0xF4F1E8)); }},
        {g + "target/crosshair", 128, 128, [](Canvas& c) { Crosshair(c, Hex(0xD9455A)); }},
        {g + "target/target", 512, 512,
         [](Canvas& c) {
             const float m = c.W() * 0.5f;
             const Rgba rings[] = {Hex(0xF4F1E8), Hex(0x2E3A59), Hex(0x5C7CFA), Hex(0xD9455A), Hex(0xFFD24A)};
             // Largest disc first, or it would bury the smaller ones. With m = 256 the radii fall
             // from about 251 to 67 in steps of 46; the loop bound must match the number of
             // colours.
             for (int i = 0; i < 5; ++i) c.Fill(Circle(m, m, m * (0.98f - 0.18f * float(i))), rings[i]);
         }},
        {g + "target/decal", 64, 64,
         [](Canvas& c) {
             c.Fill(Circle(32, 32, 22), Hex(0x1A1A1A));
             c.Fill(Circle(32, 32, 12), Hex(0x000000));
         }},
        // Talisman.
        {g + "talisman/cloth", 512, 360,
         [](Canvas& c) {
             c.Fill(RoundRect(10, 10, c.W() - 10, c.H() - 10, 30.0f), Hex(0x8E5B3A));
             c.Fill(RoundRect(30, 30, c.W() - 30, c.H() - 30, 20.0f), Hex(0xC99A6A));
         }},
        Item(g + "talisman/sun_feather", Hex(0xFFD24A), Hex(0xD9A43A)),
        Item(g + "talisman/sun_seed", Hex(0xF6C27A), Hex(0xD9866E)),
        Item(g + "talisman/moon_stone", Hex(0x8A93C8), Hex(0x2C3470),
             [](Canvas& c) { Motifs::Moon(c, c.W() * 0.5f, c.H() * 0.5f, c.W() * 0.18f); }),
        Item(g + "talisman/eye_amulet", Hex(0x5C7CFA), Hex(0x2E3A59),
             [](Canvas& c) {
                 c.Fill(Ellipse(c.W() * 0.5f, c.H() * 0.5f, c.W() * 0.24f, c.H() * 0.14f), Hex(0xF4F1E8));
                 c.Fill(Circle(c.W() * 0.5f, c.H() * 0.5f, c.W() * 0.08f), Hex(0x1A1A1A));
             }),
        Item(g + "talisman/iron_nail", Hex(0x9AA3B5), Hex(0x4A4A5A),
             [](Canvas& c) { c.Fill(Capsule(c.W() * 0.5f, 60, c.W() * 0.5f, c.H() - 60, 16), Hex(0x4A4A5A)); }),
        Item(g + "talisman/shell", Hex(0xF2B8C6), Hex(0xB86A7A)),
        // Popcorn.
        {g + "popcorn/popcorn", 128, 128,
         [](Canvas& c) {
             // Only the first element names std::pair: that fixes the list's element type, which
             // could not be deduced from bare braces.
             for (auto [x, y] : {std::pair{48.0f, 56.0f}, {80.0f, 50.0f}, {64.0f, 80.0f}, {60.0f, 40.0f}})
                 c.Fill(Circle(x, y, 26), Hex(0xFFF4D0));
         }},
        {g + "popcorn/bucket", 360, 420, [](Canvas& c) { Bucket(c, false); }},
        {g + "popcorn/bucket_full", 360, 420, [](Canvas& c) { Bucket(c, true); }},
        // Tea.
        {g + "tea/pot", 480, 400,
         [](Canvas& c) {
             c.Fill(Ellipse(c.W() * 0.5f, c.H() * 0.58f, c.W() * 0.46f, c.H() * 0.38f), Hex(0x2E2E38));
             c.Fill(Ellipse(c.W() * 0.5f, c.H() * 0.28f, c.W() * 0.4f, c.H() * 0.1f), Hex(0x6FA86A));
         }},
        Item(g + "tea/mint", Hex(0x8FD3A0), Hex(0x3E8E5A)),
        Item(g + "tea/lemon", Hex(0xFFE066), Hex(0xD9A43A)),
        Item(g + "tea/honey", Hex(0xF2A83A), Hex(0xB8701A)),
        Item(g + "tea/pepper", Hex(0xD9455A), Hex(0x7A1E2E)),
        Item(g + "tea/mushroom", Hex(0xC8A27A), Hex(0x7A5A3A)),
        Item(g + "tea/salt", Hex(0xF4F4F4), Hex(0x9AA3B5)),
        // Bag.
        {g + "bag/bag", 340, 400,
         [](Canvas& c) {
             // The handle is drawn first so that the body, whose top edge is at y = 110, covers
             // the arc's ends at y = 120.
             c.Fill(Arc(c.W() * 0.5f, 120, 80, 180, 360, 18), Hex(0x5A3A6E));
             c.Fill(RoundRect(30, 110, c.W() - 30, c.H() - 20, 40.0f), Hex(0x8E5BA8));
             c.Fill(Rect(30, 150, c.W() - 30, 175), Hex(0x5A3A6E));
         }},
        {g + "bag/bag_open", 340, 400,
         [](Canvas& c) {
             // The same rectangle as the closed bag's, so the body stays in place when one picture
             // replaces the other.
             c.Fill(RoundRect(30, 110, c.W() - 30, c.H() - 20, 40.0f), Hex(0x8E5BA8));
             c.Fill(Ellipse(c.W() * 0.5f, 120, c.W() * 0.4f, 40), Hex(0x2A1A36));
         }},
        {g + "bag/purse", 220, 180,
         [](Canvas& c) {
             c.Fill(RoundRect(10, 30, c.W() - 10, c.H() - 10, 24.0f), Hex(0xD9A43A));
             c.Fill(Circle(c.W() * 0.5f, 40, 16), Hex(0xFFE9A0));
         }},
        // Digging.
        {g + "digging/ground", 512, 666,
         [](Canvas& c) {
             c.FillAll(Linear(0, 0, 0, c.H(), {{0.0f, Hex(0x8E6A46)}, {1.0f, Hex(0x5A4030)}}));
             // The star motif serves as pale grit here: 120 specks of up to 3 pixels, placed by a
             // fixed seed.
             Motifs::Stars(c, {0, 0, c.W(), c.H()}, 120, 7, 3.0f);
         }},
        {g + "digging/dirt", 256, 256,
         [](Canvas& c) { c.Fill(Circle(c.W() * 0.5f, c.H() * 0.5f, c.W() * 0.48f), Hex(0x6A4A32)); }},
        Item(g + "digging/gold", Hex(0xFFD24A), Hex(0xB8801A)),
        Item(g + "digging/quartz", Hex(0xE8F0FF), Hex(0x9AA3C8)),
        Item(g + "digging/ammonit", Hex(0xC8A27A), Hex(0x7A5A3A),
             [](Canvas& c) {
                 // The radii scale with the canvas but the line stays 5 pixels wide. At 256 the
                 // largest ring, about 72, lies within the body's radius of 88.
                 for (float r : {0.28f, 0.18f, 0.09f})
                     c.Fill(Motifs::Ring(c.W() * 0.5f, c.H() * 0.5f, c.W() * r, 5.0f), Hex(0x7A5A3A));
             }),
    };
    // The three holes look alike; the kind only forms the file name, such as "gold_hole", and must
    // match the name of the find it belongs to.
    for (const char* kind : {"gold", "quartz", "ammonit"}) {
        others.push_back({g + "digging/" + kind + "_hole", 256, 256, [](Canvas& c) {
                              c.Fill(Circle(c.W() * 0.5f, c.H() * 0.5f, c.W() * 0.4f), Hex(0x2A1E16));
                              c.Fill(Circle(c.W() * 0.5f, c.H() * 0.45f, c.W() * 0.3f), Hex(0x1A120C));
                          }});
    }
    pictures.insert(pictures.end(), others.begin(), others.end());
    return pictures;
}

std::vector<std::pair<std::string, std::vector<float>>> MiniGamePainter::Sounds(const std::string& globalFolder) {
    const std::string g = globalFolder + "/minigames/";
    // The shot is bright and dies within a fraction of its length; the scrape is heavily smoothed
    // and fades more slowly.
    return {{g + "target/shot", Burst(0.35f, 0.06f, 0.6f, 991)}, {g + "digging/dig", Burst(0.45f, 0.2f, 0.08f, 4242)}};
}

}  // namespace lumen::demo
