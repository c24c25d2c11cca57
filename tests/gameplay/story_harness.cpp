/*
 * Writes a small story to disk, opens it in a headless app and plays it step by step. A test
 * writes its script, heroes and pictures first and then calls Load. When the scene is built, a
 * callback subscribes to its view model and records frames, screens and a count of ready frames.
 * The waiting methods compare that count with an earlier mark to tell that a new frame has come.
 * They move time through Step, which first waits in real time for outstanding answers, so game
 * time does not run ahead of loading.
 */
#include "story_harness.h"

#include <chrono>
#include <cmath>
#include <fstream>

#include "content/content_settings.h"
#include "gameplay/views/dialog_panel_view.h"
#include "gameplay/wardrobe_scene.h"
#include "platform/codec/png_codec.h"
#include "platform/ui/button.h"
#include "platform/ui/scene.h"

namespace lumen::test {

std::vector<std::string> RecordingTransport::Of(LogType type) const {
    std::vector<std::string> out;
    for (const auto& [t, data] : sent) {
        if (t == type) out.push_back(data);
    }
    return out;
}

namespace art {

namespace {
// Colours are packed with red in the top byte and alpha in the lowest: 0xE8C0A0FF stores 232, 192,
// 160, 255. The pixel is replaced, not blended, and a position outside the picture is dropped, so
// shapes may overhang its edges.
void Put(Image& image, int x, int y, uint32_t rgba) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    uint8_t* p = &image.pixels[size_t(y * image.width + x) * 4];
    p[0] = uint8_t(rgba >> 24);
    p[1] = uint8_t(rgba >> 16);
    p[2] = uint8_t(rgba >> 8);
    p[3] = uint8_t(rgba);
}
// Walks the bounding box and keeps points whose scaled distance is at most 1. With both radii 4,
// the offset (4, 0) gives 1 and is drawn, while (3, 3) gives 1.125 and is not. Both radii must be
// above zero.
void Ellipse(Image& image, float cx, float cy, float rx, float ry, uint32_t rgba) {
    for (int y = int(cy - ry); y <= int(cy + ry); ++y) {
        for (int x = int(cx - rx); x <= int(cx + rx); ++x) {
            const float dx = (x - cx) / rx, dy = (y - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f) Put(image, x, y, rgba);
        }
    }
}
Image Blank(int w, int h) {
    Image image;
    image.width = w;
    image.height = h;
    // Zero alpha leaves whatever is not drawn transparent, so figure layers can be stacked.
    image.pixels.assign(size_t(w * h * 4), 0);
    return image;
}
}  // namespace

Image Gradient(int w, int h, uint32_t top, uint32_t bottom) {
    Image image = Blank(w, h);
    for (int y = 0; y < h; ++y) {
        // The first row is exactly `top` and the last exactly `bottom`; the max keeps a picture
        // one row high from dividing by zero.
        const float t = float(y) / float(std::max(1, h - 1));
        // Blends one colour byte: from 0x6A (106) to 0x1B (27) at t = 0.5 gives 66.5, cut to 66.
        auto mix = [&](int shift) {
            const float a = float((top >> shift) & 0xFF), b = float((bottom >> shift) & 0xFF);
            return uint32_t(a + (b - a) * t) & 0xFF;
        };
        // The alpha of both given colours is ignored; the gradient is opaque.
        const uint32_t rgba = (mix(24) << 24) | (mix(16) << 16) | (mix(8) << 8) | 0xFF;
        for (int x = 0; x < w; ++x) Put(image, x, y, rgba);
    }
    // A few soft bands so that a slide of the picture is visible.
    for (int x = 0; x < w; x += w / 6) {
        // Bands are one pixel wide and replace the gradient's pixels in the lower half. For w =
        // 720 they stand at x = 0, 120 and so on to 600. The width must be at least 6, or the step
        // would be 0.
        for (int y = h / 2; y < h; ++y) Put(image, x, y, 0xFFFFFF30);
    }
    return image;
}

// Sizes are fractions of the same canvas, so layers of equal size line up when stacked. The face
// ignores `color`, and any unknown layer name is drawn as clothes.
Image FigureLayer(const std::string& layer, uint32_t color, int w, int h) {
    Image image = Blank(w, h);
    const float cx = w * 0.5f;
    if (layer == "body") {
        Ellipse(image, cx, h * 0.72f, w * 0.34f, h * 0.30f, color);       // torso
        Ellipse(image, cx, h * 0.40f, w * 0.10f, h * 0.06f, 0xE8C0A0FF);  // neck
    } else if (layer == "face") {
        // The head goes first, because the eyes and mouth overwrite its pixels.
        Ellipse(image, cx, h * 0.28f, w * 0.17f, h * 0.13f, 0xF0CCAAFF);
        Ellipse(image, cx - w * 0.06f, h * 0.26f, w * 0.02f, h * 0.015f, 0x202020FF);
        Ellipse(image, cx + w * 0.06f, h * 0.26f, w * 0.02f, h * 0.015f, 0x202020FF);
        Ellipse(image, cx, h * 0.33f, w * 0.05f, h * 0.012f, 0xA04040FF);
    } else if (layer == "hair") {
        Ellipse(image, cx, h * 0.20f, w * 0.19f, h * 0.09f, color);
    } else {
        Ellipse(image, cx, h * 0.75f, w * 0.30f, h * 0.18f, color);
    }
    return image;
}

void WritePng(const std::filesystem::path& file, const Image& image) {
    std::filesystem::create_directories(file.parent_path());
    auto bytes = PngCodec::Encode(image);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
}

}  // namespace art

