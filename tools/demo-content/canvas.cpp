/*
 * Draws smooth-edged pictures in floating point. A shape is a function giving the signed distance
 * to its outline, negative inside, together with a bounding box; a paint gives the colour at a
 * point. Operations on shapes wrap the functions they are given and work out a new box, which must
 * cover the result, because Fill looks at no pixel far outside it. The canvas blends each colour
 * over what is there and stores it multiplied by its alpha until ToRgba8 divides that out again.
 */
#include "demo-content/canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumen::demo {
namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// std::hypot guards against overflow we never meet; this runs for every pixel of every shape.
float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// Adding 0.5 rounds to the nearest byte: 0.5 gives 128, and 1 gives 255.5, cut to 255.
uint8_t ToByte(float v) { return uint8_t(Clamp01(v) * 255.0f + 0.5f); }

Box Grow(Box b, float by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }

Rgba Sample(const std::vector<std::pair<float, Rgba>>& stops, float t) {
    if (stops.empty()) return {};
    if (t <= stops.front().first) return stops.front().second;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].first) {
            float span = stops[i].first - stops[i - 1].first;
            float f = span > 0 ? (t - stops[i - 1].first) / span : 1.0f;
            return Mix(stops[i - 1].second, stops[i].second, f);
        }
    }
    return stops.back().second;
}

}  // namespace

// Red is in the highest of the three bytes: 0xFF8000 gives 1, about 0.502 and 0.
Rgba Hex(uint32_t rgb, float alpha) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, alpha};
}

Rgba Mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba WithAlpha(Rgba c, float alpha) {
    c.a = alpha;
    return c;
}

// [SECTION] Shapes

Shape Circle(float cx, float cy, float r) {
    return {[=](float x, float y) { return Length(x - cx, y - cy) - r; }, {cx - r, cy - r, cx + r, cy + r}};
}

Shape Ellipse(float cx, float cy, float rx, float ry) {
    // A close approximation of the true distance near the outline, which is where it matters.
    return {[=](float x, float y) {
                // Scaled so that the outline has k0 = 1; dividing by k1 brings the result back to
                // pixels. With radii 20 and 10, a point 22 to the right of the centre has k0 = 1.1
                // and k1 = 0.055, which gives 1.1 * 0.1 / 0.055 = 2.
                float px = (x - cx) / rx, py = (y - cy) / ry;
                float k0 = Length(px, py);
                float k1 = Length(px / rx, py / ry);
                // At the centre k1 goes to zero, and the nearest outline is the smaller radius
                // away.
                if (k1 <= 1e-6f) return -std::min(rx, ry);
                return k0 * (k0 - 1.0f) / k1;
            },
            {cx - rx, cy - ry, cx + rx, cy + ry}};
}

Shape RoundRect(float x0, float y0, float x1, float y1, float radius) {
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    float hx = std::abs(x1 - x0) * 0.5f, hy = std::abs(y1 - y0) * 0.5f;
    // A radius larger than half a side would turn the inner rectangle inside out: 20 by 10 with
    // radius 50 gets 5.
    float r = std::min({radius, hx, hy});
    return {[=](float x, float y) {
                // Measures from the inner rectangle, r smaller on each side, and takes r off at
                // the end, which rounds the corners. For 20 by 10 with r = 2, a point 13 to the
                // right of the centre has qx = 5 and qy = -3, so the distance is 5 - 2 = 3.
                float qx = std::abs(x - cx) - (hx - r), qy = std::abs(y - cy) - (hy - r);
                float outside = Length(std::max(qx, 0.0f), std::max(qy, 0.0f));
                return outside + std::min(std::max(qx, qy), 0.0f) - r;
            },
            {cx - hx, cy - hy, cx + hx, cy + hy}};
}

Shape Rect(float x0, float y0, float x1, float y1) { return RoundRect(x0, y0, x1, y1, 0.0f); }

Shape Capsule(float x0, float y0, float x1, float y1, float width) {
    float h = width * 0.5f;
    return {[=](float x, float y) {
                float dx = x1 - x0, dy = y1 - y0;
                float len2 = dx * dx + dy * dy;
                // The nearest point of the segment, as a fraction of its length. The clamp to the
                // ends makes the round caps, and a segment of no length becomes a circle.
                float t = len2 > 0 ? Clamp01(((x - x0) * dx + (y - y0) * dy) / len2) : 0.0f;
                return Length(x - (x0 + t * dx), y - (y0 + t * dy)) - h;
            },
            {std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h}};
}

