#include "platform/ui/software_renderer.h"

#include <algorithm>
#include <cmath>
#include <thread>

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

inline int Div255(int v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

}  // namespace

/// From a premultiplied copy of a picture: clear outside the part it holds.
inline SoftwareRenderer::Texel SoftwareRenderer::Fetch(const Texels& t, int x, int y) {
    if (x < t.box.x0 || x >= t.box.x1 || y < t.box.y0 || y >= t.box.y1) return {0, 0, 0, 0};
    const uint8_t* p = t.base + size_t(y - t.box.y0) * t.stride + size_t(x - t.box.x0) * 4;
    return {p[0], p[1], p[2], p[3]};
}

namespace {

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

inline int ToByte(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

SoftwareRenderer::Texels SoftwareRenderer::Premultiplied(const ImagePtr& image, uint64_t revision) {
    PremultipliedEntry& e = premultiplied_[image.get()];
    const bool sameImage = e.source.lock() == image;
    // Quads of one list may carry older revisions of a picture that grew while the list was
    // made (a glyph page gets a glyph per new letter): its pixels are the newest for all of
    // them, so it is copied once per frame, keeping the newest revision seen.
    if (sameImage && e.copiedInFrame == frame_) {
        e.revision = std::max(e.revision, revision);
    } else if (!sameImage || e.revision != revision) {
        e.source = image;
        e.revision = revision;
        e.copiedInFrame = frame_;
        const int w = image->width, h = image->height;
        const uint8_t* src = image->pixels.data();
        const size_t n = image->pixels.size();
        // A picture whose texels are their own premultiplied form (an opaque background) is
        // read where it is: a copy would only double its memory.
        size_t first = 0;
        for (; first < n; first += 4) {
            const int a = src[first + 3];
            if (a != 255 && (Div255(src[first] * a) != src[first] || Div255(src[first + 1] * a) != src[first + 1] ||
                             Div255(src[first + 2] * a) != src[first + 2]))
                break;
        }
        e.sameAsSource = first >= n;
        if (e.sameAsSource) {
            e.box = PixelBox{0, 0, w, h};
            if (!e.pixels.empty()) retired_.push_back(std::move(e.pixels));
            e.pixels = {};
        } else {
            // Only the part that is not clear is copied (a character's layer is mostly clear
            // around the figure): a clear texel premultiplied is all zeros, which is what
            // reading outside the copy gives.
            PixelBox box{w, h, 0, 0};
            for (int y = 0; y < h; ++y) {
                const uint8_t* row = src + size_t(y) * size_t(w) * 4;
                int x = 0;
                while (x < w && row[size_t(x) * 4 + 3] == 0) ++x;
                if (x == w) continue;
                int last = w - 1;
                while (row[size_t(last) * 4 + 3] == 0) --last;
                box.x0 = std::min(box.x0, x);
                box.x1 = std::max(box.x1, last + 1);
                box.y0 = std::min(box.y0, y);
                box.y1 = y + 1;
            }
            if (box.Empty()) box = PixelBox{};
            e.box = box;
            const int bw = box.x1 - box.x0;
            // Quads listed earlier in this frame may still read the old copy (a glyph page that
            // grew between two of its quads): it stays until the next frame.
            if (!e.pixels.empty()) retired_.push_back(std::move(e.pixels));
            e.pixels.assign(size_t(bw) * size_t(box.y1 - box.y0) * 4, 0);
            uint8_t* dst = e.pixels.data();
            for (int y = box.y0; y < box.y1; ++y) {
                const uint8_t* s = src + (size_t(y) * size_t(w) + size_t(box.x0)) * 4;
                for (int i = 0; i < bw * 4; i += 4, s += 4, dst += 4) {
                    const int a = s[3];
                    dst[3] = uint8_t(a);
                    for (int c = 0; c < 3; ++c) dst[c] = uint8_t(a == 255 ? s[c] : Div255(s[c] * a));
                }
            }
        }
    }
    e.usedInFrame = frame_;
    if (e.sameAsSource) return Texels{image->pixels.data(), size_t(image->width) * 4, e.box};
    return Texels{e.pixels.data(), size_t(e.box.x1 - e.box.x0) * 4, e.box};
}

bool SoftwareRenderer::UniformSource(const DrawQuad& q, const Texels& texels, Color& out) {
    const Image& img = *q.texture;
    const int x0 = std::max(0, int(q.source.x)), y0 = std::max(0, int(q.source.y));
    const int x1 = std::min(img.width, int(std::ceil(q.source.XMax()))),
              y1 = std::min(img.height, int(std::ceil(q.source.YMax())));
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0 || w * h > 4096) return false;
    // Only worth a look when the part is stretched over many more pixels than it has.
    if (std::fabs(q.toScreen.Determinant()) < 16.0f * float(w * h)) return false;
    const Texel first = Fetch(texels, x0, y0);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Texel p = Fetch(texels, x, y);
            if (p.r != first.r || p.g != first.g || p.b != first.b || p.a != first.a) return false;
        }
    }
    const float a = first.a / 255.0f;
    if (a <= 0.0f) {
        out = Color::Clear();
        return true;
    }
    // Back from premultiplied to a straight colour, then tinted.
    const Color texel{first.r / 255.0f / a, first.g / 255.0f / a, first.b / 255.0f / a, a};
    out = texel * q.color;
    return true;
}

