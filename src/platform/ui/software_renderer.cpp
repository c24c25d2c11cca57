#include "platform/ui/software_renderer.h"

#include <algorithm>
#include <cmath>

namespace lumen {
namespace {

inline bool Near(float a, float b) { return std::fabs(a - b) < 1e-3f; }
inline bool Integral(float a) { return Near(a, std::round(a)); }

/// The pixel columns [begin, end) of a row whose centres map inside [0, 1) along one quad
/// axis, for a coordinate c(px) = k * px + c0.
void AxisSpan(float k, float c0, float& lo, float& hi) {
    if (std::fabs(k) < 1e-9f) {
        if (c0 >= 0.0f && c0 < 1.0f) return;  // whole row
        lo = 1.0f;
        hi = 0.0f;
        return;
    }
    float a = (0.0f - c0) / k, b = (1.0f - c0) / k;
    if (a > b) std::swap(a, b);
    lo = std::max(lo, a);
    hi = std::min(hi, b);
}

struct Texel {
    float r, g, b, a;  // premultiplied
};

inline Texel Fetch(const Image& img, int x, int y) {
    const uint8_t* p = img.pixels.data() + (size_t(y) * size_t(img.width) + size_t(x)) * 4;
    const float a = p[3] * (1.0f / 255.0f);
    return {p[0] * (1.0f / 255.0f) * a, p[1] * (1.0f / 255.0f) * a, p[2] * (1.0f / 255.0f) * a, a};
}

inline void Blend(uint8_t* d, float r, float g, float b, float a, BlendMode mode) {
    // r, g, b premultiplied by a.
    if (mode == BlendMode::Additive) {
        d[0] = uint8_t(std::min(255.0f, d[0] + r * 255.0f + 0.5f));
        d[1] = uint8_t(std::min(255.0f, d[1] + g * 255.0f + 0.5f));
        d[2] = uint8_t(std::min(255.0f, d[2] + b * 255.0f + 0.5f));
        return;
    }
    const float inv = 1.0f - a;
    d[0] = uint8_t(std::clamp(r * 255.0f + d[0] * inv + 0.5f, 0.0f, 255.0f));
    d[1] = uint8_t(std::clamp(g * 255.0f + d[1] * inv + 0.5f, 0.0f, 255.0f));
    d[2] = uint8_t(std::clamp(b * 255.0f + d[2] * inv + 0.5f, 0.0f, 255.0f));
    d[3] = uint8_t(std::clamp(a * 255.0f + d[3] * inv + 0.5f, 0.0f, 255.0f));
}

}  // namespace

void SoftwareRenderer::Render(const DrawList& list) {
    const int w = std::max(1, list.width), h = std::max(1, list.height);
    if (target_.width != w || target_.height != h) {
        target_.width = w;
        target_.height = h;
        target_.pixels.assign(size_t(w) * size_t(h) * 4, 0);
    }
    const uint8_t clear[4] = {uint8_t(std::lround(std::clamp(list.clearColor.r, 0.0f, 1.0f) * 255)),
                              uint8_t(std::lround(std::clamp(list.clearColor.g, 0.0f, 1.0f) * 255)),
                              uint8_t(std::lround(std::clamp(list.clearColor.b, 0.0f, 1.0f) * 255)),
                              uint8_t(std::lround(std::clamp(list.clearColor.a, 0.0f, 1.0f) * 255))};
    for (size_t i = 0; i < target_.pixels.size(); i += 4) std::copy(clear, clear + 4, target_.pixels.begin() + ptrdiff_t(i));
    for (const DrawCommand& cmd : list.commands) {
        if (cmd.kind == DrawCommand::Kind::Quad) {
            DrawQuadInto(cmd.quad);
        } else {
            ApplyGrade(target_, cmd.grade);
        }
    }
}

void SoftwareRenderer::DrawQuadInto(const DrawQuad& q) {
    const int W = target_.width, H = target_.height;
    const AffineTransform& m = q.toScreen;
    const AffineTransform inv = m.Inverse();
    if (std::fabs(m.Determinant()) < 1e-9f) return;

    // Pixel box around the four corners, cut to the target and the clip.
    const Vec2 c[4] = {m.Apply({0, 0}), m.Apply({1, 0}), m.Apply({1, 1}), m.Apply({0, 1})};
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (const Vec2& p : c) {
        minX = std::min(minX, p.x); maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y); maxY = std::max(maxY, p.y);
    }
    if (q.clipped) {
        minX = std::max(minX, q.clip.x); maxX = std::min(maxX, q.clip.XMax());
        minY = std::max(minY, q.clip.y); maxY = std::min(maxY, q.clip.YMax());
    }
    const int x0 = std::max(0, int(std::ceil(minX - 0.5f))), x1 = std::min(W, int(std::ceil(maxX - 0.5f)));
    const int y0 = std::max(0, int(std::ceil(minY - 0.5f))), y1 = std::min(H, int(std::ceil(maxY - 0.5f)));
    if (x0 >= x1 || y0 >= y1) return;

