// What one tap costs in the game: the tap on a line that leads on (the frame switch, the
// variable changes, the macros entered, the save copied and handed to the writer, the view
// models updated) and the frames stepped until the next line is ready, without drawing, on the
// generated episodes of 1,000 and 5,000 knots. The cost should not grow with the episode.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "episode_generator.h"
#include "gameplay/local_player_data.h"
#include "gameplay/local_story_server.h"
#include "gameplay/scene_texts.h"
#include "gameplay/story_scene.h"
#include "platform/debug_log.h"
#include "platform/headless/headless_app.h"
#include "state/game_state_model.h"

namespace lumen {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// The story scene on the headless engine with a generated episode, as `lumen-story play`
// builds it; the player data copy their records on every write, as the owner does for the
// writer thread.
struct TapRig {
    explicit TapRig(int knots) : lines(GameBuilder::SplitLines(bench::GenerateEpisode(knots))) {
        options.keepAudioOutput = false;
        app = std::make_unique<HeadlessApp>(options);
        settings.textTyping = false;
        StoryData story;
        story.storyTAG = "bench";
        story.storyPathName = "story";
        story.StoryEpisodes.push_back({"", "", "", "S1E1", 0, 1});
        data.menuData.StoryData.push_back(story);
        data.CurrentSlot("bench").savesData.back().episodeName = "S1E1";
        data.EnterSave("bench");
        data.onWrite = [this](const GameClientData& d) { handedToWriter = d; };
        auto env = std::make_shared<StorySceneEnvironment>();
        env->playerData = &data;
        env->server = &server;
        env->texts = &texts;
        env->settings = &settings;
        env->defaultStoryTag = "bench";
        env->forceOnlineHeroes = false;
        env->onBuilt = [this](StoryScene& built) { scene = &built; };
        env->loadEpisode = [this](StoryScene& s) {
            (void)s.gameState->LoadCharacterList(R"({"StoryHeroes":[]})");
            s.saveManager->LoadCurrentSaveFile(s.storyTag());
            s.gameBuilder->SetUpScript(lines);
            s.gameStateViewModel->Init();
        };
        RegisterStoryScene(env, "TapBench");
        app->LoadScene("TapBench", {{"story", "bench"}});
        scene->gameStateViewModel->FrameReady.Subscribe([this](const StoryFrame&) { ready = true; });
        for (int i = 0; i < 600 && !ready; ++i) app->Step(kFrame);
    }

    /// One tap on a ready line and the frames until the next line is ready; false at the
    /// episode's end. `tapSeconds`: how long the tap's own call took.
    bool Tap(int64_t& frames, double& tapSeconds) {
        GameStateViewModel& vm = *scene->gameStateViewModel;
        for (int i = 0; i < 600 && (!ready || vm.IsShowing()); ++i) app->Step(kFrame);
        const bool choice = scene->gameState->GetCurrentFrame()->type == FrameType::CHOICE;
        ready = false;
        const auto start = std::chrono::steady_clock::now();
        if (choice)
            scene->gameStateViewModel->currentHero().choiceViewModel->MakeChoice(0);
        else
            vm.ProceedClick();
        tapSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (int i = 0; i < 600 && !ready; ++i, ++frames) app->Step(kFrame);
        return ready;
    }

    HeadlessOptions options;
    std::unique_ptr<HeadlessApp> app;
    LocalPlayerData data;
    LocalStoryServer server{data};
    IdentityTexts texts;
    FixedSceneSettings settings;
    std::vector<std::string> lines;
    StoryScene* scene = nullptr;
    GameClientData handedToWriter;
    bool ready = false;
};

/// The tap and the frames that follow until the next line is ready (the fades and moves the
/// story's timings fix), without drawing.
void BM_TapToNextLine(benchmark::State& state) {
    DebugLog::SetStderrEnabled(false);
    LogCapture quiet;  // the generated speakers are not in the character list: one error a line
    TapRig rig(int(state.range(0)));
    int64_t frames = 0, taps = 0;
    double tapSeconds = 0.0;
    for (auto _ : state) {
        if (!rig.Tap(frames, tapSeconds)) {
            state.SkipWithError("the episode ended");
            break;
        }
        ++taps;
        quiet.Clear();
    }
    state.counters["frames_per_tap"] = benchmark::Counter(double(frames) / double(std::max<int64_t>(taps, 1)));
    DebugLog::SetStderrEnabled(true);
}
BENCHMARK(BM_TapToNextLine)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(2000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

/// The tap's own work: the frame switch, the variable changes, the macros entered, the save
/// handed to the writer and the view models told (the frames after it are not timed).
void BM_TapAlone(benchmark::State& state) {
    DebugLog::SetStderrEnabled(false);
    LogCapture quiet;
    TapRig rig(int(state.range(0)));
    int64_t frames = 0;
    for (auto _ : state) {
        double tapSeconds = 0.0;
        if (!rig.Tap(frames, tapSeconds)) {
            state.SkipWithError("the episode ended");
            break;
        }
        state.SetIterationTime(tapSeconds);
        quiet.Clear();
    }
    DebugLog::SetStderrEnabled(true);
}
BENCHMARK(BM_TapAlone)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(2000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumen

BENCHMARK_MAIN();