void SoftwareRenderer::Render(const DrawList& list) {
    ++frame_;
    retired_.clear();
    const int w = std::max(1, list.width), h = std::max(1, list.height);
    if (target_.width != w || target_.height != h) {
        target_.width = w;
        target_.height = h;
        target_.pixels.assign(size_t(w) * size_t(h) * 4, 0);
        hasLast_ = false;
    }
    // Only what changed since the last list is drawn again: every pixel depends on the commands
    // that cover it alone, so redrawing a box from its clear colour up gives the same pixels as
    // a whole frame would.
    if (hasLast_) {
        changed_ = ChangedPixels(last_, list);
    } else {
        changed_ = {PixelBox{0, 0, w, h}};
    }
    last_ = list;
    last_.width = w;
    last_.height = h;
    hasLast_ = true;
    if (changed_.empty()) return;

    // Premultiplied copies first, on this thread; the bands only read them. Every picture of
    // the list is kept warm, drawn again or not.
    const size_t n = list.commands.size();
    std::vector<Texels> textures(n);
    std::vector<PixelBox> covered(n);
    std::vector<DrawQuad> flattened;  // magnified parts of one colour, drawn as plain quads
    std::vector<int> flatIndex(n, -1);
    std::vector<GradePlan> grades(n);
    flattened.reserve(16);
    for (size_t i = 0; i < n; ++i) {
        const DrawCommand& c = list.commands[i];
        const PixelBox box = last_.Covered(c);
        bool needed = false;
        for (const PixelBox& d : changed_) needed = needed || box.Overlaps(d);
        covered[i] = needed ? box : PixelBox{};
        if (c.kind == DrawCommand::Kind::Grade) {
            if (needed) grades[i] = PlanGrade(c.grade, w, h);
            continue;
        }
        if (!c.quad.texture || c.quad.texture->Empty()) continue;
        const Texels texels = Premultiplied(c.quad.texture, c.quad.textureRevision);
        textures[i] = texels;
        Color uniform;
        if (needed && UniformSource(c.quad, texels, uniform)) {
            DrawQuad q = c.quad;
            q.texture.reset();
            q.color = uniform;
            flatIndex[i] = int(flattened.size());
            flattened.push_back(std::move(q));
        }
    }
    std::erase_if(premultiplied_,
                  [this](const auto& kv) { return kv.second.source.expired() || kv.second.usedInFrame + 60 < frame_; });

    const uint8_t clear[4] = {uint8_t(ToByte(list.clearColor.r)), uint8_t(ToByte(list.clearColor.g)),
                              uint8_t(ToByte(list.clearColor.b)), uint8_t(ToByte(list.clearColor.a))};
    auto band = [&](int rowBegin, int rowEnd) {
        for (const PixelBox& d : changed_) {
            const int r0 = std::max(rowBegin, d.y0), r1 = std::min(rowEnd, d.y1);
            if (r0 >= r1) continue;
            for (int y = r0; y < r1; ++y) {
                uint8_t* p = target_.pixels.data() + (size_t(y) * size_t(w) + size_t(d.x0)) * 4;
                uint8_t* e = p + size_t(d.x1 - d.x0) * 4;
                for (; p < e; p += 4) std::copy(clear, clear + 4, p);
            }
            const PixelBox rows{d.x0, r0, d.x1, r1};
            for (size_t i = 0; i < n; ++i) {
                if (!covered[i].Overlaps(rows)) continue;
                const DrawCommand& cmd = list.commands[i];
                if (cmd.kind == DrawCommand::Kind::Quad) {
                    if (flatIndex[i] >= 0)
                        DrawQuadInto(flattened[size_t(flatIndex[i])], nullptr, r0, r1, d.x0, d.x1);
                    else
                        DrawQuadInto(cmd.quad, cmd.quad.texture && !cmd.quad.texture->Empty() ? &textures[i] : nullptr,
                                     r0, r1, d.x0, d.x1);
                } else {
                    GradeRows(target_, grades[i], r0, r1, d.x0, d.x1);
                }
            }
        }
    };
    // Rows are independent: bands of the picture go to worker threads. Every pixel is still
    // drawn by one thread in command order, so the result does not depend on the split. A
    // small change is drawn on this thread alone: starting threads would cost more.
    int64_t area = 0;
    int top = h, bottom = 0;
    for (const PixelBox& d : changed_) {
        area += d.Area();
        top = std::min(top, d.y0);
        bottom = std::max(bottom, d.y1);
    }
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, kMaxThreads);
    const int rows = bottom - top;
    const int bands = area < kOneThreadPixels ? 1 : std::min(threads, std::max(1, rows / 64));
    if (bands <= 1) {
        band(top, bottom);
        return;
    }
    std::vector<std::thread> workers;
    workers.reserve(size_t(bands - 1));
    for (int b = 1; b < bands; ++b) workers.emplace_back(band, top + rows * b / bands, top + rows * (b + 1) / bands);
    band(top, top + rows / bands);
    for (auto& t : workers) t.join();
}

