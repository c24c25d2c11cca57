// The software renderer's pixel steps, shared by its direct drawing and its composed layers:
// premultiplied blending and the walk over the pixels a quad covers. Internal to platform/ui.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/ui/draw_list.h"

namespace lumen::raster {

inline bool Near(float a, float b) { return std::fabs(a - b) < 1e-3f; }
inline bool Integral(float a) { return Near(a, std::round(a)); }

/// The pixel columns [begin, end) of a row whose centres map inside [0, 1) along one quad
/// axis, for a coordinate c(px) = k * px + c0.
inline void AxisSpan(float k, float c0, float& lo, float& hi) {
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

/// A texel premultiplied by its alpha, channels 0..255.
struct Texel {
    int r, g, b, a;
};

/// From a premultiplied copy of a picture.
inline Texel Fetch(const uint8_t* base, int stride, int x, int y) {
    const uint8_t* p = base + size_t(y) * size_t(stride) + size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

inline int Div255(int v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

/// Source over destination, both premultiplied, channels 0..255.
inline void Blend(uint8_t* d, int r, int g, int b, int a, BlendMode mode) {
    if (mode == BlendMode::Additive) {
        d[0] = uint8_t(std::min(255, d[0] + r));
        d[1] = uint8_t(std::min(255, d[1] + g));
        d[2] = uint8_t(std::min(255, d[2] + b));
        return;
    }
    if (a >= 255) {
        d[0] = uint8_t(r);
        d[1] = uint8_t(g);
        d[2] = uint8_t(b);
        d[3] = 255;
        return;
    }
    const int inv = 255 - a;
    d[0] = uint8_t(std::min(255, r + Div255(d[0] * inv)));
    d[1] = uint8_t(std::min(255, g + Div255(d[1] * inv)));
    d[2] = uint8_t(std::min(255, b + Div255(d[2] * inv)));
    d[3] = uint8_t(std::min(255, a + Div255(d[3] * inv)));
}

/// Whether a quad shows its texels one to a pixel on whole pixels (copied without filtering).
inline bool CopiesTexels(const DrawQuad& q) {
    const AffineTransform& m = q.toScreen;
    return q.texture && m.IsAxisAligned() && Near(std::fabs(m.a), q.source.width) &&
           Near(std::fabs(m.d), q.source.height) && Integral(m.tx) && Integral(m.ty);
}

inline int ToByte(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

/// Calls emit(row, x, r, g, b, a) for every pixel of rows [rowBegin, rowEnd) and columns
/// [colBegin, colEnd) of a width x height target that the quad touches, with the tinted,
/// premultiplied texel (or the plain colour when texBase is null). Pixels whose coverage comes
/// out 0 under alpha blending are left out: blending them changes nothing. Every value depends
/// on the quad and the pixel alone, never on the rows or columns asked for.
template <typename Emit>
void ForEachPixel(const DrawQuad& q, const uint8_t* texBase, int width, int height, int rowBegin, int rowEnd,
                  int colBegin, int colEnd, Emit&& emit) {
    const int W = width, H = height;
    const AffineTransform& m = q.toScreen;
    if (std::fabs(m.Determinant()) < 1e-9f) return;
    const AffineTransform inv = m.Inverse();

    // Pixel box around the four corners, cut to the target and the clip.
    const ScreenExtent e = ExtentOnScreen(q);
    const float minX = e.x0, maxX = e.x1, minY = e.y0, maxY = e.y1;
    // The quad's columns on the whole target; a part of it (a changed box) draws the same
    // pixels as the whole would, so every coordinate is reckoned from the whole's first column.
    const int x0 = std::max(0, int(std::ceil(minX - 0.5f))), x1 = std::min(W, int(std::ceil(maxX - 0.5f)));
    const int cx0 = std::max(x0, colBegin), cx1 = std::min(x1, colEnd);
    const int y0 = std::max(rowBegin, int(std::ceil(minY - 0.5f))),
              y1 = std::min({H, rowEnd, int(std::ceil(maxY - 0.5f))});
    if (cx0 >= cx1 || y0 >= y1) return;

    // Tint as 0..256 factors; its colour is premultiplied by its alpha.
    const int ta = ToByte(q.color.a);
    const int tr = ToByte(q.color.r * q.color.a), tg = ToByte(q.color.g * q.color.a),
              tb = ToByte(q.color.b * q.color.a);
    const int fa = ta + (ta >> 7), fr = tr + (tr >> 7), fg = tg + (tg >> 7), fb = tb + (tb >> 7);
    const bool alpha = q.blend == BlendMode::Alpha;
    const Image* tex = texBase ? q.texture.get() : nullptr;
    const int sx0 = tex ? std::clamp(int(q.source.x), 0, tex->width - 1) : 0;
    const int sy0 = tex ? std::clamp(int(q.source.y), 0, tex->height - 1) : 0;
    const int sx1 = tex ? std::clamp(int(std::ceil(q.source.XMax())), sx0 + 1, tex->width) : 0;
    const int sy1 = tex ? std::clamp(int(std::ceil(q.source.YMax())), sy0 + 1, tex->height) : 0;
    const int stride = tex ? tex->width * 4 : 0;
    // One texel per pixel, on whole pixels: copy without filtering.
    const bool exact = tex && CopiesTexels(q);

    for (int y = y0; y < y1; ++y) {
        const float py = float(y) + 0.5f;
        float lo = float(x0) + 0.5f, hi = float(x1) + 0.5f;
        // u = inv.a*px + (inv.c*py + inv.tx); v = inv.b*px + (inv.d*py + inv.ty)
        const float u0 = inv.c * py + inv.tx, v0 = inv.d * py + inv.ty;
        AxisSpan(inv.a, u0, lo, hi);
        AxisSpan(inv.b, v0, lo, hi);
        if (lo >= hi) continue;
        const int first = std::max(x0, int(std::ceil(lo - 0.5f)));
        const int xs = std::max(first, cx0);
        const int xe = std::min({x1, cx1, int(std::ceil(hi - 0.5f))});
        if (!tex) {
            if (ta == 0 && alpha) continue;
            for (int x = xs; x < xe; ++x) emit(y, x, tr, tg, tb, ta);
            continue;
        }
        // Texture coordinates step by a constant per pixel along the row, from the row's first
        // covered pixel (products, not running sums, so any part of the row gets the same ones).
        const float su = q.source.width, sv = q.source.height;
        const float fx0 = q.source.x + (inv.a * (float(first) + 0.5f) + u0) * su;
        const float fy0 = q.source.y + (inv.b * (float(first) + 0.5f) + v0) * sv;
        const float dfx = inv.a * su, dfy = inv.b * sv;
        for (int x = xs; x < xe; ++x) {
            const float fx = fx0 + dfx * float(x - first), fy = fy0 + dfy * float(x - first);
            Texel t;
            if (exact) {
                t = Fetch(texBase, stride, std::clamp(int(fx), sx0, sx1 - 1), std::clamp(int(fy), sy0, sy1 - 1));
            } else {
                // Coordinates never go below -1 here, so truncation after a shift floors them
                // (std::floor is a library call on the baseline instruction set).
                const float gx = fx - 0.5f, gy = fy - 0.5f;
                const int ix = int(gx + 1.0f) - 1, iy = int(gy + 1.0f) - 1;
                const int wx = int((gx - float(ix)) * 256.0f), wy = int((gy - float(iy)) * 256.0f);
                const int ax = std::clamp(ix, sx0, sx1 - 1), bx = std::clamp(ix + 1, sx0, sx1 - 1);
                const int ay = std::clamp(iy, sy0, sy1 - 1), by = std::clamp(iy + 1, sy0, sy1 - 1);
                const Texel t00 = Fetch(texBase, stride, ax, ay), t10 = Fetch(texBase, stride, bx, ay);
                const Texel t01 = Fetch(texBase, stride, ax, by), t11 = Fetch(texBase, stride, bx, by);
                const int w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy), w01 = (256 - wx) * wy, w11 = wx * wy;
                t.r = (t00.r * w00 + t10.r * w10 + t01.r * w01 + t11.r * w11 + 32768) >> 16;
                t.g = (t00.g * w00 + t10.g * w10 + t01.g * w01 + t11.g * w11 + 32768) >> 16;
                t.b = (t00.b * w00 + t10.b * w10 + t01.b * w01 + t11.b * w11 + 32768) >> 16;
                t.a = (t00.a * w00 + t10.a * w10 + t01.a * w01 + t11.a * w11 + 32768) >> 16;
            }
            if (t.a == 0) continue;
            // The tint multiplies the premultiplied texel: colour by the tint's premultiplied
            // colour, coverage by the tint's alpha.
            const int a = (t.a * fa) >> 8;
            if (a == 0 && alpha) continue;
            emit(y, x, (t.r * fr) >> 8, (t.g * fg) >> 8, (t.b * fb) >> 8, a);
        }
    }
}

}  // namespace lumen::raster
