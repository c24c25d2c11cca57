/*
 * Turns a draw list into SDL triangles, joining neighbouring quads that share texture, blend and
 * clip into one batch. Render draws into a target texture where it can, so that Grade can read
 * back what is there, change it on the CPU and put it back; the result is then copied to the
 * window and presented. Without a target the quads go straight to the window, and grades and
 * capture are skipped. TextureFor stamps each texture with the frame counter, which Render uses at
 * the end to drop old ones.
 */
#include "platform/sdl/sdl_renderer.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "platform/debug_log.h"
#include "platform/ui/software_renderer.h"

namespace lumen {
namespace {

uint8_t ToByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

struct Batch {
    SDL_Texture* texture = nullptr;
    BlendMode blend = BlendMode::Alpha;
    bool clipped = false;
    SDL_Rect clip{};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

// Two unclipped quads match whatever their rectangles hold.
bool SameClip(const Batch& b, const DrawQuad& q, const SDL_Rect& clip) {
    if (b.clipped != q.clipped) return false;
    return !q.clipped || (b.clip.x == clip.x && b.clip.y == clip.y && b.clip.w == clip.w && b.clip.h == clip.h);
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}

SdlRenderer::~SdlRenderer() {
    for (auto& [key, t] : textures_) SDL_DestroyTexture(t.texture);
    if (target_) SDL_DestroyTexture(target_);
    if (gradeTexture_) SDL_DestroyTexture(gradeTexture_);
}

// The cache key is a bare address, which a later picture may get again; the weak pointer tells
// whether the entry still belongs to this picture. Null means no texture could be made, and Render
// then leaves the quad out.
SDL_Texture* SdlRenderer::TextureFor(const ImagePtr& image, uint64_t revision) {
    CachedTexture& c = textures_[image.get()];
    if (c.texture && (c.source.lock() != image || c.revision != revision)) {
        // A new picture at a recycled address, or changed pixels.
        int w = 0, h = 0;
        SDL_QueryTexture(c.texture, nullptr, nullptr, &w, &h);
        // The same picture at the same size keeps its texture and only gets new pixels; a
        // texture's size is fixed, so another size needs a new one.
        if (c.source.lock() != image || w != image->width || h != image->height) {
            SDL_DestroyTexture(c.texture);
            c.texture = nullptr;
        } else {
            SDL_UpdateTexture(c.texture, nullptr, image->pixels.data(), image->width * 4);
            ++uploads_;
            c.revision = revision;
        }
    }
    if (!c.texture) {
        c.texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image->width, image->height);
        if (!c.texture) return nullptr;
        SDL_UpdateTexture(c.texture, nullptr, image->pixels.data(), image->width * 4);
        ++uploads_;
        SDL_SetTextureScaleMode(c.texture, SDL_ScaleModeLinear);
        c.source = image;
        c.revision = revision;
    }
    c.usedInFrame = frame_;
    return c.texture;
}

// Makes the target match the draw list's size. One failed creation turns targets off for the life
// of this renderer, so the warning is logged once and later frames go straight to the window.
bool SdlRenderer::EnsureTarget(int w, int h) {
    if (!targetsSupported_) return false;
    if (target_ && targetW_ == w && targetH_ == h) return true;
    if (target_) SDL_DestroyTexture(target_);
    // The grade texture has the target's size, so it goes too; Grade makes it again when needed.
    if (gradeTexture_) SDL_DestroyTexture(gradeTexture_);
    gradeTexture_ = nullptr;
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target_) {
        targetsSupported_ = false;
        DebugLog::Warning(std::string("render: no render targets (") + SDL_GetError() +
                          "); colour grades and screenshots are off");
        return false;
    }
    targetW_ = w;
    targetH_ = h;
    return true;
}

Result<Image> SdlRenderer::ReadTarget() {
    Image img;
    img.width = targetW_;
    img.height = targetH_;
    img.pixels.resize(size_t(img.width) * size_t(img.height) * 4);
    // SDL reads from the current render target, so this must run while target_ is still set.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, img.pixels.data(), img.width * 4) != 0) {
        return Failure{std::string("render: cannot read pixels: ") + SDL_GetError()};
    }
    return img;
}

// Changes all that has been drawn into the target so far. If the pixels cannot be read or the
// texture cannot be made, the frame stays ungraded.
void SdlRenderer::Grade(const DrawGrade& grade) {
    auto pixels = ReadTarget();
    if (!pixels) return;
    SoftwareRenderer::ApplyGrade(*pixels, grade);
    if (!gradeTexture_) {
        gradeTexture_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, targetW_, targetH_);
        if (!gradeTexture_) return;
        // The graded pixels must replace the old ones, not be mixed with them by their alpha.
        SDL_SetTextureBlendMode(gradeTexture_, SDL_BLENDMODE_NONE);
    }
    SDL_UpdateTexture(gradeTexture_, nullptr, pixels->pixels.data(), targetW_ * 4);
    // The last batch may have left its clip set, which would cut the copy down to that part.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderCopy(renderer_, gradeTexture_, nullptr, nullptr);
}