void SoftwareRenderer::DrawQuadInto(const DrawQuad& q, const Texels* texBase, int rowBegin, int rowEnd, int colBegin,
                                    int colEnd) {
    const int W = target_.width, H = target_.height;
    const AffineTransform& m = q.toScreen;
    const AffineTransform inv = m.Inverse();
    if (std::fabs(m.Determinant()) < 1e-9f) return;

    // Pixel box around the four corners, cut to the target and the clip.
    const Vec2 c[4] = {m.Apply({0, 0}), m.Apply({1, 0}), m.Apply({1, 1}), m.Apply({0, 1})};
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (const Vec2& p : c) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (q.clipped) {
        minX = std::max(minX, q.clip.x);
        maxX = std::min(maxX, q.clip.XMax());
        minY = std::max(minY, q.clip.y);
        maxY = std::min(maxY, q.clip.YMax());
    }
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
    const Image* tex = texBase ? q.texture.get() : nullptr;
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
        const int first = std::max(x0, int(std::ceil(lo - 0.5f)));
        const int xs = std::max(first, cx0);
        const int xe = std::min({x1, cx1, int(std::ceil(hi - 0.5f))});
        uint8_t* row = target_.pixels.data() + size_t(y) * size_t(W) * 4;
        if (!tex) {
            for (int x = xs; x < xe; ++x) Blend(row + size_t(x) * 4, tr, tg, tb, ta, q.blend);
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
                t = Fetch(*texBase, std::clamp(int(fx), sx0, sx1 - 1), std::clamp(int(fy), sy0, sy1 - 1));
            } else {
                // Coordinates never go below -1 here, so truncation after a shift floors them
                // (std::floor is a library call on the baseline instruction set).
                const float gx = fx - 0.5f, gy = fy - 0.5f;
                const int ix = int(gx + 1.0f) - 1, iy = int(gy + 1.0f) - 1;
                const int wx = int((gx - float(ix)) * 256.0f), wy = int((gy - float(iy)) * 256.0f);
                const int ax = std::clamp(ix, sx0, sx1 - 1), bx = std::clamp(ix + 1, sx0, sx1 - 1);
                const int ay = std::clamp(iy, sy0, sy1 - 1), by = std::clamp(iy + 1, sy0, sy1 - 1);
                const Texel t00 = Fetch(*texBase, ax, ay), t10 = Fetch(*texBase, bx, ay);
                const Texel t01 = Fetch(*texBase, ax, by), t11 = Fetch(*texBase, bx, by);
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
            if (a == 0 && q.blend == BlendMode::Alpha) continue;
            Blend(row + size_t(x) * 4, (t.r * fr) >> 8, (t.g * fg) >> 8, (t.b * fb) >> 8, a, q.blend);
        }
    }
}

