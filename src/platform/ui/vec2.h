// A 2D vector of floats: positions, sizes, offsets, scales (y grows upwards).
#pragma once

#include <cmath>

namespace lumen {

// A plain value type: operators return new vectors, and only the compound assignments change the
// object. All but Length work in constant expressions.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xValue, float yValue) : x(xValue), y(yValue) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Exact comparison of both floats, without tolerance: results that differ by rounding are
    // unequal, and so is anything holding NaN.
    constexpr bool operator==(const Vec2&) const = default;

    /// Component-wise product (anchor fractions times a size).
    constexpr Vec2 Scaled(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr float Dot(Vec2 o) const { return x * o.x + y * o.y; }
    constexpr float SqrLength() const { return x * x + y * y; }
    float Length() const { return std::sqrt(SqrLength()); }

    // Doesn't clamp t: from 10 to 20, t = 0.25 gives 12.5 and t = 1.5 gives 25, past the end.
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};

}  // namespace lumen
