#include "platform/ui/software_renderer.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/ui/software_raster.h"

namespace lumen {
using raster::Div255;
using raster::ToByte;

const uint8_t* SoftwareRenderer::Premultiplied(const ImagePtr& image, uint64_t revision) {
    PremultipliedEntry& e = premultiplied_[image.get()];
    const bool stale = e.source.lock() != image || e.revision != revision ||
                       (!e.sameAsSource && e.pixels.size() != image->pixels.size());
    if (stale) {
        e.source = image;
        e.revision = revision;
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
            std::vector<uint8_t>().swap(e.pixels);
        } else {
            e.pixels.resize(n);
            uint8_t* dst = e.pixels.data();
            for (size_t i = 0; i < n; i += 4) {
                const int a = src[i + 3];
                dst[i + 3] = uint8_t(a);
                for (size_t c = 0; c < 3; ++c) dst[i + c] = uint8_t(a == 255 ? src[i + c] : Div255(src[i + c] * a));
            }
        }
    }
    e.usedInFrame = frame_;
    return e.sameAsSource ? image->pixels.data() : e.pixels.data();
}

bool SoftwareRenderer::UniformSource(const DrawQuad& q, const uint8_t* texels, Color& out) {
    const Image& img = *q.texture;
    const int x0 = std::max(0, int(q.source.x)), y0 = std::max(0, int(q.source.y));
    const int x1 = std::min(img.width, int(std::ceil(q.source.XMax()))),
              y1 = std::min(img.height, int(std::ceil(q.source.YMax())));
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0 || w * h > 4096) return false;
    // Only worth a look when the part is stretched over many more pixels than it has.
    if (std::fabs(q.toScreen.Determinant()) < 16.0f * float(w * h)) return false;
    const uint8_t* first = texels + (size_t(y0) * size_t(img.width) + size_t(x0)) * 4;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* p = texels + (size_t(y) * size_t(img.width) + size_t(x0)) * 4;
        for (int x = 0; x < w; ++x, p += 4) {
            if (p[0] != first[0] || p[1] != first[1] || p[2] != first[2] || p[3] != first[3]) return false;
        }
    }
    const float a = first[3] / 255.0f;
    if (a <= 0.0f) {
        out = Color::Clear();
        return true;
    }
    // Back from premultiplied to a straight colour, then tinted.
    const Color texel{first[0] / 255.0f / a, first[1] / 255.0f / a, first[2] / 255.0f / a, a};
    out = texel * q.color;
    return true;
}