// Takes x and y in turn for each corner, in either direction round. The outline must be convex: a
// point counts as inside only when it is behind every edge, so a dented outline would lose area.
Shape Polygon(std::vector<float> xy) {
    const size_t n = xy.size() / 2;
    float area = 0;
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        // Sums to twice the signed area, of which only the sign is used, to tell the direction of
        // the corners. The square (0,0), (1,0), (1,1), (0,1) gives 2.
        area += xy[2 * i] * xy[2 * j + 1] - xy[2 * j] * xy[2 * i + 1];
        b.x0 = std::min(b.x0, xy[2 * i]);
        b.x1 = std::max(b.x1, xy[2 * i]);
        b.y0 = std::min(b.y0, xy[2 * i + 1]);
        b.y1 = std::max(b.y1, xy[2 * i + 1]);
    }
    // Outward normal of every edge, so the distance is the largest of the edge distances.
    std::vector<float> edges;  // ax, ay, nx, ny
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        float dx = xy[2 * j] - xy[2 * i], dy = xy[2 * j + 1] - xy[2 * i + 1];
        float len = Length(dx, dy);
        // A corner given twice makes an edge without a direction, and its normal would divide by
        // zero.
        if (len <= 0) continue;
        // Points outward when the area is positive: the square's first edge, from (0,0) to (1,0),
        // gets (0,-1). For the other direction the next line turns it round.
        float nx = dy / len, ny = -dx / len;
        if (area < 0) nx = -nx, ny = -ny;
        edges.insert(edges.end(), {xy[2 * i], xy[2 * i + 1], nx, ny});
    }
    return {[edges = std::move(edges)](float x, float y) {
                float d = -1e9f;
                for (size_t k = 0; k < edges.size(); k += 4) {
                    d = std::max(d, (x - edges[k]) * edges[k + 2] + (y - edges[k + 1]) * edges[k + 3]);
                }
                return d;
            },
            b};
}

// Angles are in degrees, from the x axis towards the y axis. a1 must not be below a0, so an arc
// across zero is given as 350 to 370, not 350 to 10.
Shape Arc(float cx, float cy, float r, float a0, float a1, float width) {
    float span = std::clamp(a1 - a0, 0.0f, 360.0f);
    float h = width * 0.5f;
    float ex0 = cx + r * std::cos(a0 * kPi / 180), ey0 = cy + r * std::sin(a0 * kPi / 180);
    float ex1 = cx + r * std::cos(a1 * kPi / 180), ey1 = cy + r * std::sin(a1 * kPi / 180);
    return {[=](float x, float y) {
                float ang = std::atan2(y - cy, x - cx) * 180 / kPi;
                float rel = std::fmod(ang - a0, 360.0f);
                // fmod keeps the sign of its input. For the arc from 350 to 370, a point at 5
                // degrees gives -345, then 15, which lies within the span of 20.
                if (rel < 0) rel += 360.0f;
                if (rel <= span) return std::abs(Length(x - cx, y - cy) - r) - h;
                // Beyond the span the nearer end point counts, which gives the arc round caps.
                return std::min(Length(x - ex0, y - ey0), Length(x - ex1, y - ey1)) - h;
            },
            {cx - r - h, cy - r - h, cx + r + h, cy + r + h}};
}

// The smaller distance is negative where either shape is, so the result covers both.
Shape Union(Shape a, Shape b) {
    Box box{std::min(a.bounds.x0, b.bounds.x0), std::min(a.bounds.y0, b.bounds.y0), std::max(a.bounds.x1, b.bounds.x1),
            std::max(a.bounds.y1, b.bounds.y1)};
    return {
        [a = std::move(a.distance), b = std::move(b.distance)](float x, float y) { return std::min(a(x, y), b(x, y)); },
        box};
}

