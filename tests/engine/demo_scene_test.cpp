// The demo scene rendered off screen against the stored reference picture.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/headless/headless_app.h"
#include "platform/ui/button.h"
#include "platform/ui/screenshot.h"
#include "platform/ui/text_element.h"
#include "ui_demo_scene.h"

namespace lumen {
namespace {

// Renders the registered demo scene in a headless app and judges the frames as pixels. RenderDemo
// runs a fresh app for 60 frames and returns its last picture, which is compared with a stored PNG
// within a tolerance and with a second run exactly. A further test taps the button and follows the
// effects over time through the element tree and the mean brightness.
const std::string kReference = std::string(LUMEN_TEST_DATA_DIR) + "/ui_demo_reference.png";

Image RenderDemo() {
    RegisterUiDemoScene();
    HeadlessApp app;
    app.LoadScene("ui-demo");
    app.StepFrames(60);
    return app.Frame();
}

TEST(DemoScene, MatchesTheStoredReference) {
    const Image frame = RenderDemo();
    ASSERT_EQ(frame.width, 1080);
    ASSERT_EQ(frame.height, 1920);
    // With this variable set the reference is overwritten first, so the comparison below runs
    // against the frame just rendered.
    if (std::getenv("LUMEN_UPDATE_REFERENCES")) {
        ASSERT_TRUE(Screenshot::SavePng(frame, kReference).ok());
    }
    auto reference = Screenshot::LoadPng(kReference);
    ASSERT_TRUE(reference.ok()) << reference.error();
    const auto diff = Screenshot::Compare(frame, *reference);
    ASSERT_TRUE(diff.sameSize);
    // Font rasterizers of other versions may move a few glyph pixels; the layout may not.
    EXPECT_LT(diff.meanAbsolute, 1.5);
    EXPECT_LT(diff.differingFraction, 0.01);
    // Same limits as the two expectations above: change them together, or a failing run may leave
    // no picture to look at.
    if (diff.meanAbsolute >= 1.5 || diff.differingFraction >= 0.01) {
        (void)Screenshot::SavePng(frame, (std::filesystem::temp_directory_path() / "ui_demo_actual.png").string());
    }
}

TEST(DemoScene, RendersTheSameTwice) {
    const Image a = RenderDemo();
    const Image b = RenderDemo();
    EXPECT_EQ(a.pixels, b.pixels);
}

}  // namespace
}  // namespace lumen

namespace lumen {
namespace {

// Averages red, green and blue on a scale of 0 to 255, leaving alpha out. The divisor counts
// colour bytes: 8 bytes are 2 pixels, and 8 / 4 * 3 = 6. An empty picture would give 0 / 0.
double MeanBrightness(const Image& img) {
    uint64_t sum = 0;
    for (size_t i = 0; i < img.pixels.size(); i += 4) sum += img.pixels[i] + img.pixels[i + 1] + img.pixels[i + 2];
    return double(sum) / double(img.pixels.size() / 4 * 3);
}

TEST(DemoScene, PressingTheButtonCountsBurstsAndDarkens) {
    RegisterUiDemoScene();
    HeadlessApp app;
    Scene* scene = app.LoadScene("ui-demo");
    ASSERT_NE(scene, nullptr);
    app.StepFrames(2);
    // Taken before the tap, as the level the darkened picture is measured against.
    const double before = MeanBrightness(app.Frame());
    auto* button = scene->Root().FindAs<Button>("PressButton");
    auto* counter = scene->Root().FindAs<TextElement>("Counter");
    ASSERT_TRUE(button && counter);
    app.Tap(button->WorldBounds().Center());
    EXPECT_EQ(counter->Text(), "Нажатий: <b>1</b>");
    app.StepSeconds(0.2);
    EXPECT_FALSE(button->Children().size() < 2);  // the label and a burst of sparks
    if (std::getenv("LUMEN_SAVE_DEMO_PRESSED")) (void)app.SaveScreenshot(std::getenv("LUMEN_SAVE_DEMO_PRESSED"));
    app.StepSeconds(1.0);
    EXPECT_LT(MeanBrightness(app.Frame()), before - 5.0);  // the night grade faded in
    app.StepSeconds(3.0);
    EXPECT_EQ(button->Children().size(), 1u);  // the burst died out and went
}

}  // namespace
}  // namespace lumen
