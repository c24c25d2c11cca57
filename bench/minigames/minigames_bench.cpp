// The falling-blocks game against the frame budget (16.7 ms at 60 frames a second): one fixed
// tick that runs a fall step (the piece moves, the board is recoloured, the score set), the
// recolouring of all 200 cells alone, and the software rasterizing of the whole game screen.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "minigames/mini_game_scenes.h"
#include "minigames/tetris_mg.h"
#include "platform/headless/headless_app.h"
#include "platform/ui/software_renderer.h"

namespace lumen {
namespace {

/// The game's scene alone on the headless engine, its first piece in.
struct TetrisScene {
    HeadlessApp app;
    TetrisMG* game = nullptr;
    explicit TetrisScene(HeadlessOptions options = {}) : app(options) {
        MiniGameSceneOptions scenes;
        scenes.makeRandom = [] { return SeededMiniGameRandom(7); };
        RegisterMiniGameScenes(scenes);
        app.LoadScene("TetrisMG");
        app.StepFrames(2);
        game = app.ActiveScene()->Find<TetrisMG>();
    }
    ~TetrisScene() { UnregisterMiniGameScenes(); }
};

void TetrisFallTick(benchmark::State& state) {
    TetrisScene scene;
    TetrisMG& game = *scene.game;
    for (auto _ : state) {
        game.board.m_CountDown = TetrisBoard::kFallTicks - 1;  // this tick is a fall step
        game.FixedUpdate();
        if (game.board.Ended()) {
            state.PauseTiming();
            game.board = TetrisBoard{};
            game.board.onDraw = [&game] { game.DrawPixels(); };
            game.board.Start();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(TetrisFallTick)->Unit(benchmark::kMicrosecond);

void TetrisRecolourBoard(benchmark::State& state) {
    TetrisScene scene;
    TetrisMG& game = *scene.game;
    for (size_t i = 0; i < game.board.pixels.size(); i += 3) game.board.pixels[i] = true;
    for (auto _ : state) {
        game.DrawPixels();
        benchmark::DoNotOptimize(game.pixelsObjects.data());
    }
}
BENCHMARK(TetrisRecolourBoard)->Unit(benchmark::kMicrosecond);

void TetrisScreenRaster(benchmark::State& state) {
    HeadlessOptions options;
    options.width = 720;
    options.height = 1280;
    TetrisScene scene(options);
    for (size_t i = 0; i < scene.game->board.pixels.size(); i += 3) scene.game->board.pixels[i] = true;
    scene.game->DrawPixels();
    scene.app.Step();
    const DrawList list = scene.app.GetEngine().LastDrawList();
    SoftwareRenderer renderer;
    renderer.Render(list);
    for (auto _ : state) {
        renderer.Render(list);
        benchmark::DoNotOptimize(renderer.Target().pixels.data());
    }
    state.counters["quads"] = double(list.QuadCount());
}
BENCHMARK(TetrisScreenRaster)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumen

BENCHMARK_MAIN();