    const Color tint = q.color;
    const Image* tex = q.texture && !q.texture->Empty() ? q.texture.get() : nullptr;
    const int sx0 = tex ? std::clamp(int(q.source.x), 0, tex->width - 1) : 0;
    const int sy0 = tex ? std::clamp(int(q.source.y), 0, tex->height - 1) : 0;
    const int sx1 = tex ? std::clamp(int(std::ceil(q.source.XMax())), sx0 + 1, tex->width) : 0;
    const int sy1 = tex ? std::clamp(int(std::ceil(q.source.YMax())), sy0 + 1, tex->height) : 0;
    // One texel per pixel, on whole pixels: copy without filtering.
    const bool exact = tex && m.IsAxisAligned() && Near(std::fabs(m.a), q.source.width) &&
                       Near(std::fabs(m.d), q.source.height) && Integral(m.tx) && Integral(m.ty);

    for (int y = y0; y < y1; ++y) {
        const float py = float(y) + 0.5f;
        float lo = float(x0) + 0.5f, hi = float(x1) + 0.5f;
        // u = inv.a*px + (inv.c*py + inv.tx); v = inv.b*px + (inv.d*py + inv.ty)
        const float u0 = inv.c * py + inv.tx, v0 = inv.d * py + inv.ty;
        AxisSpan(inv.a, u0, lo, hi);
        AxisSpan(inv.b, v0, lo, hi);
        if (lo >= hi) continue;
        const int xs = std::max(x0, int(std::ceil(lo - 0.5f)));
        const int xe = std::min(x1, int(std::ceil(hi - 0.5f)));
        uint8_t* row = target_.pixels.data() + size_t(y) * size_t(W) * 4;
        for (int x = xs; x < xe; ++x) {
            uint8_t* d = row + size_t(x) * 4;
            if (!tex) {
                const float a = tint.a;
                Blend(d, tint.r * a, tint.g * a, tint.b * a, a, q.blend);
                continue;
            }
            const float px = float(x) + 0.5f;
            const float u = std::clamp(inv.a * px + u0, 0.0f, 1.0f);
            const float v = std::clamp(inv.b * px + v0, 0.0f, 1.0f);
            Texel t;
            if (exact) {
                const int tx = std::clamp(int(q.source.x + u * q.source.width), sx0, sx1 - 1);
                const int ty = std::clamp(int(q.source.y + v * q.source.height), sy0, sy1 - 1);
                t = Fetch(*tex, tx, ty);
            } else {
                const float fx = q.source.x + u * q.source.width - 0.5f;
                const float fy = q.source.y + v * q.source.height - 0.5f;
                const float flx = std::floor(fx), fly = std::floor(fy);
                const float wx = fx - flx, wy = fy - fly;
                const int ax = std::clamp(int(flx), sx0, sx1 - 1), bx = std::clamp(int(flx) + 1, sx0, sx1 - 1);
                const int ay = std::clamp(int(fly), sy0, sy1 - 1), by = std::clamp(int(fly) + 1, sy0, sy1 - 1);
                const Texel t00 = Fetch(*tex, ax, ay), t10 = Fetch(*tex, bx, ay);
                const Texel t01 = Fetch(*tex, ax, by), t11 = Fetch(*tex, bx, by);
                auto mix = [&](float a00, float a10, float a01, float a11) {
                    return (a00 * (1 - wx) + a10 * wx) * (1 - wy) + (a01 * (1 - wx) + a11 * wx) * wy;
                };
                t = {mix(t00.r, t10.r, t01.r, t11.r), mix(t00.g, t10.g, t01.g, t11.g), mix(t00.b, t10.b, t01.b, t11.b),
                     mix(t00.a, t10.a, t01.a, t11.a)};
            }
            const float a = t.a * tint.a;
            if (a <= 0.0f) continue;
            Blend(d, t.r * tint.r * tint.a, t.g * tint.g * tint.a, t.b * tint.b * tint.a, a, q.blend);
        }
    }
}

void SoftwareRenderer::ApplyGrade(Image& image, const DrawGrade& grade) {
    const float w = std::clamp(grade.weight, 0.0f, 1.0f);
    if (w <= 0.0f || image.Empty()) return;
    const float invW = 1.0f / float(image.width), invH = 1.0f / float(image.height);
    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = image.pixels.data() + size_t(y) * size_t(image.width) * 4;
        const float fy = (float(y) + 0.5f) * invH;
        for (int x = 0; x < image.width; ++x) {
            uint8_t* p = row + size_t(x) * 4;
            const float r0 = p[0] / 255.0f, g0 = p[1] / 255.0f, b0 = p[2] / 255.0f;
            float r = r0, g = g0, b = b0;
            grade.profile.Apply(r, g, b, (float(x) + 0.5f) * invW, fy);
            p[0] = uint8_t(std::lround((r0 + (r - r0) * w) * 255.0f));
            p[1] = uint8_t(std::lround((g0 + (g - g0) * w) * 255.0f));
            p[2] = uint8_t(std::lround((b0 + (b - b0) * w) * 255.0f));
        }
    }
}

}  // namespace lumen
