// How long the software renderer takes for a full frame of the demo scene, how long a
// colour grade of a whole frame takes (the SDL back end grades on the CPU), how long a
// paragraph of rich text takes to lay out, and a second of snow.
#include <benchmark/benchmark.h>

#include "platform/headless/headless_app.h"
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