SoftwareRenderer::GradePlan SoftwareRenderer::PlanGrade(const DrawGrade& grade, int width, int height) {
    GradePlan plan;
    plan.weight = std::clamp(grade.weight, 0.0f, 1.0f);
    plan.transform = grade.profile.Folded();
    plan.vignette = grade.profile.vignette;
    plan.x1 = width;
    plan.y1 = height;
    if (grade.clipped) {
        plan.x0 = std::clamp(int(std::lround(grade.area.x)), 0, width);
        plan.x1 = std::clamp(int(std::lround(grade.area.XMax())), plan.x0, width);
        plan.y0 = std::clamp(int(std::lround(grade.area.y)), 0, height);
        plan.y1 = std::clamp(int(std::lround(grade.area.YMax())), plan.y0, height);
    }
    const int areaW = plan.x1 - plan.x0, areaH = plan.y1 - plan.y0;
    plan.invH = areaH > 0 ? 1.0f / float(areaH) : 0.0f;
    // The vignette (PostProcessProfile::VignetteFactor) from squared distances to the middle,
    // in -1..1 across the graded area.
    if (plan.vignette > 0.0f && areaW > 0) {
        const float invW = 1.0f / float(areaW);
        plan.dx2.resize(size_t(areaW));
        for (int x = 0; x < areaW; ++x) {
            const float dx = ((float(x) + 0.5f) * invW - 0.5f) * 2.0f;
            plan.dx2[size_t(x)] = dx * dx;
        }
    }
    return plan;
}

void SoftwareRenderer::ApplyGrade(Image& image, const DrawGrade& grade) {
    const GradePlan plan = PlanGrade(grade, image.width, image.height);
    // Bands of rows on worker threads, as a whole frame is drawn.
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, kMaxThreads);
    const int bands = std::min(threads, std::max(1, image.height / 64));
    std::vector<std::thread> workers;
    workers.reserve(size_t(bands - 1));
    for (int b = 1; b < bands; ++b) {
        workers.emplace_back([&image, &plan, b, bands] {
            GradeRows(image, plan, image.height * b / bands, image.height * (b + 1) / bands);
        });
    }
    GradeRows(image, plan, 0, image.height / bands);
    for (auto& t : workers) t.join();
}

void SoftwareRenderer::GradeRows(Image& image, const GradePlan& plan, int rowBegin, int rowEnd, int colBegin,
                                 int colEnd) {
    const float w = plan.weight;
    if (w <= 0.0f || image.Empty()) return;
    const auto& m = plan.transform.m;
    const float vignette = plan.vignette;
    constexpr float kToUnit = 1.0f / 255.0f;
    const float kSqrtHalf = std::sqrt(0.5f);
    const int x0 = std::max(colBegin, std::min(plan.x0, image.width));
    const int x1 = std::min({plan.x1, image.width, colEnd});
    for (int y = std::max(plan.y0, rowBegin); y < std::min({image.height, plan.y1, rowEnd}); ++y) {
        uint8_t* row = image.pixels.data() + size_t(y) * size_t(image.width) * 4;
        const float dy = ((float(y - plan.y0) + 0.5f) * plan.invH - 0.5f) * 2.0f, dy2 = dy * dy;
        for (int x = x0; x < x1; ++x) {
            uint8_t* p = row + size_t(x) * 4;
            const float r0 = float(p[0]) * kToUnit, g0 = float(p[1]) * kToUnit, b0 = float(p[2]) * kToUnit;
            float r = m[0][0] * r0 + m[0][1] * g0 + m[0][2] * b0 + m[0][3];
            float g = m[1][0] * r0 + m[1][1] * g0 + m[1][2] * b0 + m[1][3];
            float b = m[2][0] * r0 + m[2][1] * g0 + m[2][2] * b0 + m[2][3];
            if (vignette > 0.0f) {
                // Nothing to darken within 0.4 of the half diagonal.
                const float d2 = plan.dx2[size_t(x - plan.x0)] + dy2;
                if (d2 > 0.32f) {
                    const float t = std::min((std::sqrt(d2) * kSqrtHalf - 0.4f) / 0.6f, 1.0f);
                    const float k = 1.0f - vignette * t * t * (3.0f - 2.0f * t);
                    r *= k;
                    g *= k;
                    b *= k;
                }
            }
            r = std::clamp(r, 0.0f, 1.0f);
            g = std::clamp(g, 0.0f, 1.0f);
            b = std::clamp(b, 0.0f, 1.0f);
            // Both ends lie in 0..1, so rounding is adding a half.
            p[0] = uint8_t((r0 + (r - r0) * w) * 255.0f + 0.5f);
            p[1] = uint8_t((g0 + (g - g0) * w) * 255.0f + 0.5f);
            p[2] = uint8_t((b0 + (b - b0) * w) * 255.0f + 0.5f);
        }
    }
}

}  // namespace lumen
