// The program in a real window under Xvfb: it starts, draws the demo scene with either
// renderer, saves a screenshot and exits. Skipped where xvfb-run is missing.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/headless/headless_app.h"
#include "platform/ui/screenshot.h"
#include "test_files.h"
#include "ui_demo_scene.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

bool HaveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

class RealWindow : public ::testing::TestWithParam<const char*> {};

TEST_P(RealWindow, DemoSceneScreenshot) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path program = fs::path(LUMEN_BIN_DIR) / "lumen";
    ASSERT_TRUE(fs::exists(program)) << program;
    const testing::TempFolder dir;
    const fs::path out = dir.path() / "window.png";
    // Leak checks stay off for the child: the display and GL libraries keep some memory to
    // the end on purpose, and that is not ours to mend.
    const std::string cmd =
        "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy xvfb-run -a -s \"-screen 0 "
        "720x1280x24\" '" +
        program.string() + "' --scene ui-demo --renderer " + GetParam() + " --screenshot '" + out.string() +
        "' --frames 60 >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    auto shot = Screenshot::LoadPng(out.string());
    ASSERT_TRUE(shot.ok()) << shot.error();
    ASSERT_EQ(shot->width, 720);
    ASSERT_EQ(shot->height, 1280);

    // The same scene off screen at the same size: the two back ends draw the same picture,
    // give or take filtering at the edges.
    RegisterUiDemoScene();
    HeadlessOptions o;
    o.width = 720;
    o.height = 1280;
    HeadlessApp app(o);
    app.LoadScene("ui-demo");
    app.StepFrames(60);
    const auto diff = Screenshot::Compare(*shot, app.Frame());
    EXPECT_LT(diff.meanAbsolute, 1.0);
    EXPECT_LT(diff.differingFraction, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Renderers, RealWindow, ::testing::Values("sdl", "software"));

// The program's first frame, with no game server to be found, is the loading screen: its
// background and its progress track, nothing of a scene still being built.
TEST(RealWindowStart, TheFirstFrameIsTheLoadingScreen) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    const fs::path program = fs::path(LUMEN_BIN_DIR) / "lumen";
    const testing::TempFolder folder;
    const fs::path& dir = folder.path();
    // A server link where nothing answers.
    folder.Write("config.json", R"({"possibleServerLinks": ["http://127.0.0.1:9", "http://127.0.0.1:9"]})");
    const fs::path out = dir / "first.png";
    const std::string cmd =
        "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy xvfb-run -a -s \"-screen 0 "
        "720x1280x24\" '" +
        program.string() + "' --scene LMH_Start --size 720x1280 --data-dir '" + (dir / "data").string() +
        "' --config '" + (dir / "config.json").string() + "' --screenshot '" + out.string() +
        "' --frames 1 >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    auto shot = Screenshot::LoadPng(out.string());
    ASSERT_TRUE(shot.ok()) << shot.error();
    auto at = [&](int x, int y) {
        const uint8_t* p = &shot->pixels[(size_t(y) * size_t(shot->width) + size_t(x)) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(360, 100), (std::array<int, 3>{22, 17, 36}));
    // The track, 440 to 474 units above the bottom of 1920 (two thirds of that in pixels).
    const auto track = at(360, 1280 - 457 * 2 / 3);
    EXPECT_GT(track[0] + track[1] + track[2], 22 + 17 + 36 + 30);
}

}  // namespace
}  // namespace lumen
