// Draws a frame's draw list with SDL_Renderer: pictures become textures (cached while they
// are used), quads go out as triangles. The frame is drawn into a target texture so that
// colour grades and screenshots can read it back.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ui/renderer.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace lumen {

class SdlRenderer : public Renderer {
public:
    /// Does not own the SDL renderer.
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer() override;

    std::string Name() const override { return "sdl"; }
    void Render(const DrawList& list) override;
    /// The last frame drawn (read back before it was shown).
    Result<Image> ReadPixels() override;
    /// Read every frame back from now on (screenshots); off by default, it costs time.
    void SetCaptureFrames(bool on) { capture_ = on; }
    /// Pictures sent to the GPU side so far: a picture is sent when first drawn and again only
    /// when its pixels change (a new revision).
    uint64_t TextureUploads() const { return uploads_; }

private:
    struct CachedTexture {
        std::weak_ptr<const Image> source;
        uint64_t revision = 0;
        SDL_Texture* texture = nullptr;
        uint64_t usedInFrame = 0;
    };
    SDL_Texture* TextureFor(const ImagePtr& image, uint64_t revision);
    bool EnsureTarget(int w, int h);
    Result<Image> ReadTarget();
    void Grade(const DrawGrade& grade);

    SDL_Renderer* renderer_;
    SDL_Texture* target_ = nullptr;
    SDL_Texture* gradeTexture_ = nullptr;
    int targetW_ = 0, targetH_ = 0;
    bool targetsSupported_ = true;
    bool capture_ = false;
    Image captured_;
    uint64_t frame_ = 0;
    uint64_t uploads_ = 0;
    std::unordered_map<const Image*, CachedTexture> textures_;
};

}  // namespace lumen