// The larger distance is negative only where both shapes are, so the overlap of the boxes is
// enough.
Shape Intersect(Shape a, Shape b) {
    Box box{std::max(a.bounds.x0, b.bounds.x0), std::max(a.bounds.y0, b.bounds.y0), std::min(a.bounds.x1, b.bounds.x1),
            std::min(a.bounds.y1, b.bounds.y1)};
    return {
        [a = std::move(a.distance), b = std::move(b.distance)](float x, float y) { return std::max(a(x, y), b(x, y)); },
        box};
}

// Negating the distance swaps the inside and outside of b. Cutting adds nothing, so the box of a
// still covers the result.
Shape Subtract(Shape a, Shape b) {
    Box box = a.bounds;
    return {[a = std::move(a.distance), b = std::move(b.distance)](float x, float y) {
                return std::max(a(x, y), -b(x, y));
            },
            box};
}

Shape Rotate(Shape s, float px, float py, float degrees) {
    float c = std::cos(degrees * kPi / 180), sn = std::sin(degrees * kPi / 180);
    Box in = s.bounds;
    Box out{1e9f, 1e9f, -1e9f, -1e9f};
    // The new box surrounds the four turned corners and may be larger than the shape needs: 10 by
    // 10 turned by 45 degrees becomes about 14.1 by 14.1.
    for (float x : {in.x0, in.x1}) {
        for (float y : {in.y0, in.y1}) {
            float rx = px + (x - px) * c - (y - py) * sn;
            float ry = py + (x - px) * sn + (y - py) * c;
            out = {std::min(out.x0, rx), std::min(out.y0, ry), std::max(out.x1, rx), std::max(out.y1, ry)};
        }
    }
    return {[d = std::move(s.distance), px, py, c, sn](float x, float y) {
                // The point turned back into the shape's own frame.
                float lx = px + (x - px) * c + (y - py) * sn;
                float ly = py - (x - px) * sn + (y - py) * c;
                return d(lx, ly);
            },
            out};
}

Shape Translate(Shape s, float dx, float dy) {
    Box b{s.bounds.x0 + dx, s.bounds.y0 + dy, s.bounds.x1 + dx, s.bounds.y1 + dy};
    return {[d = std::move(s.distance), dx, dy](float x, float y) { return d(x - dx, y - dy); }, b};
}

Shape Offset(Shape s, float amount) {
    // A negative amount shrinks the shape, and the old box still covers it, so the box is only
    // ever grown.
    Box b = Grow(s.bounds, std::max(amount, 0.0f));
    return {[d = std::move(s.distance), amount](float x, float y) { return d(x, y) - amount; }, b};
}

// [SECTION] Paints

Paint Solid(Rgba c) {
    return [c](float, float) { return c; };
}

Paint Linear(float x0, float y0, float x1, float y1, std::vector<std::pair<float, Rgba>> stops) {
    float dx = x1 - x0, dy = y1 - y0;
    // Start and end at the same point would divide by zero; with this floor t is 0 everywhere.
    float len2 = std::max(dx * dx + dy * dy, 1e-6f);
    return [=, stops = std::move(stops)](float x, float y) {
        return Sample(stops, Clamp01(((x - x0) * dx + (y - y0) * dy) / len2));
    };
}

Paint Radial(float cx, float cy, float r, std::vector<std::pair<float, Rgba>> stops) {
    return [=, stops = std::move(stops)](float x, float y) {
        return Sample(stops, Clamp01(Length(x - cx, y - cy) / std::max(r, 1e-6f)));
    };
}

// [SECTION] Canvas

Canvas::Canvas(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), pixels_(size_t(width_) * size_t(height_) * 4, 0.0f) {}

// The colour comes in with plain alpha and is multiplied here. White at alpha 0.5 on an empty
// pixel stores 0.5 in all four channels, and a second time 0.5 + 0.5 * 0.5 = 0.75. The position is
// not checked, so callers must keep it within the canvas.
void Canvas::Blend(int x, int y, const Rgba& color, float coverage) {
    float a = Clamp01(color.a * coverage);
    if (a <= 0) return;
    float* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
    float keep = 1.0f - a;
    p[0] = color.r * a + p[0] * keep;
    p[1] = color.g * a + p[1] * keep;
    p[2] = color.b * a + p[2] * keep;
    p[3] = a + p[3] * keep;
}

