/*
 * Plays a story folder in a window of its own. The options become a PreviewSession before any
 * window exists, so an unusable folder or save ends the run early with 2. The loading screen, the
 * scripted run and the session's scene are then set up on the engine, and the main loop runs. The
 * teardown at the end goes in a fixed order while the application still lives.
 */
#include "story_dir_mode.h"

#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "devtools/preview_session.h"
#include "platform/debug_log.h"
#include "platform/ui/engine.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_object.h"
#include "startup/loading_view.h"
#include "startup/localization_service.h"
#include "startup/views/loading_screen_view.h"

namespace lumen {
namespace {

// The loading screen over every scene, as the program shows it.
class PreviewLoadingScreen : public SceneObject {
public:
    PreviewLoadingScreen(LoadingView& view, Element& parent) : screen_(view, parent) {}
    void Update(const FrameTime& time) override { screen_.Refresh(time); }

private:
    LoadingScreenView screen_;
};

}  // namespace

// The other three options need --story-dir, so the parser rejects them when it is absent.
void AddStoryDirOptions(CLI::App& cli, StoryDirOptions& options) {
    auto* folder = cli.add_option("--story-dir", options.folder,
                                  "Play a story folder from disk (heroes.json, text/, background/, ...) with no game "
                                  "server, a preview for writers: saving a script, a sheet or a picture reloads it");
    cli.add_option("--episode", options.episode, "With --story-dir: the episode to start at (default: the first)")
        ->needs(folder);
    cli.add_option("--slot-from", options.slotFrom,
                   "With --story-dir: start from a save (one saved episode, or a player's user_data.json)")
        ->needs(folder);
    cli.add_flag("--no-reload", options.noReload, "With --story-dir: do not watch the folder")->needs(folder);
}

int RunStoryDir(const StoryDirOptions& options, SdlAppOptions window, ScriptedRunOptions runOptions) {
    PreviewOptions preview;
    preview.storyDir = options.folder;
    preview.episode = options.episode;
    preview.slotFrom = options.slotFrom;
    preview.liveReload = !options.noReload;
    auto made = PreviewSession::Create(preview);
    if (!made) {
        std::fprintf(stderr, "lumen: %s\n", made.error().c_str());
        return 2;
    }
    PreviewSession& session = **made;
    for (const std::string& note : session.folder().notes) DebugLog::Warning("preview: " + note);
    LocalizationService::SetCurrentLanguage(LocalizationService::GetSystemLanguage());
    session.RegisterScenes();

    // Declared before the application and so destroyed after it: the persistent loading screen
    // refers to this view.
    LoadingView loadingView;
    std::unique_ptr<ScriptedRun> run;
    // The hook has to be in the window settings before the application is made, while ScriptedRun
    // needs the finished application. The hook therefore looks at the pointer, which stays empty
    // until later, on each call.
    window.afterFrame = [&run] {
        if (run) run->AfterFrame();
    };
    SdlApplication app(window);
    if (auto started = app.Init(); !started) {
        DebugLog::Error(started.error());
        return 1;
    }
    Engine& engine = app.GetEngine();
    loadingView.Attach(engine.Loop());
    engine.Persistent().Add<PreviewLoadingScreen>(loadingView, engine.Persistent().Root());
    session.SetLoadingView(&loadingView);
    run = std::make_unique<ScriptedRun>(std::move(runOptions), app, loadingView);
    DebugLog::Info("preview: " + session.folder().root.string() + " from " + session.startEpisode() +
                   (preview.liveReload ? ", reloading what is saved" : ""));
    engine.Scenes().LoadScene(session.sceneName());
    int code = app.Run();
    // A failure of the main loop itself outranks the script's result.
    if (code == 0) code = run->ExitCode();
    // Everything that holds on to the engine goes before it.
    run.reset();
    engine.Scenes().UnloadAll();
    loadingView.StopLoading();
    // The view was attached to the engine's loop, so it is detached before the application is
    // destroyed on return.
    loadingView.Detach();
    return code;
}

}  // namespace lumen
