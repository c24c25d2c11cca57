// lumen: the interactive story player.
//
//   lumen [--scene NAME] [--renderer sdl|software] [--data-dir DIR] [--config FILE]
//         [--screenshot FILE --frames N] [--frame-stats] [--size WxH] [--font FILE]
//         [--screenshot-every S [--screenshot-dir DIR]] [--quit-after S]
//         [--input-script FILE] [--seed N] [--open-url URL]
//   lumen --story-dir DIR [--episode S1E2] [--slot-from SAVE] [--no-reload] [window options]
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "input_script.h"
#include "lumen_program.h"
#include "platform/app_configuration.h"
#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/link_handover.h"
#include "platform/random.h"
#include "platform/sdl/sdl_application.h"
#include "platform/ui/engine.h"
#include "platform/ui/font.h"
#include "platform/ui/scene_registry.h"
#include "scripted_run.h"
#include "story_dir_mode.h"
#include "ui_demo_scene.h"

// Turns the command line into window options, a configuration and a scripted run, then takes one
// of three paths: playing a story folder from disk, handing a link to a running program, or
// running the full program. Input is checked before a window opens, and what is refused ends with
// code 2; a window that fails to start gives 1. On the full path the order matters: the data
// folder is chosen before the stores are read, scenes are registered before the requested name is
// checked, and the engine is attached before the first scene loads. The program shuts down while
// the engine still exists.
int main(int argc, char** argv) {
    // Each thread that allocates (downloads, drawing bands, audio, the window system's) would
    // get a heap of its own that keeps what it freed; two shared heaps cost little contention
    // here and keep the resident size down.
    mallopt(M_ARENA_MAX, 2);
    CLI::App cli{
        "lumen: an interactive illustrated-story player.\n"
        "It opens on the start-up scene LMH_Start, which finds the game server named in the configuration,\n"
        "downloads the menu and the player's data, and hands over to the story. A configuration file\n"
        "names the servers and the shared client word, e.g.\n"
        "  {\"possibleServerLinks\": [\"http://127.0.0.1:8080\", \"http://127.0.0.1:8080\"], \"syncMess\": \"...\"}\n"
        "scripts/run-main.sh starts a local lumen-backend with the demo story and runs lumen against it.\n"
        "\n"
        "Sign-in: the settings' sign-in pages return through a lumen:// link. Register lumen as the handler\n"
        "of the lumen: scheme with scripts/install-link-handler.sh (a .desktop file for\n"
        "x-scheme-handler/lumen); the browser then runs `lumen --open-url URL`, which hands the link to\n"
        "the running program over a socket in the data folder, or starts it with the link.\n"
        "Server move: `lumen --open-url 'lumen://server?link=SERVER'` moves the program to SERVER when it is\n"
        "exactly one of the configuration's possibleServerLinks (the old server's account and the local\n"
        "data are forgotten, start-up begins again); any other value changes nothing.\n"
        "\n"
        "Reminders: a reminder that comes due while lumen runs shows as a desktop notification\n"
        "(notify-send). One that comes due while lumen is not running is kept in the data folder\n"
        "(reminders.json) and shown once at the next start."};
    std::string openUrl;
    // The parser writes straight into these variables, so an option left out keeps the value given
    // here. Those marked capture_default_str also print that value in the help, so it has to be
    // set before the option is added.
    std::string dataDir, configPath, scene = lumen::LumenProgram::kStartScene, renderer = "sdl", screenshot, size, font,
                                     screenshotDir = "out", inputScriptPath;
    int frames = 0;
    bool frameStats = false;
    double screenshotEvery = 0.0, quitAfter = 0.0;
    uint64_t seed = 0;
    cli.add_option("--data-dir", dataDir, "Folder for the player's data (default: $XDG_DATA_HOME/lumen)");
    cli.add_option("--config", configPath, "Build settings file (servers, asset root, client word, keys)");
    cli.add_option("--scene", scene, "Scene to open first (LMH_Start, ui-demo)")->capture_default_str();
    // Any value but the two listed is refused while parsing, so the code below passes the name on
    // without checking it again.
    cli.add_option("--renderer", renderer, "Drawing back end")
        ->check(CLI::IsMember({"sdl", "software"}))
        ->capture_default_str();
    cli.add_option("--screenshot", screenshot, "Save the last frame as PNG (with --frames)");
    cli.add_option("--frames", frames, "Render this many frames, then exit")->check(CLI::NonNegativeNumber);
    cli.add_flag("--frame-stats", frameStats, "Print the median frame time at exit");
    cli.add_option("--size", size, "Window size in pixels, WxH (default: 9:16 fitted to the display)");
    cli.add_option("--font", font, "Font file for texts")->check(CLI::ExistingFile);
    // The check runs only on a value that was typed, so 0.0 can only mean that the option was left
    // out.
    cli.add_option("--screenshot-every", screenshotEvery, "Save a screenshot every this many seconds")
        ->check(CLI::PositiveNumber);
    cli.add_option("--screenshot-dir", screenshotDir,
                   "Folder for the screenshots of --screenshot-every and of "
                   "the input script")
        ->capture_default_str();
    cli.add_option("--quit-after", quitAfter, "End by itself after this many seconds")->check(CLI::PositiveNumber);
    cli.add_option(
           "--input-script", inputScriptPath,
           "Scripted input: steps that wait for what is on screen (wait dialogue|line TEXT|choice|title|settled|calm|"
           "end-panel|menu|carousel TAG|coins N|scene NAME|seconds S) and press through the window's event queue "
           "(tap [X Y], tap-button NAME, drag X1 Y1 X2 Y2, type TEXT, key enter|backspace [N], next [N], "
           "next until COND, play until COND, choose N), shot NAME, timeout S, quit; see "
           "apps/lumen/input_script.h")
        ->check(CLI::ExistingFile);
    cli.add_option("--open-url", openUrl,
                   "Open a lumen:// link (a sign-in's return, or lumen://server?link=SERVER to move to another of "
                   "the configured servers): handed to the running program, or opened by this one once its menu "
                   "is up");
    // The option itself is kept because the number can't tell whether it was given: `--seed 0` is
    // a valid request and looks the same as the default. count() settles it below.
    auto* seedOption =
        cli.add_option("--seed", seed, "Seed of the story's and the mini-games' random numbers (repeatable runs)");
    lumen::StoryDirOptions storyDir;
    // The story folder options join the same parser, so they have to be added before it runs.
    lumen::AddStoryDirOptions(cli, storyDir);
    // This macro returns from main on a parse error and also after printing the help, so nothing
    // below runs in either case.
    CLI11_PARSE(cli, argc, argv);

    // The picture is taken of the last frame, which is only known when the number of frames is
    // limited. `--screenshot a.png` alone leaves frames at 0 and ends here.
    if (!screenshot.empty() && frames <= 0) {
        std::fprintf(stderr, "lumen: --screenshot needs --frames N\n");
        return 2;
    }
    // Without --config the run goes on with a default-constructed configuration; only a file that
    // was named and can't be loaded stops it.
    lumen::AppConfiguration config;
    if (!configPath.empty()) {
        auto loaded = lumen::AppConfiguration::Load(configPath);
        if (!loaded) {
            std::fprintf(stderr, "lumen: %s\n", loaded.error().c_str());
            return 2;
        }
        config = std::move(*loaded);
    }
    lumen::ScriptedRunOptions runOptions;
    runOptions.screenshotEvery = screenshotEvery;
    runOptions.screenshotDir = screenshotDir;
    runOptions.quitAfter = quitAfter;
    if (!inputScriptPath.empty()) {
        auto text = lumen::Files::ReadText(std::filesystem::absolute(inputScriptPath).string());
        if (!text) {
            std::fprintf(stderr, "lumen: %s\n", text.error().c_str());
            return 2;
        }
        // The script is parsed in full before a window opens, so a bad step ends the run at once
        // instead of midway. The path goes along as it was typed.
        auto steps = lumen::InputScript::Parse(*text, inputScriptPath);
        if (!steps) {
            std::fprintf(stderr, "%s\n", steps.error().c_str());
            return 2;
        }
        runOptions.script = std::move(*steps);
    }
    // Seeding happens before the paths part, so a story folder run gets the same repeatable
    // numbers as the full program.
    if (seedOption->count()) lumen::Random::Seed(seed);
    if (!font.empty()) lumen::FontLibrary::SetDefaultFontPath(font);
    lumen::SdlAppOptions options;
    options.renderer = renderer;
    options.screenshotPath = screenshot;
    options.frames = frames;
    options.frameStats = frameStats;
    if (!size.empty()) {
        int w = 0, h = 0;
        // sscanf returns how many numbers it read: "540x960" gives 2 and passes, "540" gives 1 and
        // is refused, and "0x960" gives 2 but fails the test for a positive width.
        if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
            std::fprintf(stderr, "lumen: --size wants WxH, e.g. 540x960\n");
            return 2;
        }
        options.windowWidth = w;
        options.windowHeight = h;
    }
    // A story folder from disk: no server, no data folder, none of the program's scenes.
    if (!storyDir.folder.empty()) return lumen::RunStoryDir(storyDir, options, std::move(runOptions));
    // The path is made absolute so that it names the same folder even if the working directory
    // changes later. The link socket below is derived from it too, so this has to come first.
    if (!dataDir.empty()) lumen::Files::SetDataFolder(std::filesystem::absolute(dataDir));
    if (!openUrl.empty()) {
        const auto socket = lumen::LinkHandoverListener::SocketPath(lumen::Files::DataFolder());
        // A link that was taken over ends this process before it makes any stores or a window.
        // Otherwise the run continues as a normal start and keeps the link for later.
        if (lumen::SendLinkToRunningProgram(socket, openUrl)) {
            std::printf("lumen: the link went to the running program\n");
            return 0;
        }
    }

    // The stores are read from the data folder, so the program comes after it is chosen.
    lumen::LumenProgram program(config);
    // The program received its own copy of the configuration, so config is still intact here.
    // Problems are only logged; they don't stop the start.
    for (const std::string& problem : config.Problems()) lumen::DebugLog::Warning(problem);
    if (seedOption->count()) program.SetMiniGameSeed(seed);
    program.RegisterScenes();
    lumen::RegisterUiDemoScene();
    // Tested before the window opens, so a mistyped --scene ends with a message and no window
    // flashes up.
    if (!lumen::IsSceneRegistered(scene)) {
        std::fprintf(stderr, "lumen: no scene named \"%s\"\n", scene.c_str());
        return 2;
    }

    // The run needs the application, which in turn needs the options with this callback. The
    // pointer breaks the circle: it is captured by reference, starts empty, and the callback does
    // nothing until it is filled below.
    std::unique_ptr<lumen::ScriptedRun> run;
    options.afterFrame = [&run] {
        if (run) run->AfterFrame();
    };

    lumen::SdlApplication app(options);
    if (auto started = app.Init(); !started) {
        lumen::DebugLog::Error(started.error());
        return 1;
    }
    program.Attach(app.GetEngine());
    if (!openUrl.empty()) program.OpenUrl(openUrl);
    run = std::make_unique<lumen::ScriptedRun>(std::move(runOptions), app, program.loadingView());
    // Loaded last because the scene factories need the engine that Attach hands over.
    app.GetEngine().Scenes().LoadScene(scene);
    int code = app.Run();
    // A failure of the application wins; the script's result counts only after a normal end.
    // Application 0 and script 1 give 1, while application 3 stays 3.
    if (code == 0) code = run->ExitCode();
    // Everything that holds on to the engine goes before it.
    run.reset();
    // The program was declared before the application, so its destructor would run after the
    // engine is gone. The explicit call lets go of the engine in time.
    program.Shutdown();
    return code;
}
