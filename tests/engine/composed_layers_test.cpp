// The software renderer keeps a character's layers (and a stretched background) composed while
// they look the same: every frame must still come out as a renderer that composes nothing
// draws it, a changed look must show on the very next frame, and a look that stays the same
// must not be composed again.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless_app.h"
#include "platform/ui/image_element.h"
#include "platform/ui/scene.h"
#include "platform/ui/software_renderer.h"
#include "platform/ui/text_element.h"

namespace lumen {
namespace {

constexpr double kDt = 1.0 / 60.0;

/// A layer: a soft disc (opaque inside, fading at its rim) over a veil of `veil` alpha, so a
/// composed layer holds pixels that hide what is under them, pixels that let it through and
/// pixels that draw nothing.
ImagePtr Layer(int w, int h, int seed, int veil) {
    auto img = std::make_shared<Image>();
    img->width = w;
    img->height = h;
    img->pixels.resize(size_t(w) * size_t(h) * 4);
    const float cx = float(w) * (0.3f + 0.1f * float(seed % 4)), cy = float(h) * (0.35f + 0.08f * float(seed % 3));
    const float r = float(std::min(w, h)) * 0.3f;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img->pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
            const float d = std::hypot(float(x) - cx, float(y) - cy) / r;
            p[0] = uint8_t(x * 13 + seed * 50);
            p[1] = uint8_t(y * 7 + seed * 30);
            p[2] = uint8_t((x ^ y) * 5 + seed);
            const int disc = int(std::clamp((1.1f - d) * 600.0f, 0.0f, 255.0f));
            p[3] = uint8_t(std::max(disc, x < w / 2 ? veil : 0));
        }
    }
    return img;
}

struct Stage {
    Stage() {
        HeadlessOptions o;
        o.width = 270;
        o.height = 480;
        app = std::make_unique<HeadlessApp>(o);
        app->LoadScene(
            [this](Scene& s) {
                Canvas& root = s.Root();
                background = &root.Add<ImageElement>(Layer(50, 80, 0, 255));
                background->Stretch();
                character = &root.Add<Element>("character");
                character->Place({0.5f, 0.0f}, {60.0f, 0.0f}, {820.0f, 1230.0f});
                for (int i = 0; i < 4; ++i) {
                    auto& layer = character->Add<ImageElement>(Layer(41, 61, i + 1, i == 2 ? 90 : 0));
                    layer.Stretch();
                    layer.SetPreserveAspect(true);
                    layers.push_back(&layer);
                }
                line = &root.Add<TextElement>("Вера открыла дверь и вошла в тёмный зал.", 56);
                line->Place({0.5f, 0.3f}, {0, 0}, {900, 300});
            },
            "stage");
    }
    /// One frame: the renderer that keeps layers composed against one that starts afresh.
    void StepAndCompare(const char* what) {
        app->Step(kDt);
        const DrawList& drawn = app->GetEngine().LastDrawList();
        kept.Render(drawn);
        SoftwareRenderer fresh;
        fresh.Render(drawn);
        ASSERT_EQ(kept.Target().pixels, fresh.Target().pixels) << what << ", frame " << frame;
        ++frame;
    }
    std::unique_ptr<HeadlessApp> app;
    ImageElement* background = nullptr;
    Element* character = nullptr;
    std::vector<ImageElement*> layers;
    TextElement* line = nullptr;
    SoftwareRenderer kept;
    int frame = 0;
};

TEST(ComposedLayers, KeptLayersDrawTheSamePixelsAndAreComposedOncePerLook) {
    Stage s;
    // The scene under the character changes every frame, so every frame draws the character
    // again over something new; from the second frame on it comes from memory.
    for (int i = 0; i < 6; ++i) {
        s.background->SetColor({1.0f, 1.0f - 0.1f * float(i), 0.5f + 0.08f * float(i), 1.0f});
        s.line->SetMaxVisibleCharacters(i * 4);
        ASSERT_NO_FATAL_FAILURE(s.StepAndCompare("still look"));
    }
    const uint64_t composed = s.kept.ComposedRows();
    EXPECT_GT(composed, 0u);
    EXPECT_EQ(s.kept.ComposedRuns(), 2u);  // the background and the character
    for (int i = 0; i < 4; ++i) {
        s.background->SetColor({0.6f + 0.1f * float(i), 1.0f, 1.0f, 1.0f});
        ASSERT_NO_FATAL_FAILURE(s.StepAndCompare("still look, new background"));
    }
    EXPECT_EQ(s.kept.ComposedRows(), composed) << "an unchanged look was composed again";

    // A new face: shown on the very next frame, then composed once.
    s.layers[1]->SetImage(Layer(41, 61, 7, 0));
    ASSERT_NO_FATAL_FAILURE(s.StepAndCompare("new face"));
    for (int i = 0; i < 3; ++i) {
        s.background->SetColor({1.0f, 0.7f + 0.1f * float(i), 1.0f, 1.0f});
        ASSERT_NO_FATAL_FAILURE(s.StepAndCompare("after the new face"));
    }
    const uint64_t afterFace = s.kept.ComposedRows();
    EXPECT_GT(afterFace, composed);
    EXPECT_EQ(s.kept.ComposedRuns(), 2u);  // the old face's composition is gone

    // Half faded: every layer shows through; still the same pixels.
    for (ImageElement* layer : s.layers) layer->SetColor({1, 1, 1, 0.5f});
    for (int i = 0; i < 3; ++i) {
        s.background->SetColor({1.0f, 1.0f, 0.6f + 0.1f * float(i), 1.0f});
        ASSERT_NO_FATAL_FAILURE(s.StepAndCompare("half faded"));
    }
    // Moving by parts of a pixel: nothing kept can serve, the layers are drawn one by one.
    for (int i = 0; i < 4; ++i) {
        s.character->SetAnchoredPosition({60.0f + 3.3f * float(i), 1.7f * float(i)});
        ASSERT_NO_FATAL_FAILURE(s.StepAndCompare("moving"));
    }
    // Gone: its composition goes with it.
    s.character->SetVisible(false);
    ASSERT_NO_FATAL_FAILURE(s.StepAndCompare("gone"));
    EXPECT_EQ(s.kept.ComposedRuns(), 1u);
}

}  // namespace
}  // namespace lumen
