// The SDL back end keeps a texture per picture on the GPU side: drawing the same pictures frame
// after frame sends none of them again; a picture whose pixels change is sent once more. Runs on
// SDL's own software renderer over a plain surface, so no display is needed.
#include <memory>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/sdl/sdl_renderer.h"

namespace lumen {
namespace {

ImagePtr Checker(int w, int h, uint8_t shade) {
    auto img = std::make_shared<Image>();
    img->width = w;
    img->height = h;
    img->pixels.resize(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < img->pixels.size(); i += 4) {
        const size_t p = i / 4;
        const bool dark = ((p % size_t(w)) / 4 + (p / size_t(w)) / 4) % 2 == 0;
        img->pixels[i] = dark ? shade : 255;
        img->pixels[i + 1] = 40;
        img->pixels[i + 2] = 90;
        img->pixels[i + 3] = 255;
    }
    return img;
}

DrawQuad Quad(ImagePtr picture, uint64_t revision, float x, float y, float size) {
    DrawQuad q;
    q.source = {0, 0, float(picture->width), float(picture->height)};
    q.texture = std::move(picture);
    q.textureRevision = revision;
    q.toScreen = {size, 0, 0, size, x, y};
    q.color = Color::White();
    return q;
}

TEST(SdlRendererTextures, UnchangedPicturesAreNotSentAgain) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    {
        SdlRenderer renderer(sdl);
        auto background = Checker(16, 16, 0);
        auto character = Checker(8, 8, 120);
        auto glyphs = std::make_shared<Image>(*Checker(8, 8, 200));
        DrawList list;
        list.width = 64;
        list.height = 64;
        auto frame = [&](uint64_t glyphRevision, float characterX) {
            list.commands.clear();
            for (const DrawQuad& q : {Quad(background, 0, 0, 0, 64), Quad(character, 0, characterX, 10, 30),
                                      Quad(glyphs, glyphRevision, 5, 50, 8)}) {
                DrawCommand c;
                c.quad = q;
                list.commands.push_back(c);
            }
            renderer.Render(list);
        };
        frame(1, 10);
        EXPECT_EQ(renderer.TextureUploads(), 3u);
        for (int i = 0; i < 5; ++i) frame(1, 10.0f + 2.5f * float(i));  // the character moves
        EXPECT_EQ(renderer.TextureUploads(), 3u);
        frame(2, 20);  // the glyph atlas took a new letter
        EXPECT_EQ(renderer.TextureUploads(), 4u);
        frame(2, 20);
        EXPECT_EQ(renderer.TextureUploads(), 4u);
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace lumen
