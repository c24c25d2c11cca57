// A small drawing surface for the demo pictures: shapes are signed-distance functions (negative
// inside, in pixels), filled with anti-aliased edges into premultiplied float RGBA. Pictures are
// drawn once at full size; the half size is a 2 x 2 box filter of it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace lumen::demo {

/// A colour with straight (not premultiplied) alpha, channels 0..1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

/// Hex colour "#rrggbb" style: 0xRRGGBB and an alpha.
Rgba Hex(uint32_t rgb, float alpha = 1.0f);
Rgba Mix(const Rgba& a, const Rgba& b, float t);
Rgba WithAlpha(Rgba c, float alpha);

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// A shape: its distance function and a box that holds everything inside it.
struct Shape {
    std::function<float(float x, float y)> distance;
    Box bounds;
};

// Shapes (coordinates in pixels, y down).
Shape Circle(float cx, float cy, float r);
Shape Ellipse(float cx, float cy, float rx, float ry);
Shape RoundRect(float x0, float y0, float x1, float y1, float radius);
Shape Rect(float x0, float y0, float x1, float y1);
/// A segment with round caps, `width` across.
Shape Capsule(float x0, float y0, float x1, float y1, float width);
/// A convex polygon, points in either winding.
Shape Polygon(std::vector<float> xy);
/// An arc of a circle drawn as a stroke; angles in degrees, 0 along +x, growing clockwise on
/// screen (y down), from a0 to a1.
Shape Arc(float cx, float cy, float r, float a0, float a1, float width);

// Combinations.
Shape Union(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
/// Rotated by `degrees` (clockwise on screen) about (px, py).
Shape Rotate(Shape s, float px, float py, float degrees);
Shape Translate(Shape s, float dx, float dy);
/// Grown (positive) or shrunk by `amount` pixels.
Shape Offset(Shape s, float amount);

/// What a filled pixel gets: a colour by position.
using Paint = std::function<Rgba(float x, float y)>;
Paint Solid(Rgba c);
/// Colours along the line from (x0, y0) to (x1, y1); stops are (position 0..1, colour).
Paint Linear(float x0, float y0, float x1, float y1, std::vector<std::pair<float, Rgba>> stops);
Paint Radial(float cx, float cy, float r, std::vector<std::pair<float, Rgba>> stops);

class Canvas {
public:
    Canvas(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    float W() const { return float(width_); }
    float H() const { return float(height_); }

    /// Covers the whole canvas (source over).
    void FillAll(const Paint& paint);
    void Fill(const Shape& shape, const Paint& paint);
    void Fill(const Shape& shape, const Rgba& color) { Fill(shape, Solid(color)); }
    /// A soft round light: alpha falls from `color.a` at the centre to 0 at radius r.
    void Glow(float cx, float cy, float r, const Rgba& color);

    /// Keeps the picture only inside the shape (edges anti-aliased); everything else is cleared.
    void Mask(const Shape& shape);

    /// The picture at half size in each direction (rounded down, at least 1).
    Canvas Half() const;
    /// 8-bit straight-alpha RGBA, rows from the top.
    std::vector<uint8_t> ToRgba8() const;
    /// Premultiplied pixel (r, g, b, a).
    const float* Pixel(int x, int y) const { return &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4]; }

private:
    void Blend(int x, int y, const Rgba& color, float coverage);

    int width_;
    int height_;
    std::vector<float> pixels_;
};

/// A deterministic pseudo-random sequence for placing stars, windows and the like.
class Dice {
public:
    explicit Dice(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    /// Uniform in [0, 1).
    float Next();
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

private:
    uint32_t state_;
};

}  // namespace lumen::demo
