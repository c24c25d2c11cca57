/*
 * Paints demo characters as separate layers (body, face, hair, clothes, trinkets) and lists them
 * as pictures with a path, a size and a drawing function. Pictures and Guest draw nothing
 * themselves: they return specs whose functions later receive a Canvas and call the painting
 * methods. Those methods place shapes by fractions of that canvas, so layers painted at one size
 * line up without sharing any state. What ties layers together is repeated numbers, such as those
 * of ears and earrings, which must change together. Within a method later fills cover earlier
 * ones, so the order of calls is part of the picture.
 */
#include "demo-content/character_painter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "demo-content/motifs.h"

// Sections: [SECTION] Geometry, Body and face, Hair, Clothes, List.

namespace lumen::demo {
namespace {

// [SECTION] Geometry
// Everything is placed in fractions of the canvas so the figure keeps its proportions.
struct Frame {
    float w, h;
    // X scales by the width and Y by the height. A radius that must stay round, or an offset that
    // must keep its angle, therefore uses X on both axes.
    float X(float f) const { return f * w; }
    float Y(float f) const { return f * h; }
};

Frame FrameOf(const Canvas& c) { return {c.W(), c.H()}; }

constexpr float kHeadY = 0.30f;
// Face hangs the eyes, eye shadow and tear on these two values. The brows have heights of their
// own and don't follow a change here.
constexpr float kEyeY = 0.305f;
constexpr float kEyeDx = 0.062f;

/// The face's outline: a rounded top over a slightly narrower jaw.
Shape HeadShape(const Frame& f) {
    // The upper ellipse spans 0.175 to 0.425 of the height and the lower one 0.22 to 0.44, so the
    // chin sits at 0.44.
    return Union(Ellipse(f.X(0.5f), f.Y(kHeadY), f.X(0.165f), f.Y(0.125f)),
                 Ellipse(f.X(0.5f), f.Y(kHeadY + 0.03f), f.X(0.145f), f.Y(0.11f)));
}

/// The part of the head that hair never covers.
Shape FaceOpening(const Frame& f) { return Ellipse(f.X(0.5f), f.Y(0.345f), f.X(0.152f), f.Y(0.11f)); }

/// Sloping shoulders over a straight body that runs off the canvas bottom; clothes take the
/// same outline grown by `grow` pixels so no skin shows at their edges.
Shape TorsoShape(const Frame& f, float grow = 0.0f) {
    // The slope ends at 0.575 and the body starts at 0.56, and this overlap keeps the union free
    // of a gap at the shoulders. The body's bottom at 1.2 puts its lower rounded corners off the
    // canvas as long as the width is under twice the height. `grow` goes to Offset in pixels, so
    // it doesn't scale with the canvas as the other numbers do.
    Shape slope =
        Polygon({f.X(0.42f), f.Y(0.515f), f.X(0.58f), f.Y(0.515f), f.X(0.76f), f.Y(0.575f), f.X(0.24f), f.Y(0.575f)});
    Shape body = RoundRect(f.X(0.16f), f.Y(0.56f), f.X(0.84f), f.Y(1.2f), f.X(0.1f));
    return Offset(Union(std::move(slope), std::move(body)), grow);
}

/// A darker and a lighter side, for a little roundness.
Paint SideShade(const Frame& f, Rgba base, float dark = 0.25f) {
    // The gradient runs across the canvas and not across the filled shape, so skin and clothes get
    // their light side in the same place.
    return Linear(f.X(0.19f), 0, f.X(0.81f), 0,
                  {{0.0f, Mix(base, Hex(0x000000), dark)},
                   {0.35f, Mix(base, Hex(0xFFFFFF), 0.08f)},
                   {0.7f, base},
                   {1.0f, Mix(base, Hex(0x000000), dark)}});
}

}  // namespace

// [SECTION] Body and face

void CharacterPainter::Body(Canvas& c, const CharacterPalette& p) {
    // Painted from back to front: torso, neck, shadow, ears, then the head over them all. The neck
    // runs from 0.37 to 0.53 so that it reaches under both the chin and the top of the torso.
    Frame f = FrameOf(c);
    c.Fill(TorsoShape(f), SideShade(f, p.skin, 0.15f));
    c.Fill(RoundRect(f.X(0.45f), f.Y(0.37f), f.X(0.55f), f.Y(0.53f), f.X(0.03f)), p.skin);
    // The shadow reaches down to 0.447 and the head painted later ends at 0.44, so only a thin rim
    // below the chin stays visible.
    c.Fill(Ellipse(f.X(0.5f), f.Y(0.425f), f.X(0.06f), f.Y(0.022f)), WithAlpha(p.skinShade, 0.5f));
    for (float side : {-1.0f, 1.0f}) {
        // The ear's centre lies 0.163 from the middle and the head's edge at this height about
        // 0.164, so the head hides the inner half. Earrings uses the same 0.163.
        c.Fill(Ellipse(f.X(0.5f + side * 0.163f), f.Y(0.315f), f.X(0.026f), f.Y(0.032f)), p.skinShade);
        c.Fill(Ellipse(f.X(0.5f + side * 0.163f), f.Y(0.315f), f.X(0.014f), f.Y(0.02f)), WithAlpha(p.skin, 0.8f));
    }
    c.Fill(HeadShape(f), Radial(f.X(0.46f), f.Y(0.27f), f.X(0.25f),
                                {{0.0f, Mix(p.skin, Hex(0xFFFFFF), 0.12f)}, {0.7f, p.skin}, {1.0f, p.skinShade}}));
}

// Paints the features only, on an otherwise untouched canvas. The lids are patches of p.skin, so a
// face must use the same skin colour as the body it is shown on; that is why the tanned look has
// its own set of faces.
void CharacterPainter::Face(Canvas& c, const CharacterPalette& p, Emotion emotion, MakeUp makeUp) {
    Frame f = FrameOf(c);
    const Rgba lash = Hex(0x2B1B16);
    const bool smiling = emotion == Emotion::Smile || emotion == Emotion::WideSmile;
    const Rgba lips = makeUp == MakeUp::Blush ? Hex(0xB81E40) : p.lips;
    if (makeUp == MakeUp::Blush) {
        // Eye shadow first, under the lids and lashes.
        for (float side : {-1.0f, 1.0f}) {
            // Spans 0.273 to 0.313 of the height. The eye painted next covers its lower part,
            // which leaves colour above the eye.
            c.Fill(Ellipse(f.X(0.5f + side * kEyeDx), f.Y(kEyeY - 0.012f), f.X(0.042f), f.Y(0.02f)),
                   Hex(0x9A5AA8, 0.35f));
        }
    }
    for (float side : {-1.0f, 1.0f}) {
        float ex = f.X(0.5f + side * kEyeDx), ey = f.Y(kEyeY);
        Shape eye = Ellipse(ex, ey, f.X(0.034f), f.Y(0.018f));
        // The eye is built up as white, iris, pupil, highlight, lid and lash line. The lid has to
        // come after the first four because it narrows the eye by painting skin over them, and the
        // lash line comes last to stay whole.
        c.Fill(eye, Hex(0xFFFFFF));
        // The iris is cut to the eye's outline, since a circle this wide could otherwise stick out
        // above or below the white.
        c.Fill(Intersect(Circle(ex, ey + 1, f.X(0.018f)), eye),
               Radial(ex, ey + 1, f.X(0.018f),
                      {{0.0f, Mix(p.iris, Hex(0xFFFFFF), 0.25f)}, {1.0f, Mix(p.iris, Hex(0x000000), 0.35f)}}));
        c.Fill(Circle(ex, ey + 1, f.X(0.0085f)), Hex(0x120C0A));
        // The shift isn't multiplied by `side`, so both eyes catch the light on the same side.
        c.Fill(Circle(ex - f.X(0.006f), ey - f.X(0.005f), f.X(0.0045f)), Hex(0xFFFFFF));
        // Lids that carry the mood: narrowed when angry, pushed up by the cheeks when smiling,
        // drooping at the outer corner when sad.
        if (emotion == Emotion::Angry) {
            c.Fill(Intersect(Rotate(Ellipse(ex, ey - f.Y(0.02f), f.X(0.05f), f.Y(0.016f)), ex, ey, side * 12.0f), eye),
                   p.skin);
        } else if (smiling) {
            // This lid rises from below. It starts 0.008 of the height under the eye's centre and
            // the eye ends at 0.018, so in the middle the lowest 0.010 is covered.
            c.Fill(Intersect(Ellipse(ex, ey + f.Y(0.024f), f.X(0.05f), f.Y(0.016f)), eye), p.skin);
        } else if (emotion == Emotion::Sad) {
            c.Fill(
                Intersect(Rotate(Ellipse(ex, ey - f.Y(0.021f), f.X(0.05f), f.Y(0.014f)), ex, ey, -side * 14.0f), eye),
                p.skin);
        }
        // With y down, 90 degrees points to the bottom of the circle and 270 to the top. The range
        // 205 to 335 is centred on 270 and gives the arch over the eye.
        c.Fill(Arc(ex, ey + f.Y(0.012f), f.X(0.038f), 205, 335, 3.5f), lash);
        // Brows: level, knitted, lifted in the middle, or raised.
        float inner = 0, outer = 0;
        // `inner` is the shift of the brow's end near the nose and `outer` that of the far end, in
        // fractions of the height, with positive values lower. Angry gives 0.273 + 0.012 = 0.285
        // inside and 0.271 - 0.008 = 0.263 outside, so the brow slopes down to the nose; Sad gives
        // 0.261 and 0.275, the opposite slope.
        switch (emotion) {
            case Emotion::Normal:
                inner = 0.0f;
                outer = 0.0f;
                break;
            case Emotion::WideSmile:
                inner = -0.008f;
                outer = -0.01f;
                break;
            case Emotion::Smile:
                inner = -0.004f;
                outer = -0.006f;
                break;
            case Emotion::Angry:
                inner = 0.012f;
                outer = -0.008f;
                break;
            case Emotion::Sad:
                inner = -0.012f;
                outer = 0.004f;
                break;
        }
        float bx0 = f.X(0.5f + side * 0.035f), bx1 = f.X(0.5f + side * 0.09f);
        c.Fill(Capsule(bx0, f.Y(0.273f + inner), bx1, f.Y(0.271f + outer), f.Y(0.009f)), p.brows);
    }
    // Nose and cheeks.
    c.Fill(Arc(f.X(0.5f), f.Y(0.337f), f.X(0.013f), 30, 150, 3.0f), WithAlpha(p.skinShade, 0.9f));
    // The sum becomes the glow's alpha and must stay within 1. The strongest case, a smile with
    // make-up, is 0.45 + 0.3 = 0.75.
    float blush = (smiling ? 0.45f : 0.22f) + (makeUp == MakeUp::Blush ? 0.3f : 0.0f);
    for (float side : {-1.0f, 1.0f}) c.Glow(f.X(0.5f + side * 0.095f), f.Y(0.348f), f.X(0.04f), Hex(0xF07A8A, blush));
    // Mouth.
    const float mx = f.X(0.5f), my = f.Y(0.375f);
    switch (emotion) {
        // An arc around 90 degrees is the bottom of a circle, so its ends turn up slightly. Angry
        // and Sad use arcs around 270, the top of a circle, whose ends turn down.
        case Emotion::Normal: c.Fill(Arc(mx, my - f.Y(0.018f), f.X(0.03f), 55, 125, 4.0f), lips); break;
        case Emotion::Smile:
        case Emotion::WideSmile: {
            // Scales the mouth in both directions while its flat upper edge stays at the same
            // height, so a wide smile grows sideways and downwards.
            const float open = emotion == Emotion::WideSmile ? 1.45f : 1.0f;
            // The rectangle's top runs through the ellipse's centre, so only the lower half is
            // left. The other sides never cut: at 1.45 the ellipse is 0.065 wide to each side
            // against 0.08, and reaches 0.034 below `my` against 0.05.
            Shape mouth = Intersect(Ellipse(mx, my - f.Y(0.004f), f.X(0.045f * open), f.Y(0.026f * open)),
                                    Rect(mx - f.X(0.08f), my - f.Y(0.004f), mx + f.X(0.08f), my + f.Y(0.05f)));
            c.Fill(mouth, Hex(0x7A2330));
            // Tongue and teeth are both cut to the mouth. The tongue starts 0.008 * open below
            // `my` and the teeth end at 0.004 * open, so they don't touch at either size.
            c.Fill(Intersect(Ellipse(mx, my + f.Y(0.02f * open), f.X(0.026f * open), f.Y(0.012f * open)), mouth),
                   Hex(0xE0707A));
            c.Fill(Intersect(Rect(mx - f.X(0.08f), my - f.Y(0.004f), mx + f.X(0.08f), my + f.Y(0.004f * open)), mouth),
                   Hex(0xFFFFFF));
            c.Fill(Arc(mx, my - f.Y(0.035f), f.X(0.058f * open), 52, 128, 3.0f), WithAlpha(lips, 0.8f));
            break;
        }
        case Emotion::Angry: c.Fill(Arc(mx, my + f.Y(0.03f), f.X(0.034f), 240, 300, 4.5f), lips); break;
        case Emotion::Sad:
            c.Fill(Arc(mx, my + f.Y(0.028f), f.X(0.032f), 232, 308, 4.0f), lips);
            // A tear under the left eye.
            c.Fill(Union(Circle(f.X(0.5f - kEyeDx - 0.01f), f.Y(0.338f), f.X(0.009f)),
                         Polygon({f.X(0.5f - kEyeDx - 0.019f), f.Y(0.337f), f.X(0.5f - kEyeDx - 0.001f), f.Y(0.337f),
                                  f.X(0.5f - kEyeDx - 0.01f), f.Y(0.318f)})),
                   Hex(0xA8D8FF, 0.85f));
            break;
    }
}

// [SECTION] Hair

namespace {

// The gradient is fixed to canvas heights, so a cap, fringe or curl filled separately has the same
// colour where it meets its neighbour. The plain hair colour falls at 0.15 + 0.3 * 0.5 = 0.30 of
// the height.
Paint HairPaint(const Frame& f, const CharacterPalette& p) {
    return Linear(0, f.Y(0.15f), 0, f.Y(0.65f),
                  {{0.0f, p.hairLight}, {0.3f, p.hair}, {1.0f, Mix(p.hair, Hex(0x000000), 0.25f)}});
}

/// The sheen across the crown.
void Sheen(Canvas& c, const Frame& f, const CharacterPalette& p) {
    // Translucent, so each hairstyle calls it last, once the cap and fringe are in place. The arc
    // runs from the upper left to just past the top of its circle.
    c.Fill(Arc(f.X(0.47f), f.Y(0.29f), f.X(0.12f), 215, 285, f.X(0.018f)), WithAlpha(p.hairLight, 0.5f));
}

// Here `grow` is a fraction of the canvas, not pixels as in TorsoShape, and the height takes half
// of it. With 0.01 the half axes become 0.20 of the width and 0.165 of the height.
Shape CapOutline(const Frame& f, float grow) {
    return Ellipse(f.X(0.5f), f.Y(0.285f), f.X(0.19f + grow), f.Y(0.16f + grow * 0.5f));
}

/// A cap over the crown, down to `bottom` beside the face.
Shape HairCap(const Frame& f, float bottom, float grow = 0.0f) {
    // The rectangle cuts the sides off level at `bottom`, then the face is taken out. The
    // opening's top is at 0.235, so over the forehead the cap ends there whatever `bottom` is.
    return Subtract(Intersect(CapOutline(f, grow), Rect(0, 0, f.w, f.Y(bottom))), FaceOpening(f));
}

/// A fringe swept to the left, kept inside the cap's outline and above the brows.
Shape SweptFringe(const Frame& f) {
    // Unlike the cap, the fringe isn't cut by FaceOpening, so it hangs over the upper forehead;
    // before turning it reaches from 0.182 to 0.262. It is held to the ungrown outline, so it also
    // fits inside caps that were grown.
    return Intersect(Rotate(Ellipse(f.X(0.45f), f.Y(0.222f), f.X(0.15f), f.Y(0.04f)), f.X(0.45f), f.Y(0.222f), 10.0f),
                     CapOutline(f, 0.0f));
}

/// Hair falling beside the face to the shoulders, never over the face itself.
Shape SideLocks(const Frame& f, float length) {
    // Mirroring by `side` reverses the order of the points, which Polygon accepts. It does need a
    // convex shape, so `length` has to stay well below the inner corner at 0.45.
    auto lock = [&](float side) {
        auto x = [&](float d) { return f.X(0.5f + side * d); };
        return Offset(Polygon({x(0.13f), f.Y(0.28f), x(0.2f), f.Y(0.3f), x(0.225f), f.Y(length - 0.02f), x(0.13f),
                               f.Y(length), x(0.09f), f.Y(0.45f)}),
                      f.X(0.015f));
    };
    // The head is shrunk before it is cut out, so the locks overlap its edge by 0.012 of the width
    // and no gap shows between hair and cheek.
    return Subtract(Union(lock(-1.0f), lock(1.0f)), Offset(HeadShape(f), -f.X(0.012f)));
}

}  // namespace

void CharacterPainter::HairLongLoose(Canvas& c, const CharacterPalette& p) {
    Frame f = FrameOf(c);
    // Cap and locks are filled as one shape, so no soft edge shows where they join.
    c.Fill(Union(HairCap(f, 0.4f, 0.01f), SideLocks(f, 0.64f)), HairPaint(f, p));
    for (float side : {-1.0f, 1.0f}) {
        c.Fill(Capsule(f.X(0.5f + side * 0.185f), f.Y(0.34f), f.X(0.5f + side * 0.19f), f.Y(0.6f), 3.0f),
               WithAlpha(p.hairLight, 0.35f));
    }
    c.Fill(SweptFringe(f), HairPaint(f, p));
    Sheen(c, f, p);
}

void CharacterPainter::HairLongBraid(Canvas& c, const CharacterPalette& p) {
    Frame f = FrameOf(c);
    c.Fill(HairCap(f, 0.36f, 0.005f), HairPaint(f, p));
    c.Fill(SweptFringe(f), HairPaint(f, p));
    // The braid over the right shoulder: alternating plaits, a tie and a tuft.
    const int links = 9;
    for (int i = 0; i < links; ++i) {
        // Runs from 0 at the first plait to exactly 1 at the last, which needs at least two links,
        // as the divisor is links - 1. The plaits go from 0.36 to 0.65 of the height while their
        // radius shrinks from 0.04 to 0.028 of the width.
        float t = float(i) / float(links - 1);
        // Even plaits shift left and odd ones right. Together with the opposite turns and the two
        // colours below, and each plait covering part of the one above, this makes the woven look.
        float x = f.X(0.655f + 0.05f * t) + (i % 2 ? f.X(0.012f) : -f.X(0.012f));
        float y = f.Y(0.36f + 0.29f * t);
        float r = f.X(0.04f - 0.012f * t);
        c.Fill(Rotate(Ellipse(x, y, r, r * 0.8f), x, y, i % 2 ? 25.0f : -25.0f),
               i % 2 ? p.hair : Mix(p.hair, p.hairLight, 0.4f));
    }
    // Continues the loop's path: 0.705 is its x at t = 1 without the sideways shift, and 0.675
    // lies just under the last plait at 0.65. Change these along with the path.
    float tx = f.X(0.705f), ty = f.Y(0.675f);
    c.Fill(Circle(tx, ty, f.X(0.016f)), Hex(0x6FB3D2));
    c.Fill(Polygon({tx - f.X(0.02f), ty + f.X(0.01f), tx + f.X(0.02f), ty + f.X(0.01f), tx, ty + f.X(0.07f)}), p.hair);
    Sheen(c, f, p);
}

void CharacterPainter::HairShort(Canvas& c, const CharacterPalette& p) {
    Frame f = FrameOf(c);
    c.Fill(HairCap(f, 0.315f, 0.0f), HairPaint(f, p));
    // A tousled fringe of points.
    for (int i = 0; i < 5; ++i) {
        // The points stand 0.06 apart and each is 0.085 wide at the top, so neighbours overlap by
        // 0.025 and the fringe has no gaps there.
        float x = f.X(0.38f + 0.06f * float(i));
        c.Fill(Intersect(Polygon({x - f.X(0.045f), f.Y(0.19f), x + f.X(0.04f), f.Y(0.2f), x + f.X(0.02f), f.Y(0.258f)}),
                         CapOutline(f, 0.0f)),
               HairPaint(f, p));
    }
    Sheen(c, f, p);
}

void CharacterPainter::HairCurlyBun(Canvas& c, const CharacterPalette& p) {
    Frame f = FrameOf(c);
    Paint paint = HairPaint(f, p);
    // The bun comes before the cap, which then covers its base so that it seems to sit behind the
    // crown.
    c.Fill(Circle(f.X(0.5f), f.Y(0.14f), f.X(0.075f)), paint);
    c.Fill(Arc(f.X(0.5f), f.Y(0.14f), f.X(0.045f), 180, 330, 3.0f), WithAlpha(p.hairLight, 0.5f));
    c.Fill(HairCap(f, 0.33f, 0.0f), paint);
    // Curls along the crown and small ringlets at the temples.
    for (int i = 0; i < 8; ++i) {
        // Angles go from 200 to 340 degrees in steps of 20, evenly about the top at 270. The
        // curls' centres lie just inside the cap's outline, so at the sides they bulge past it:
        // 0.172 + 0.03 against 0.19.
        float a = (200.0f + 20.0f * float(i)) * 3.14159265f / 180.0f;
        float x = f.X(0.5f) + std::cos(a) * f.X(0.172f), y = f.Y(0.285f) + std::sin(a) * f.Y(0.145f);
        c.Fill(Circle(x, y, f.X(0.03f)), paint);
    }
    for (float side : {-1.0f, 1.0f}) {
        for (int k = 0; k < 3; ++k) {
            // The middle ringlet of the three stands 0.01 further out, which breaks the straight
            // line.
            float x = f.X(0.5f + side * (0.165f + (k % 2 ? 0.01f : 0.0f)));
            c.Fill(Circle(x, f.Y(0.3f + 0.028f * float(k)), f.X(0.019f)), p.hair);
        }
    }
    Sheen(c, f, p);
}

// [SECTION] Clothes

namespace {

constexpr float kGrow = 3.0f;  // clothes overlap the skin's outline by this many pixels

}  // namespace

void CharacterPainter::Sweater(Canvas& c) {
    Frame f = FrameOf(c);
    const Rgba wool = Hex(0xE2A23A);
    // The collar further down repeats this ellipse as its inner edge. Both must change together,
    // or a gap or an overlap appears between collar and neck.
    Shape neck = Ellipse(f.X(0.5f), f.Y(0.5f), f.X(0.07f), f.Y(0.03f));
    Shape body = Subtract(TorsoShape(f, kGrow), neck);
    c.Fill(body, SideShade(f, wool));
    // Ribbed collar, two stripes and the sleeve seams.
    c.Fill(Intersect(Subtract(Ellipse(f.X(0.5f), f.Y(0.503f), f.X(0.09f), f.Y(0.042f)),
                              Ellipse(f.X(0.5f), f.Y(0.5f), f.X(0.07f), f.Y(0.03f))),
                     TorsoShape(f, kGrow)),
           Hex(0xC9892A));
    // The bands span the canvas and are cut to the same grown torso as the wool, so they end
    // exactly at its sides.
    for (float y : {0.74f, 0.8f})
        c.Fill(Intersect(Rect(0, f.Y(y), f.w, f.Y(y + 0.025f)), TorsoShape(f, kGrow)), Hex(0x2F8A8A));
    for (float side : {-1.0f, 1.0f}) {
        c.Fill(Capsule(f.X(0.5f + side * 0.2f), f.Y(0.56f), f.X(0.5f + side * 0.21f), f.Y(1.0f), 3),
               Hex(0x9A6A1E, 0.4f));
    }
}

void CharacterPainter::Dress(Canvas& c) {
    Frame f = FrameOf(c);
    const Rgba silk = Hex(0x5B3E9E);
    // The triangle starts at 0.49, above the torso's top at 0.515, so the cut opens through the
    // upper edge. The same shape grown by 8 pixels, less itself, gives the trim.
    Shape vneck = Polygon({f.X(0.43f), f.Y(0.49f), f.X(0.57f), f.Y(0.49f), f.X(0.5f), f.Y(0.62f)});
    Shape dress = Subtract(TorsoShape(f, kGrow), vneck);
    c.Fill(dress, SideShade(f, silk, 0.3f));
    // Trim along the neckline, a golden belt and a scatter of sparkles.
    c.Fill(Intersect(Subtract(Offset(vneck, 8), vneck), TorsoShape(f, kGrow)), Hex(0xD9C2FF));
    c.Fill(Intersect(Rect(0, f.Y(0.8f), f.w, f.Y(0.825f)), dress), Hex(0xE9C25A));
    // 0.8125 is the middle of the belt, which runs from 0.8 to 0.825.
    c.Fill(Circle(f.X(0.5f), f.Y(0.8125f), f.X(0.02f)), Hex(0xFFE69A));
    // The fixed seed keeps the sparkles' places the same on each run. Every sparkle takes four
    // draws, so one more draw in the loop would move all those after it.
    Dice dice(91);
    for (int i = 0; i < 40; ++i) {
        float x = dice.Range(f.X(0.22f), f.X(0.78f)), y = dice.Range(f.Y(0.64f), f.Y(1.0f));
        c.Fill(Intersect(Circle(x, y, dice.Range(1.5f, 3.0f)), dress), Hex(0xFFFFFF, dice.Range(0.4f, 0.9f)));
    }
}

void CharacterPainter::Jacket(Canvas& c) {
    Frame f = FrameOf(c);
    // Shirt, then the jacket open over it with lapels and buttons.
    Shape shirt = Subtract(RoundRect(f.X(0.37f), f.Y(0.5f), f.X(0.63f), f.Y(1.1f), f.X(0.04f)),
                           Ellipse(f.X(0.5f), f.Y(0.495f), f.X(0.05f), f.Y(0.018f)));
    // Must come before the jacket, which leaves it visible only through the opening. The shirt's
    // edge at 0.37 lies outside the opening's widest point at 0.4, so no skin shows between them.
    c.Fill(shirt, Hex(0xE9EEF5));
    for (float side : {-1.0f, 1.0f}) {
        // The collar's outer tips at 0.08 from the middle reach past the opening, about 0.064 at
        // that height, so the jacket tucks them in.
        c.Fill(Polygon({f.X(0.5f), f.Y(0.52f), f.X(0.5f + side * 0.065f), f.Y(0.487f), f.X(0.5f + side * 0.08f),
                        f.Y(0.54f)}),
               Hex(0xFFFFFF));
    }
    Shape opening =
        Polygon({f.X(0.44f), f.Y(0.48f), f.X(0.56f), f.Y(0.48f), f.X(0.6f), f.Y(1.1f), f.X(0.4f), f.Y(1.1f)});
    Shape jacket = Subtract(TorsoShape(f, kGrow), opening);
    c.Fill(jacket, SideShade(f, Hex(0x39435A), 0.3f));
    for (float side : {-1.0f, 1.0f}) {
        c.Fill(Polygon({f.X(0.5f + side * 0.06f), f.Y(0.5f), f.X(0.5f + side * 0.16f), f.Y(0.54f),
                        f.X(0.5f + side * 0.1f), f.Y(0.7f)}),
               Hex(0x4C5873));
    }
    // The opening's left edge is near 0.42 at both heights and the buttons end at 0.402, so they
    // sit wholly on the cloth.
    for (float y : {0.76f, 0.86f}) c.Fill(Circle(f.X(0.39f), f.Y(y), f.X(0.012f)), Hex(0x1F2433));
    c.Fill(RoundRect(f.X(0.24f), f.Y(0.63f), f.X(0.33f), f.Y(0.645f), 3), Hex(0x2A3142));
}

void CharacterPainter::Coat(Canvas& c) {
    Frame f = FrameOf(c);
    Shape coat = Subtract(TorsoShape(f, kGrow),
                          Polygon({f.X(0.45f), f.Y(0.49f), f.X(0.55f), f.Y(0.49f), f.X(0.5f), f.Y(0.56f)}));
    c.Fill(coat, SideShade(f, Hex(0xB5533C), 0.28f));
    // Cutting the seam to the coat makes it begin at the tip of the neck notch, at 0.56, though
    // the rectangle starts higher.
    c.Fill(Intersect(Rect(f.X(0.497f), f.Y(0.52f), f.X(0.503f), f.h), coat), Hex(0x7E3324));
    for (float y : {0.66f, 0.76f, 0.86f, 0.96f}) {
        for (float x : {0.45f, 0.55f}) c.Fill(Circle(f.X(x), f.Y(y), f.X(0.014f)), Hex(0x3E1E14));
    }
    // A striped scarf wound round the neck, one end hanging down.
    Shape end = RoundRect(f.X(0.55f), f.Y(0.5f), f.X(0.63f), f.Y(0.72f), f.X(0.02f));
    // The scarf goes over the finished coat, and its hanging end hides half of the right button at
    // 0.66.
    c.Fill(Union(Ellipse(f.X(0.5f), f.Y(0.5f), f.X(0.125f), f.Y(0.036f)), end), Hex(0xF3E6C8));
    c.Fill(Arc(f.X(0.5f), f.Y(0.47f), f.X(0.11f), 40, 140, 3.0f), Hex(0xD8C8A4));
    // Cut to `end` alone, so the part round the neck stays plain.
    for (float y : {0.57f, 0.62f, 0.67f}) c.Fill(Intersect(Rect(0, f.Y(y), f.w, f.Y(y + 0.015f)), end), Hex(0x4F8F6A));
}

void CharacterPainter::Pendant(Canvas& c) {
    Frame f = FrameOf(c);
    c.Fill(Arc(f.X(0.5f), f.Y(0.47f), f.X(0.08f), 25, 155, 2.5f), Hex(0xE8C35A));
    // The chain's lowest point is its centre plus its radius, taken 2 pixels higher so that the
    // bell's anchor overlaps the chain.
    float top = f.Y(0.47f) + f.X(0.08f) - 2.0f;
    Motifs::Bell(c, f.X(0.5f), top, f.Y(0.04f));
    c.Glow(f.X(0.5f), top + f.Y(0.02f), f.X(0.05f), Hex(0xFFF0B0, 0.35f));
}

void CharacterPainter::Earrings(Canvas& c) {
    Frame f = FrameOf(c);
    for (float side : {-1.0f, 1.0f}) {
        // The hook sits at the ear's offset from Body and near the ear's lower end, 0.315 + 0.032
        // = 0.347. Move it if the ears move.
        const float x = f.X(0.5f + side * 0.163f), y = f.Y(0.345f);
        c.Fill(Circle(x, y, f.X(0.008f)), Hex(0xE8C35A));
        c.Fill(Capsule(x, y, x, y + f.Y(0.03f), 2.0f), Hex(0xE8C35A));
        c.Fill(Circle(x, y + f.Y(0.038f), f.X(0.014f)), Hex(0x4FC3D9));
        c.Fill(Circle(x - f.X(0.004f), y + f.Y(0.034f), f.X(0.004f)), Hex(0xFFFFFF, 0.8f));
    }
}

// [SECTION] List

std::vector<PictureSpec> CharacterPainter::Pictures(const std::string& storyFolder) {
    // The colours are given by position, so they depend on the field order of CharacterPalette.
    const CharacterPalette vera{Hex(0xF6D3B8), Hex(0xE0A98A), Hex(0xC8505A), Hex(0x3C7A5A),
                                Hex(0x5A3621), Hex(0x7A4526), Hex(0xB9774A)};
    // Вера's other looks in the wardrobe: a tanned skin, golden hair.
    CharacterPalette veraTan = vera;
    veraTan.skin = Hex(0xC98E64);
    veraTan.skinShade = Hex(0xA86E48);
    CharacterPalette veraGolden = vera;
    veraGolden.hair = Hex(0xD9A441);
    veraGolden.hairLight = Hex(0xF6D98A);
    const CharacterPalette mark{Hex(0xE8BE9A), Hex(0xC98F6C), Hex(0xA8504E), Hex(0x5A4A8A),
                                Hex(0x2A201C), Hex(0x2E2420), Hex(0x5A4538)};
    const CharacterPalette sonya{Hex(0xD9A57F), Hex(0xB57D58), Hex(0xB0404A), Hex(0x7A4A22),
                                 Hex(0x5A2414), Hex(0x9C3A1E), Hex(0xD9713E)};
    std::vector<PictureSpec> out;
    // Only queues a picture. The drawing function runs after this method has returned, so the
    // lambdas below capture palettes and emotions by value; a reference to a local would dangle.
    auto add = [&](std::string path, std::function<void(Canvas&)> draw) {
        out.push_back({storyFolder + "/characters/" + std::move(path), kWidth, kHeight, std::move(draw)});
    };
    // WideSmile is left out because only the "main" character has it; it is added separately
    // below.
    const std::pair<const char*, Emotion> emotions[] = {
        {"normal", Emotion::Normal}, {"smile", Emotion::Smile}, {"angry", Emotion::Angry}, {"sad", Emotion::Sad}};
    // Folder, palette, the face folder the body type gives (face/{bodyType}/{state}), and whether
    // a script shows the character angry (no picture is drawn that nothing asks for).
    const struct {
        const char* folder;
        CharacterPalette palette;
        const char* body;
        bool angry;
    } people[] = {{"main", vera, "body/base", true},
                  {"mark", mark, "body/base", false},
                  {"sonya", sonya, "body/base/stand", true}};
    for (const auto& person : people) {
        CharacterPalette palette = person.palette;
        add(std::string(person.folder) + "/" + person.body, [palette](Canvas& c) { Body(c, palette); });
        for (const auto& [name, emotion] : emotions) {
            // A structured binding can't be captured by a lambda in C++17, hence the plain copy;
            // `skin` below is there for the same reason.
            Emotion e = emotion;
            if (e == Emotion::Angry && !person.angry) continue;
            // The face folder is always face/base, even where the body's own path goes deeper, as
            // with body/base/stand.
            add(std::string(person.folder) + "/face/base/" + name, [palette, e](Canvas& c) { Face(c, palette, e); });
        }
    }
    // The wardrobe's looks of Вера: the tanned body with its faces, each face also with make-up
    // (face/{body}/blush/{state}) and the wide smile she gives a saved look.
    add("main/body/tan", [veraTan](Canvas& c) { Body(c, veraTan); });
    // std::pair deduces its types by value, so both entries become a const char* with a palette
    // although one palette is const. The list needs that single type.
    for (const auto& [body, palette] : {std::pair{"base", vera}, std::pair{"tan", veraTan}}) {
        CharacterPalette skin = palette;
        for (const auto& [name, emotion] : emotions) {
            Emotion e = emotion;
            // The plain faces for "base" were already added in the loop over people, and adding
            // them here would list the same paths twice. Wrapping `body` in a string compares the
            // text and not the pointers.
            if (std::string(body) != "base") {
                add(std::string("main/face/") + body + "/" + name, [skin, e](Canvas& c) { Face(c, skin, e); });
            }
            add(std::string("main/face/") + body + "/blush/" + name,
                [skin, e](Canvas& c) { Face(c, skin, e, MakeUp::Blush); });
        }
        add(std::string("main/face/") + body + "/wide_smile", [skin](Canvas& c) { Face(c, skin, Emotion::WideSmile); });
        add(std::string("main/face/") + body + "/blush/wide_smile",
            [skin](Canvas& c) { Face(c, skin, Emotion::WideSmile, MakeUp::Blush); });
    }
    // Hair types are the hair's colour.
    add("main/hair/chestnut/loose", [vera](Canvas& c) { HairLongLoose(c, vera); });
    add("main/hair/chestnut/braid", [vera](Canvas& c) { HairLongBraid(c, vera); });
    add("main/hair/golden/loose", [veraGolden](Canvas& c) { HairLongLoose(c, veraGolden); });
    add("main/hair/golden/braid", [veraGolden](Canvas& c) { HairLongBraid(c, veraGolden); });
    // The clothes methods take just a Canvas, so they are stored directly as the drawing function,
    // and their colours don't depend on a palette.
    add("main/clothes/casual", Sweater);
    add("main/clothes/dress", Dress);
    add("main/trinkets/pendant", Pendant);
    add("main/trinkets/earrings", Earrings);
    add("mark/hair/short", [mark](Canvas& c) { HairShort(c, mark); });
    add("mark/clothes/jacket", Jacket);
    add("sonya/hair/curly/bun", [sonya](Canvas& c) { HairCurlyBun(c, sonya); });
    add("sonya/clothes/coat", Coat);
    return out;
}

// Gives a smaller set than Pictures: one body, two faces, one hairstyle and one outfit. `hair` and
// `clothes` must point to real functions, since they are called without a check when the pictures
// are drawn.
std::vector<PictureSpec> CharacterPainter::Guest(const std::string& storyFolder, const std::string& folder,
                                                 const CharacterPalette& palette,
                                                 void (*hair)(Canvas&, const CharacterPalette&),
                                                 const std::string& hairPath, void (*clothes)(Canvas&),
                                                 const std::string& clothesPath) {
    const std::string root = storyFolder + "/characters/" + folder + "/";
    const CharacterPalette p = palette;
    return {
        {root + "body/base", kWidth, kHeight, [p](Canvas& c) { Body(c, p); }},
        {root + "face/base/normal", kWidth, kHeight, [p](Canvas& c) { Face(c, p, Emotion::Normal); }},
        {root + "face/base/smile", kWidth, kHeight, [p](Canvas& c) { Face(c, p, Emotion::Smile); }},
        {root + "hair/" + hairPath, kWidth, kHeight, [p, hair](Canvas& c) { hair(c, p); }},
        {root + "clothes/" + clothesPath, kWidth, kHeight, clothes},
    };
}

}  // namespace lumen::demo