namespace {
HeadlessOptions Options(int32_t width, int32_t height) {
    HeadlessOptions options;
    options.width = width;
    options.height = height;
    options.keepAudioOutput = false;
    return options;
}
}  // namespace

StoryHarness::StoryHarness(int32_t screenWidth, int32_t screenHeight) : app(Options(screenWidth, screenHeight)) {
    std::filesystem::create_directories(StoryDir());
    contentSettings->useLocalPath = true;
    contentSettings->localPath = content_.string();

    StoryData story;
    story.storyTAG = kStoryTag;
    story.storyPathName = kStoryFolder;
    story.StoryStats = {{"Strength", "Strength", "strength_desc"}};
    story.StoryEpisodes = {{"", "", "", "S1E1", 0, 1}, {"", "", "", "S1E2", 0, 1}};
    data.menuData.StoryData.push_back(story);

    env = std::make_shared<StorySceneEnvironment>();
    // The environment points at the harness's own members, so scenes must be gone before these are
    // destroyed.
    env->playerData = &data;
    env->texts = &texts;
    env->settings = &settings;
    env->defaultStoryTag = kStoryTag;
    env->forceOnlineHeroes = false;
    env->onBuilt = [this](StoryScene& built) {
        scene_ = &built;
        auto& vm = *built.gameStateViewModel;
        vm.FrameShown.Subscribe([this](const StoryFrame& f) {
            // An entry reads like "7:Bob:Then we wait.": frame id, actor, line.
            shownFrames.push_back(std::to_string(f.id) + ":" + f.actor + ":" + f.line);
        });
        vm.ExtraScreenStarted.Subscribe([this](const StoryFrame&, const ExtraScreen& s) { screens.push_back(s); });
        vm.FrameReady.Subscribe([this](const StoryFrame&) { ++readyCount; });
    };
    RegisterStoryScene(env, "Story");
}

// Runs before the members are destroyed, while the scene's callbacks and pointers into the harness
// still hold.
StoryHarness::~StoryHarness() { app.Scenes().UnloadAll(); }

void StoryHarness::WriteFile(const std::string& relative, const std::string& text) {
    const auto file = StoryDir() / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

void StoryHarness::WritePicture(const std::string& relativePng, const Image& image) {
    std::string sized = relativePng;
    // Swaps the last four characters, so "background/room.png" is written as
    // "background/room_d1024.png"; the name must end in ".png".
    sized.replace(sized.size() - 4, 4, "_d1024.png");
    art::WritePng(StoryDir() / sized, image);
}

void StoryHarness::WriteScript(const std::string& episode, const std::string& script) {
    // The file name is lower case: "S1E1" goes to text/s1e1.ink.
    std::string lower = episode;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    WriteFile("text/" + lower + ".ink", script);
}

void StoryHarness::WriteSilentWav(const std::string& relative) {
    std::string wav = "RIFF";
    // WAV numbers are stored low byte first whatever the machine: 1636 (0x664) becomes 64 06 00
    // 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        wav.push_back(char(v & 0xFF));
        wav.push_back(char(v >> 8));
    };
    // At 8000 samples a second, 800 give a tenth of a second of 16-bit mono.
    const uint32_t samples = 800;
    // The size counts what follows the first 8 bytes: 36 of headers plus 1600 of samples, 1636 in
    // all. It must change along with the sample count.
    u32(36 + samples * 2);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    wav += "data";
    u32(samples * 2);
    wav.append(samples * 2, '\0');
    WriteFile(relative, wav);
}

void StoryHarness::WriteHeroes(const std::string& json) { WriteFile("heroes.json", json); }

void StoryHarness::WriteDefaultHeroes() {
    WriteHeroes(R"({"version":1,"storyTag":"tale","StoryHeroes":[
      {"name":"Alex","path":"main","BodyType":"slim","BodyState":"default","FaceState":"normal","HairType":"brown","HairState":"short","Clothes":"shirt"},
      {"name":"Bob","path":"bob","aliases":["Robert"],"BodyType":"big","BodyState":"default","FaceState":"normal","HairType":"black","HairState":"short"},
      {"name":"Narrator","path":"none"},
      {"name":"Mira","path":"mira","overideShowOnLeft":true,"overideShowName":"Mira the Bold","BodyType":"slim","FaceState":"normal"}
    ]})");
}

