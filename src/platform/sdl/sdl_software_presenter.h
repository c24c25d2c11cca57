// The software renderer in a window: frames are drawn on the CPU and the pixels shown
// through one streaming texture.
#pragma once

#include "platform/ui/software_renderer.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace lumen {

class SdlSoftwarePresenter : public Renderer {
public:
    explicit SdlSoftwarePresenter(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SdlSoftwarePresenter() override;

    std::string Name() const override { return "software"; }
    void Render(const DrawList& list) override;
    Result<Image> ReadPixels() override { return software_.ReadPixels(); }

private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int w_ = 0, h_ = 0;
    SoftwareRenderer software_;
};

}  // namespace lumen
