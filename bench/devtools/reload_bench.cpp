// Live reload in the running program: the demo episode's script saved (as an editor saves it:
// a new file renamed over the old one) while its first line is on screen, until the frame with
// the new words has been shown and drawn. Frames run as the program runs them, one every 1/60
// of a second of real time, on the headless engine with the real file watcher; the figure is
// the real time from the save to the end of that frame's drawing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "devtools/preview_session.h"
#include "gameplay/game_state_view_model.h"
#include "gameplay/story_scene.h"
#include "gameplay/views/dialog_panel_view.h"
#include "gameplay/views/hero_view_model.h"
#include "gameplay/views/title_view.h"
#include "platform/debug_log.h"
#include "platform/headless/headless_app.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kLine = "Вера переехала в старый дом на краю города.";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void BM_ReloadOfTheDemoEpisode(benchmark::State& state) {
    DebugLog::SetStderrEnabled(false);
    const fs::path content = fs::temp_directory_path() / ("lumen-reload-bench-" + std::to_string(::getpid()));
    fs::remove_all(content);
    fs::copy(LUMEN_DEMO_CONTENT_DIR, content, fs::copy_options::recursive);
    const fs::path story = content / "release" / "lumenhall" / "nightchime";
    const fs::path script = story / "text" / "s1e1.ink";
    const std::string original = ReadFile(script);
    {
        HeadlessOptions options;
        options.keepAudioOutput = false;
        HeadlessApp app(options);
        PreviewOptions preview;
        preview.storyDir = story;
        auto made = PreviewSession::Create(preview);
        if (!made) {
            state.SkipWithError(made.error().c_str());
            return;
        }
        PreviewSession& session = **made;
        session.settings().textTyping = false;
        session.RegisterScenes();
        app.LoadScene(session.sceneName());
        int reloads = 0;
        session.liveReload()->Reloaded.Subscribe([&reloads] { ++reloads; });
        auto shown = [&] { return session.story()->gameStateViewModel->currentHero().dialogPanelView->fullText; };
        // Frames at the program's pace until `done`; false after `seconds` of them.
        auto run = [&](const std::function<bool()>& done, double seconds) {
            auto next = Clock::now();
            for (int frames = 0; frames < int(seconds / kFrame); ++frames) {
                if (done()) return true;
                next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrame));
                std::this_thread::sleep_until(next);
                app.Step(kFrame);
            }
            return done();
        };
        // Up to the first line: the title tapped away.
        if (!run([&] { return session.story() && session.story()->titleView->allowClick; }, 30.0)) {
            state.SkipWithError("the title did not come");
            return;
        }
        for (int i = 0; i < 3; ++i) {
            session.story()->titleView->Skip();
            app.Step(kFrame);
        }
        if (!run([&] { return shown().find(kLine) != std::string::npos; }, 30.0)) {
            state.SkipWithError("the first line did not come");
            return;
        }
        run([] { return false; }, 0.5);

        int version = 0;
        for (auto _ : state) {
            const std::string words = "Вера переехала в дом номер " + std::to_string(++version) + ".";
            std::string text = original;
            text.replace(text.find(kLine), std::string(kLine).size(), words);
            const int before = reloads;
            const auto saved = Clock::now();
            const fs::path temp = script.parent_path() / ".s1e1.ink.swp";
            std::ofstream(temp, std::ios::binary) << text;
            fs::rename(temp, script);
            if (!run([&] { return reloads > before && shown() == words; }, 5.0)) {
                state.SkipWithError("the reload was not shown");
                break;
            }
            benchmark::DoNotOptimize(app.Frame().pixels.data());  // the frame drawn
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - saved).count());
            // The watcher is quiet again before the next save.
            run([] { return false; }, 0.1);
        }
        app.Scenes().UnloadAll();
    }
    std::error_code ec;
    fs::remove_all(content, ec);
}
BENCHMARK(BM_ReloadOfTheDemoEpisode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace lumen

BENCHMARK_MAIN();