void SoftwareRenderer::Render(const DrawList& list) {
    ++frame_;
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
    std::vector<const uint8_t*> textures(n, nullptr);
    std::vector<PixelBox> covered(n);
    std::vector<DrawQuad> flattened;  // magnified parts of one colour, drawn as plain quads
    flattened.reserve(n);
    std::vector<int> flatIndex(n, -1);
    std::vector<GradePlan> grades(n);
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
        const uint8_t* texels = Premultiplied(c.quad.texture, c.quad.textureRevision);
        textures[i] = texels;
        Color uniform;
        if (UniformSource(c.quad, texels, uniform)) {
            DrawQuad q = c.quad;
            q.texture.reset();
            q.color = uniform;
            flatIndex[i] = int(flattened.size());
            flattened.push_back(std::move(q));
        }
    }
    std::erase_if(premultiplied_,
                  [this](const auto& kv) { return kv.second.source.expired() || kv.second.usedInFrame + 60 < frame_; });

    // Runs of layers at one place, kept composed while they stay the same.
    std::vector<int> runOf(n, -1);     // at a run's first command: its index in the memory
    std::vector<size_t> runEnd(n, 0);  // and the command after its last
    composed_.BeginFrame(w, h, frame_);
    std::vector<ComposedLayers::Member> members;
    for (size_t i = 0; i < n;) {
        auto layer = [&](size_t k) {
            const DrawCommand& c = list.commands[k];
            return c.kind == DrawCommand::Kind::Quad && textures[k] && c.quad.blend == BlendMode::Alpha;
        };
        if (!layer(i)) {
            ++i;
            continue;
        }
        const DrawQuad& first = list.commands[i].quad;
        const AffineTransform& m = first.toScreen;
        size_t end = i + 1;
        for (; end < n && layer(end); ++end) {
            const DrawQuad& q = list.commands[end].quad;
            const AffineTransform& t = q.toScreen;
            if (!(t.a == m.a && t.b == m.b && t.c == m.c && t.d == m.d && t.tx == m.tx && t.ty == m.ty &&
                  q.clipped == first.clipped && (!q.clipped || q.clip == first.clip)))
                break;
        }
        PixelBox box;
        for (size_t k = i; k < end; ++k) box = PixelBox::Union(box, last_.Covered(list.commands[k]));
        // A lone picture is worth keeping only when drawing it filters every pixel (a stretched
        // background); a picture copied texel for texel or a plain slice is as fast drawn again.
        const bool worth = end - i >= 2 ? box.Area() >= kRunPixels
                                        : flatIndex[i] < 0 && !raster::CopiesTexels(first) && box.Area() >= kLonePixels;
        if (worth) {
            members.clear();
            for (size_t k = i; k < end; ++k) {
                const DrawQuad& q = list.commands[k].quad;
                const bool flat = flatIndex[k] >= 0;
                members.push_back({&q, flat ? &flattened[size_t(flatIndex[k])] : &q, flat ? nullptr : textures[k]});
            }
            runOf[i] = composed_.Use(members, box);
            runEnd[i] = end;
            if (runOf[i] >= 0) {
                bool needed = false;
                for (const PixelBox& d : changed_) needed = needed || box.Overlaps(d);
                covered[i] = needed ? box : PixelBox{};
            }
        }
        i = end;
    }

    const uint8_t clear[4] = {uint8_t(ToByte(list.clearColor.r)), uint8_t(ToByte(list.clearColor.g)),
                              uint8_t(ToByte(list.clearColor.b)), uint8_t(ToByte(list.clearColor.a))};
    auto band = [&](int rowBegin, int rowEnd) {
        ComposedLayers::Scratch scratch;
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
                if (runOf[i] >= 0) {
                    if (covered[i].Overlaps(rows)) composed_.DrawRows(runOf[i], target_, r0, r1, d.x0, d.x1, scratch);
                    i = runEnd[i] - 1;
                    continue;
                }
                if (!covered[i].Overlaps(rows)) continue;
                const DrawCommand& cmd = list.commands[i];
                if (cmd.kind == DrawCommand::Kind::Quad) {
                    if (flatIndex[i] >= 0)
                        DrawQuadInto(flattened[size_t(flatIndex[i])], nullptr, r0, r1, d.x0, d.x1);
                    else
                        DrawQuadInto(cmd.quad, textures[i], r0, r1, d.x0, d.x1);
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
    } else {
        std::vector<std::thread> workers;
        workers.reserve(size_t(bands - 1));
        for (int b = 1; b < bands; ++b)
            workers.emplace_back(band, top + rows * b / bands, top + rows * (b + 1) / bands);
        band(top, top + rows / bands);
        for (auto& t : workers) t.join();
    }
    composed_.EndFrame();
}

void SoftwareRenderer::DrawQuadInto(const DrawQuad& q, const uint8_t* texBase, int rowBegin, int rowEnd, int colBegin,
                                    int colEnd) {
    uint8_t* pixels = target_.pixels.data();
    const size_t stride = size_t(target_.width) * 4;
    const BlendMode mode = q.blend;
    raster::ForEachPixel(q, texBase, target_.width, target_.height, rowBegin, rowEnd, colBegin, colEnd,
                         [pixels, stride, mode](int y, int x, int r, int g, int b, int a) {
                             raster::Blend(pixels + size_t(y) * stride + size_t(x) * 4, r, g, b, a, mode);
                         });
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