void Canvas::FillAll(const Paint& paint) {
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) Blend(x, y, paint(float(x) + 0.5f, float(y) + 0.5f), 1.0f);
    }
}

void Canvas::Fill(const Shape& shape, const Paint& paint) {
    // The soft edge reaches half a pixel past the outline, so a box without a margin would cut it
    // off.
    Box b = Grow(shape.bounds, 1.5f);
    int x0 = std::max(0, int(std::floor(b.x0))), x1 = std::min(width_ - 1, int(std::ceil(b.x1)));
    int y0 = std::max(0, int(std::floor(b.y0))), y1 = std::min(height_ - 1, int(std::ceil(b.y1)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // Coverage falls from 1 to 0 across one pixel centred on the outline: a distance of
            // -0.5 gives 1, 0 gives 0.5 and 0.25 gives 0.25.
            float coverage = Clamp01(0.5f - shape.distance(px, py));
            if (coverage > 0) Blend(x, y, paint(px, py), coverage);
        }
    }
}

void Canvas::Glow(float cx, float cy, float r, const Rgba& color) {
    int x0 = std::max(0, int(cx - r)), x1 = std::min(width_ - 1, int(cx + r) + 1);
    int y0 = std::max(0, int(cy - r)), y1 = std::min(height_ - 1, int(cy + r) + 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            float t = Length(float(x) + 0.5f - cx, float(y) + 0.5f - cy) / r;
            if (t >= 1) continue;
            // Squared again below, so the light fades to nothing at r without a visible rim:
            // halfway out it is 0.75 * 0.75 = 0.5625.
            float f = (1 - t * t);
            Blend(x, y, color, f * f);
        }
    }
}

void Canvas::Mask(const Shape& shape) {
    // Goes over the whole canvas, unlike Fill, because the pixels outside the shape are the ones
    // to clear.
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            bool inBox = px >= shape.bounds.x0 - 1 && px <= shape.bounds.x1 + 1 && py >= shape.bounds.y0 - 1 &&
                         py <= shape.bounds.y1 + 1;
            float coverage = inBox ? Clamp01(0.5f - shape.distance(px, py)) : 0.0f;
            float* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
            // Alpha is scaled along with the colours, which keeps them multiplied by it as Blend
            // left them.
            for (int k = 0; k < 4; ++k) p[k] *= coverage;
        }
    }
}

// Averages blocks of two by two pixels. As the colours are already multiplied by alpha, empty
// pixels do not tint the edges. An odd last column or row is dropped: a width of 5 gives 2, made
// from columns 0 to 3.
Canvas Canvas::Half() const {
    Canvas out(std::max(1, width_ / 2), std::max(1, height_ / 2));
    for (int y = 0; y < out.height_; ++y) {
        for (int x = 0; x < out.width_; ++x) {
            float* d = &out.pixels_[(size_t(y) * size_t(out.width_) + size_t(x)) * 4];
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // Matters for a side of one pixel, whose only column or row is then read
                    // twice.
                    int sx = std::min(width_ - 1, 2 * x + dx), sy = std::min(height_ - 1, 2 * y + dy);
                    const float* s = Pixel(sx, sy);
                    for (int k = 0; k < 4; ++k) d[k] += s[k] * 0.25f;
                }
            }
        }
    }
    return out;
}

std::vector<uint8_t> Canvas::ToRgba8() const {
    std::vector<uint8_t> out(pixels_.size());
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        float a = Clamp01(pixels_[i + 3]);
        // An empty pixel has no colour to recover and comes out as zeros instead of dividing by
        // zero.
        float unpremultiply = a > 0 ? 1.0f / a : 0.0f;
        for (size_t k = 0; k < 3; ++k) out[i + k] = ToByte(pixels_[i + k] * unpremultiply);
        out[i + 3] = ToByte(a);
    }
    return out;
}

float Dice::Next() {
    // Each number depends only on the state before it, so the same starting state repeats the same
    // sequence.
    state_ = state_ * 1664525u + 1013904223u;
    // Drops the low eight bits and divides by 2 to the power of 24; a float holds whole numbers up
    // to that size exactly.
    return float(state_ >> 8) / 16777216.0f;
}

}  // namespace lumen::demo