// The paths repeat the values in WriteDefaultHeroes, such as body type "slim" and state "default",
// so both must change together. Mira gets no pictures here; the street, smile and red dress are
// extras no hero starts with.
void StoryHarness::WriteDefaultArt() {
    WritePicture("background/room.png", art::Gradient(720, 1280, 0x6A4C93FF, 0x1B1B3AFF));
    WritePicture("background/street.png", art::Gradient(720, 1280, 0x4CA3DDFF, 0x2E4A3AFF));
    WritePicture("characters/main/body/slim/default.png", art::FigureLayer("body", 0x3A7BD5FF));
    WritePicture("characters/main/face/slim/normal.png", art::FigureLayer("face", 0));
    WritePicture("characters/main/face/slim/smile.png", art::FigureLayer("face", 0));
    WritePicture("characters/main/hair/brown/short.png", art::FigureLayer("hair", 0x5A3A22FF));
    WritePicture("characters/main/clothes/shirt.png", art::FigureLayer("clothes", 0xD0D0F0FF));
    WritePicture("characters/main/clothes/dress_red.png", art::FigureLayer("clothes", 0xC03030FF));
    WritePicture("characters/bob/body/big/default.png", art::FigureLayer("body", 0x8E5B3AFF));
    WritePicture("characters/bob/face/big/normal.png", art::FigureLayer("face", 0));
    WritePicture("characters/bob/hair/black/short.png", art::FigureLayer("hair", 0x202020FF));
}

void StoryHarness::WriteStatSprites() {
    const std::filesystem::path from = std::filesystem::path(LUMEN_TEST_DATA_DIR) / "sprites";
    std::filesystem::create_directories(StoryDir() / "sprites");
    for (const char* name : {"stats.json", "stats.png"}) {
        std::filesystem::copy_file(from / name, StoryDir() / "sprites" / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

// Returns the last built scene even when the wait ran out, so a non-null result does not prove
// that a frame is ready.
StoryScene* StoryHarness::Load(double maxSeconds) {
    app.LoadScene("Story", {{"story", kStoryTag}});
    StepUntilReady(maxSeconds);
    return scene_;
}

bool StoryHarness::AnswersAwaited() {
    if (http && http->InFlight() > 0) return true;
    // The scene open now: the story may have given way to its wardrobe.
    Scene* active = app.ActiveScene();
    StoryScene* story = active ? active->Find<StoryScene>() : nullptr;
    WardrobeScene* wardrobe = active ? active->Find<WardrobeScene>() : nullptr;
    LoadingService* loader = story ? story->loader.get() : wardrobe ? wardrobe->loader.get() : nullptr;
    // With neither a story nor a wardrobe open, there is nothing to wait for.
    if (!loader) return false;
    return !loader->downloadingSet().empty() || (story && story->spriteSheet && story->spriteSheet->pending());
}

void StoryHarness::Step(double dt) {
    // Every answer comes back through the main-thread queue: wait for its post (a stuck worker
    // gives up after a while, and the test then fails on what it expected).
    MainThreadQueue& queue = app.GetEngine().Queue();
    // Measured on the real clock, since `dt` is game time and does not pass while waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // One posted answer ends the wait even if others are outstanding, so the step can take it up.
    while (AnswersAwaited() && queue.PendingCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        queue.WaitForPosted(50);
    }
    app.Step(dt);
}

void StoryHarness::StepSeconds(double seconds, double dt) {
    // Part frames round up: 0.12 s at 0.05 makes 2.4, so 3 steps. The small subtraction keeps a
    // rounding error just above a whole number from adding a step.
    const int frames = int(std::ceil(seconds / dt - 1e-9));
    for (int i = 0; i < frames; ++i) Step(dt);
}

// Checks before stepping, so a condition already true costs no time, and once more after the last
// step. The limit counts stepped time, not the waits inside Step.
bool StoryHarness::StepUntil(const std::function<bool()>& condition, double maxSeconds, double dt) {
    for (double t = 0; t < maxSeconds; t += dt) {
        if (condition()) return true;
        Step(dt);
    }
    return condition();
}

// A negative mark means "from now on". A caller that acts first passes the count from before its
// action.
bool StoryHarness::StepUntilReady(double maxSeconds, int mark) {
    const int before = mark < 0 ? readyCount : mark;
    return StepUntil([&] { return readyCount > before && scene_ && !controller().IsShowing(); }, maxSeconds);
}

void StoryHarness::TapStory() { app.Tap({540.0f, 1300.0f}); }

void StoryHarness::Advance() {
    if (controller().currentHero().IsTextAppearing()) controller().currentHero().ForceFinishText();
    // Taken before the click: if the frame became ready during the click, a later mark would miss
    // it and wait for another until time ran out.
    const int mark = readyCount;
    controller().ProceedClick();
    StepUntilReady(20.0, mark);
}

void StoryHarness::Choose(int32_t index) {
    const int mark = readyCount;
    controller().currentHero().choiceViewModel->MakeChoice(index);
    // The result is dropped here as in Advance, so a timeout shows up only in what the test checks
    // next.
    StepUntilReady(20.0, mark);
}

std::string StoryHarness::ShownLine() { return controller().currentHero().dialogPanelView->fullText; }

}  // namespace lumen::test
