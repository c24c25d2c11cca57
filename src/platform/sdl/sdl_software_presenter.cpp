#include "platform/sdl/sdl_software_presenter.h"

#include <SDL.h>

namespace lumen {

SdlSoftwarePresenter::~SdlSoftwarePresenter() {
    if (texture_) SDL_DestroyTexture(texture_);
}

void SdlSoftwarePresenter::Render(const DrawList& list) {
    software_.Render(list);
    const Image& img = software_.Target();
    if (!texture_ || w_ != img.width || h_ != img.height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, img.width, img.height);
        w_ = img.width;
        h_ = img.height;
        if (texture_) SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    }
    if (!texture_) return;
    SDL_UpdateTexture(texture_, nullptr, img.pixels.data(), img.width * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

}  // namespace lumen
