// lumen: the interactive story player.
//
//   lumen [--scene NAME] [--renderer sdl|software] [--data-dir DIR] [--config FILE]
//         [--screenshot FILE --frames N] [--frame-stats] [--size WxH] [--font FILE]
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/app_configuration.h"
#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/sdl/sdl_application.h"
#include "platform/ui/font.h"
#include "platform/ui/scene_registry.h"
#include "ui_demo_scene.h"

namespace {

/// Every scene the program knows, by name. Later scenes add their registration call here and
/// take what they need (the configuration, services) as arguments.
void RegisterScenes(const lumen::AppConfiguration& config) {
    (void)config;
    lumen::RegisterUiDemoScene();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"lumen: an interactive illustrated-story player"};
    std::string dataDir, configPath, scene = "ui-demo", renderer = "sdl", screenshot, size, font;
    int frames = 0;
    bool frameStats = false;
    cli.add_option("--data-dir", dataDir, "Folder for the player's data (default: $XDG_DATA_HOME/lumen)");
    cli.add_option("--config", configPath, "Build settings file (servers, asset root, keys)");
    cli.add_option("--scene", scene, "Scene to open first")->capture_default_str();
    cli.add_option("--renderer", renderer, "Drawing back end")->check(CLI::IsMember({"sdl", "software"}))->capture_default_str();
    cli.add_option("--screenshot", screenshot, "Save the last frame as PNG (with --frames)");
    cli.add_option("--frames", frames, "Render this many frames, then exit")->check(CLI::NonNegativeNumber);
    cli.add_flag("--frame-stats", frameStats, "Print the median frame time at exit");
    cli.add_option("--size", size, "Window size in pixels, WxH (default: 9:16 fitted to the display)");
    cli.add_option("--font", font, "Font file for texts")->check(CLI::ExistingFile);
    CLI11_PARSE(cli, argc, argv);

    if (!screenshot.empty() && frames <= 0) {
        std::fprintf(stderr, "lumen: --screenshot needs --frames N\n");
        return 2;
    }
    lumen::AppConfiguration config;
    if (!configPath.empty()) {
        auto loaded = lumen::AppConfiguration::Load(configPath);
        if (!loaded) {
            std::fprintf(stderr, "lumen: %s\n", loaded.error().c_str());
            return 2;
        }
        config = std::move(*loaded);
    }
    for (const std::string& problem : config.Problems()) lumen::DebugLog::Warning(problem);
    if (!dataDir.empty()) lumen::Files::SetDataFolder(dataDir);

    RegisterScenes(config);
    if (!lumen::IsSceneRegistered(scene)) {
        std::fprintf(stderr, "lumen: no scene named \"%s\"\n", scene.c_str());
        return 2;
    }
    if (!font.empty()) lumen::FontLibrary::SetDefaultFontPath(font);

    lumen::SdlAppOptions options;
    options.scene = scene;
    options.renderer = renderer;
    options.screenshotPath = screenshot;
    options.frames = frames;
    options.frameStats = frameStats;
    if (!size.empty()) {
        int w = 0, h = 0;
        if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
            std::fprintf(stderr, "lumen: --size wants WxH, e.g. 540x960\n");
            return 2;
        }
        options.windowWidth = w;
        options.windowHeight = h;
    }

    lumen::SdlApplication app(options);
    if (auto started = app.Init(); !started) {
        lumen::DebugLog::Error(started.error());
        return 1;
    }
    return app.Run();
}
