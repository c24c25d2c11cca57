/*
 * Draws the frame on the CPU first, then brings one window texture up to date, wholly when it is
 * new or else by changed boxes, and stretches it over the window.
 */
#include "platform/sdl/sdl_software_presenter.h"

#include <SDL.h>

namespace lumen {

SdlSoftwarePresenter::~SdlSoftwarePresenter() {
    if (texture_) SDL_DestroyTexture(texture_);
}

void SdlSoftwarePresenter::Render(const DrawList& list) {
    software_.Render(list);
    const Image& img = software_.Target();
    bool whole = false;
    if (!texture_ || w_ != img.width || h_ != img.height) {
        // A new texture holds nothing of earlier frames, so the changed boxes alone would not fill
        // it.
        whole = true;
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, img.width, img.height);
        w_ = img.width;
        h_ = img.height;
        if (texture_) SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    }
    if (!texture_) return;
    // Only the parts the renderer drew again go up to the texture.
    if (whole) {
        SDL_UpdateTexture(texture_, nullptr, img.pixels.data(), img.width * 4);
    } else {
        for (const PixelBox& box : software_.LastChangedBoxes()) {
            const SDL_Rect r{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
            // Points at the box's top left pixel, 4 bytes each; the pitch stays that of a full
            // picture row, so SDL steps from row to row correctly.
            const uint8_t* first = img.pixels.data() + (size_t(box.y0) * size_t(img.width) + size_t(box.x0)) * 4;
            SDL_UpdateTexture(texture_, &r, first, img.width * 4);
        }
    }
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

}  // namespace lumen