void SdlRenderer::Render(const DrawList& list) {
    ++frame_;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const bool toTarget = EnsureTarget(list.width, list.height);
    SDL_SetRenderTarget(renderer_, toTarget ? target_ : nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, ToByte(list.clearColor.r), ToByte(list.clearColor.g), ToByte(list.clearColor.b),
                           ToByte(list.clearColor.a));
    SDL_RenderClear(renderer_);

    Batch batch;
    // Sends the gathered quads in one call and empties the lists. The blend mode is set here
    // because it is kept on the texture, which batches with different modes can share.
    auto flush = [&] {
        if (batch.vertices.empty()) return;
        if (batch.clipped)
            SDL_RenderSetClipRect(renderer_, &batch.clip);
        else
            SDL_RenderSetClipRect(renderer_, nullptr);
        const SDL_BlendMode mode = batch.blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
        if (batch.texture)
            SDL_SetTextureBlendMode(batch.texture, mode);
        else
            SDL_SetRenderDrawBlendMode(renderer_, mode);
        SDL_RenderGeometry(renderer_, batch.texture, batch.vertices.data(), int(batch.vertices.size()),
                           batch.indices.data(), int(batch.indices.size()));
        batch.vertices.clear();
        batch.indices.clear();
    };

    for (const DrawCommand& cmd : list.commands) {
        if (cmd.kind == DrawCommand::Kind::Grade) {
            // Quads listed before the grade must already be in the target to be changed by it;
            // those after it stay as they are.
            flush();
            if (toTarget) Grade(cmd.grade);
            continue;
        }
        const DrawQuad& q = cmd.quad;
        SDL_Texture* tex = nullptr;
        if (q.texture && !q.texture->Empty()) {
            tex = TextureFor(q.texture, q.textureRevision);
            if (!tex) continue;
        }
        SDL_Rect clip{};
        if (q.clipped) {
            // A pixel is inside when its centre is: edges 10.4 and 20.6 give 10 and 21, so pixels
            // 10 to 20. A centre right on an edge counts for the clip that starts there, so
            // touching clips share no pixel.
            const int x0 = int(std::ceil(q.clip.x - 0.5f)), y0 = int(std::ceil(q.clip.y - 0.5f));
            const int x1 = int(std::ceil(q.clip.XMax() - 0.5f)), y1 = int(std::ceil(q.clip.YMax() - 0.5f));
            clip = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
            if (clip.w == 0 || clip.h == 0) continue;
        }
        // Only the current batch is compared, never an earlier one, so quads keep the list's order
        // and overlaps come out right.
        if (batch.texture != tex || batch.blend != q.blend || !SameClip(batch, q, clip)) {
            flush();
            batch.texture = tex;
            batch.blend = q.blend;
            batch.clipped = q.clipped;
            batch.clip = clip;
        }
        const SDL_Color color{ToByte(q.color.r), ToByte(q.color.g), ToByte(q.color.b), ToByte(q.color.a)};
        // The source rectangle is in picture pixels and SDL wants fractions: 64 to 128 of a width
        // of 256 becomes 0.25 to 0.5.
        const float tw = q.texture ? float(q.texture->width) : 1.0f, th = q.texture ? float(q.texture->height) : 1.0f;
        const float u0 = q.source.x / tw, v0 = q.source.y / th;
        const float u1 = q.source.XMax() / tw, v1 = q.source.YMax() / th;
        const Vec2 unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
        const int base = int(batch.vertices.size());
        for (int i = 0; i < 4; ++i) {
            const Vec2 p = q.toScreen.Apply(unit[i]);
            batch.vertices.push_back(SDL_Vertex{{p.x, p.y}, color, uv[i]});
        }
        // Two triangles share the corners 0 and 2; the second quad of a batch has base 4 and adds
        // 4, 5, 6, 4, 6, 7.
        for (int i : {0, 1, 2, 0, 2, 3}) batch.indices.push_back(base + i);
    }
    flush();

    if (toTarget) {
        if (capture_) {
            // Read before the target is released below, while it holds the finished frame.
            auto pixels = ReadTarget();
            if (pixels) captured_ = std::move(*pixels);
        }
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderSetClipRect(renderer_, nullptr);
        // A plain copy, so that alpha left in the target does not blend the frame with the window.
        SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer_);
    // Textures of pictures that are gone (a video's past frames) go at once; others after
    // two seconds unused.
    std::erase_if(textures_, [this](auto& kv) {
        // With 120 frames of grace, a texture last used in frame 100 stays through frame 220 and
        // goes in 221. This has to follow the last flush, since a batch holds a bare texture
        // pointer.
        if (!kv.second.source.expired() && kv.second.usedInFrame + 120 >= frame_) return false;
        SDL_DestroyTexture(kv.second.texture);
        return true;
    });
    (void)outW;
    (void)outH;
}

// Capture must be on before the frame is drawn, as only Render fills captured_.
Result<Image> SdlRenderer::ReadPixels() {
    if (captured_.Empty()) return Failure{"render: no frame captured (capture is off)"};
    return captured_;
}

}  // namespace lumen
