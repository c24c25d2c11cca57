// How long the software renderer takes for a full frame of the demo scene, how long a
// colour grade of a whole frame takes (the SDL back end grades on the CPU), how long a
// paragraph of rich text takes to lay out, and a second of snow. A story frame (background, two
// characters of nine layers, the dialogue panel, a notice over it) at 720 x 1280: drawn whole,
// while its line is typed (only what changed is drawn again), and still (nothing is drawn).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/headless/headless_app.h"
#include "platform/ui/image_element.h"
#include "platform/ui/particle_library.h"
#include "platform/ui/software_renderer.h"
#include "platform/ui/text_element.h"
#include "ui_demo_scene.h"

namespace lumen {
namespace {

void SoftwareFrame(benchmark::State& state) {
    RegisterUiDemoScene();
    HeadlessOptions o;
    o.width = int32_t(state.range(0));
    o.height = int32_t(state.range(1));
    HeadlessApp app(o);
    app.LoadScene("ui-demo");
    app.StepFrames(30);
    const DrawList list = app.GetEngine().LastDrawList();
    SoftwareRenderer renderer;
    renderer.Render(list);  // warms the premultiplied copies
    for (auto _ : state) {
        renderer.Invalidate();  // the whole frame, not only what changed (nothing)
        renderer.Render(list);
        benchmark::DoNotOptimize(renderer.Target().pixels.data());
    }
    state.counters["quads"] = double(list.QuadCount());
}
BENCHMARK(SoftwareFrame)->Args({1080, 1920})->Args({720, 1280})->Unit(benchmark::kMillisecond)->UseRealTime();

/// One frame of the demo: input, updates, particles, routines, the draw list, and (with
/// pixels) the software rasterizing at 1080 x 1920.
void WholeFrame(benchmark::State& state) {
    RegisterUiDemoScene();
    HeadlessApp app;
    app.LoadScene("ui-demo");
    app.StepFrames(5);
    const bool pixels = state.range(0) != 0;
    for (auto _ : state) {
        app.Step();
        if (pixels) benchmark::DoNotOptimize(app.Frame().pixels.data());
    }
}
BENCHMARK(WholeFrame)->ArgName("pixels")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// [SECTION] a story frame

/// A picture with soft round shapes and transparent surroundings, like a character layer.
ImagePtr Layer(int w, int h, int seed, bool opaque) {
    auto img = std::make_shared<Image>();
    img->width = w;
    img->height = h;
    img->pixels.resize(size_t(w) * size_t(h) * 4);
    const float cx = float(w) * (0.35f + 0.05f * float(seed % 5)), cy = float(h) * (0.3f + 0.04f * float(seed % 7));
    const float r = float(std::min(w, h)) * (0.25f + 0.03f * float(seed % 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img->pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
            const float d = std::hypot(float(x) - cx, float(y) - cy) / r;
            p[0] = uint8_t((x * 7 + seed * 40) & 0xFF);
            p[1] = uint8_t((y * 3 + seed * 20) & 0xFF);
            p[2] = uint8_t((x + y + seed * 60) & 0xFF);
            p[3] = opaque ? 255 : uint8_t(std::clamp((1.2f - d) * 400.0f, 0.0f, 255.0f));
        }
    }
    return img;
}

constexpr const char* kLine =
    "Вера переехала в этот город неделю назад и до сих пор не знала, куда ведёт улица за старой башней.";

struct StoryFrameRig {
    StoryFrameRig() {
        HeadlessOptions o;
        o.width = 720;
        o.height = 1280;
        app = std::make_unique<HeadlessApp>(o);
        Canvas& root = app->GetEngine().Persistent().Root();
        auto& background = root.Add<ImageElement>(Layer(768, 1024, 0, true));
        background.Stretch();
        const float places[2] = {-260.0f, 260.0f};
        for (int c = 0; c < 2; ++c) {
            auto& character = root.Add<Element>("character");
            character.Place({0.5f, 0.0f}, {places[c], 0.0f}, {1100.0f, 1650.0f});
            for (int layer = 0; layer < 9; ++layer) {
                characters[c] = &character;
                auto& image = character.Add<ImageElement>(Layer(683, 1024, c * 9 + layer + 1, false));
                image.Stretch();
            }
        }
        auto& panel = root.Add<ImageElement>(Layer(96, 96, 30, true));
        panel.Place({0.5f, 0.0f}, {0.0f, 40.0f}, {1000.0f, 420.0f});
        panel.SetSlices(24, 24, 24, 24);
        text = &panel.Add<TextElement>(kLine, 48);
        text->Stretch(40);
        auto& notice = root.Add<ImageElement>(Layer(96, 96, 31, true));
        notice.Place({0.5f, 1.0f}, {0.0f, -80.0f}, {900.0f, 160.0f});
        notice.SetColor({1, 1, 1, 0.85f});
        notice.SetSlices(24, 24, 24, 24);
        notice.Add<TextElement>("Вера запомнит это", 44).Stretch(24);
        app->StepFrames(3);
    }
    std::unique_ptr<HeadlessApp> app;
    TextElement* text = nullptr;
    Element* characters[2] = {nullptr, nullptr};
};

/// The whole story frame drawn again every time (what every frame cost before drawing only
/// what changed).
void StoryFrameWhole(benchmark::State& state) {
    StoryFrameRig rig;
    const DrawList list = rig.app->GetEngine().LastDrawList();
    SoftwareRenderer renderer;
    renderer.Render(list);
    for (auto _ : state) {
        renderer.Invalidate();
        renderer.Render(list);
        benchmark::DoNotOptimize(renderer.Target().pixels.data());
    }
    state.counters["quads"] = double(list.QuadCount());
    state.counters["composedMB"] = double(renderer.ComposedBytes()) / 1e6;
}
BENCHMARK(StoryFrameWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The line typed out a letter a frame: the engine's frame and the software renderer drawing
/// what changed (the letter) at 720 x 1280.
void StoryFrameTyping(benchmark::State& state) {
    StoryFrameRig rig;
    SoftwareRenderer renderer;
    rig.app->GetEngine().SetRenderer(&renderer);
    const int letters = int(std::string(kLine).size());
    int shown = 0;
    for (auto _ : state) {
        shown = shown % letters + 1;
        rig.text->SetMaxVisibleCharacters(shown);
        rig.app->Step();
    }
    rig.app->GetEngine().SetRenderer(nullptr);
}
BENCHMARK(StoryFrameTyping)->Unit(benchmark::kMillisecond)->UseRealTime();

/// One character walks across by parts of a pixel a frame: its box is drawn again every frame
/// with its nine layers one by one (a composed look serves only at the place it was composed),
/// the background and the other character under it from what was kept.
void StoryFrameMoving(benchmark::State& state) {
    StoryFrameRig rig;
    SoftwareRenderer renderer;
    rig.app->GetEngine().SetRenderer(&renderer);
    float x = 260.0f;
    for (auto _ : state) {
        x -= 2.7f;
        if (x < -260.0f) x = 260.0f;
        rig.characters[1]->SetAnchoredPosition({x, 0.0f});
        rig.app->Step();
    }
    rig.app->GetEngine().SetRenderer(nullptr);
}
BENCHMARK(StoryFrameMoving)->Unit(benchmark::kMillisecond)->UseRealTime();

/// A typed-out line: the engine's frame finds nothing new to draw.
void StoryFrameStill(benchmark::State& state) {
    StoryFrameRig rig;
    SoftwareRenderer renderer;
    rig.app->GetEngine().SetRenderer(&renderer);
    rig.app->Step();
    for (auto _ : state) rig.app->Step();
    state.counters["drawn"] = double(rig.app->GetEngine().FramesDrawn());
    rig.app->GetEngine().SetRenderer(nullptr);
}
BENCHMARK(StoryFrameStill)->Unit(benchmark::kMicrosecond)->UseRealTime();

void GradeFrame(benchmark::State& state) {
    Image frame;
    frame.width = int32_t(state.range(0));
    frame.height = int32_t(state.range(1));
    frame.pixels.resize(size_t(frame.width) * size_t(frame.height) * 4);
    for (size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = uint8_t(i * 131 % 251);
    DrawGrade grade;  // every step on, as a night look would have them
    grade.profile.exposure = -0.3f;
    grade.profile.contrast = 0.2f;
    grade.profile.saturation = -0.4f;
    grade.profile.temperature = -0.5f;
    grade.profile.vignette = 0.6f;
    grade.weight = 0.8f;
    for (auto _ : state) {
        SoftwareRenderer::ApplyGrade(frame, grade);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(GradeFrame)->Args({1080, 1920})->Args({720, 1280})->Unit(benchmark::kMillisecond)->UseRealTime();

void RichTextLayout(benchmark::State& state) {
    TextElement text(
        "Добро пожаловать в <b>Люмен</b>! У вас <color=#FFD54A>250</color> <sprite name=\"coins\"> монет. "
        "Длинная строка переносится по словам, чтобы поместиться в рамку, а <i>курсив</i> задаётся тегом.",
        44);
    text.SetSizeDelta({900, 400});
    (void)text.Layout();
    for (auto _ : state) {
        text.SetFontSize(44.0f + float(state.iterations() % 2));  // forces a new layout
        benchmark::DoNotOptimize(text.Layout().glyphs.size());
    }
}
BENCHMARK(RichTextLayout)->Unit(benchmark::kMicrosecond);

void SnowSecond(benchmark::State& state) {
    for (auto _ : state) {
        auto snow = ParticleLibrary::BuiltIn().Create("snow");
        snow->SetSizeDelta({1080, 1920});
        snow->Simulate(1.0f, 1.0f / 60.0f);
        benchmark::DoNotOptimize(snow->ParticleCount());
    }
}
BENCHMARK(SnowSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumen

BENCHMARK_MAIN();
