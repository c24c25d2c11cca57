/*
 * Builds a small story on disk, plays it on the headless engine and lets tests edit its files
 * while it runs. The constructor writes the folder, Start makes the session and loads the scene,
 * and the other methods need a successful Start. Two clocks are involved: file reports and loader
 * answers are awaited in real time with a deadline, while the game moves only through Step.
 * AfterSave joins the two, first waiting for the report and then stepping until the reload
 * counters show a result.
 */
#include "preview_fixture.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "content/content_settings.h"
#include "content/loading_service.h"
#include "gameplay/game_state_view_model.h"
#include "gameplay/story_scene.h"
#include "gameplay/views/dialog_panel_view.h"
#include "gameplay/views/hero_view_model.h"
#include "platform/codec/png_codec.h"
#include "state/game_state_model.h"

namespace lumen::devtools_test {
namespace {

namespace fs = std::filesystem;

HeadlessOptions Options() {
    HeadlessOptions options;
    options.keepAudioOutput = false;
    return options;
}

constexpr const char* kHeroes = R"({"version":1,"storyTag":"PREVIEWTALE","StoryHeroes":[
  {"name":"Alex","path":"none"},
  {"name":"Bob","path":"none"}
]})";

}  // namespace

PreviewFixture::PreviewFixture() : app(Options()) {
    // Set before the first SavePicture, which writes relative to this folder.
    storyDir_ = content_.path() / "release" / "lumenhall" / "previewtale";
    content_.Write("release/lumenhall/previewtale/heroes.json", kHeroes);
    content_.Write("release/lumenhall/previewtale/text/s1e1.ink", kEpisode);
    content_.Write("release/lumenhall/previewtale/text/s1e2.ink", "Alex: The second episode.\n#X, 1\n");
    // The price belongs to the option [Right;101] of the episode text.
    content_.Write("server/prices.json", R"({"choicePrices": {"101": 15}})");
    SavePicture("background/room.png", Plain(0x3050A0FF));
    // The small pictures: animated backgrounds, which no folder here has, are then not asked for.
    lowQuality_.textureSetting = [] { return false; };
    lowQualityInstalled_.emplace(lowQuality_);
}

// The scenes go first, while the session they were registered by still exists, and the picture
// setting goes last. Left to the members' own order, the setting would be taken away before the
// session.
PreviewFixture::~PreviewFixture() {
    app.Scenes().UnloadAll();
    session_.reset();
    lowQualityInstalled_.reset();
}

// The colour is read from the highest byte down: 0x3050A0FF gives red 0x30, green 0x50, blue 0xA0
// and alpha 0xFF.
Image PreviewFixture::Plain(uint32_t rgba) {
    Image image;
    image.width = 64;
    image.height = 96;
    image.pixels.resize(size_t(image.width * image.height) * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = uint8_t(rgba >> 24);
        image.pixels[i + 1] = uint8_t(rgba >> 16);
        image.pixels[i + 2] = uint8_t(rgba >> 8);
        image.pixels[i + 3] = uint8_t(rgba);
    }
    return image;
}

void PreviewFixture::Save(const std::string& relative, const std::string& text) {
    const fs::path file = storyDir_ / relative;
    fs::create_directories(file.parent_path());
    // The temporary file lies in the same folder, so the rename stays on one file system and the
    // script's name never stands for a half-written file.
    const fs::path temp = file.parent_path() / ("." + file.filename().string() + ".tmp");
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before it is renamed.
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << text;
    fs::rename(temp, file);
}

void PreviewFixture::SavePicture(const std::string& relativePng, const Image& image) {
    auto bytes = PngCodec::Encode(image);
    const std::string data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    std::string big = relativePng, small = relativePng;
    // Swaps the four characters of ".png" for a size suffix: "background/room.png" becomes
    // "room_d1024.png" and "room_d512.png". The name passed in must therefore end in such an
    // extension.
    big.replace(big.size() - 4, 4, "_d1024.png");
    small.replace(small.size() - 4, 4, "_d512.png");
    Save(big, data);
    Save(small, data);
}

bool PreviewFixture::Start(PreviewOptions options) {
    options.storyDir = storyDir_;
    auto made = PreviewSession::Create(std::move(options));
    if (!made) {
        failure = made.error();
        return false;
    }
    session_ = std::move(*made);
    // Set before the scene is loaded, so its first line already appears without the typing effect.
    session_->settings().textTyping = false;
    session_->RegisterScenes();
    app.LoadScene(session_->sceneName());
    if (!session_->story()) return false;
    // Counts the reloads announced by the event; AfterSave compares this number to tell that a new
    // version has been shown.
    if (LiveReload* reload = session_->liveReload()) reload->Reloaded.Subscribe([this] { ++reloadsShown; });
    // Ready means that a line is there and the view has finished showing it.
    return StepUntil([this] {
        StoryScene* story = session_->story();
        return story && !ShownLine().empty() && !story->gameStateViewModel->IsShowing();
    });
}

void PreviewFixture::Step(double dt) {
    // A file the folder lacks is asked of no server, on a worker thread: its answer is an event
    // to wait for before game time moves on.
    StoryScene* story = session_ ? session_->story() : nullptr;
    // Real time, because the answer comes from another thread. The deadline keeps a lost answer
    // from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (story && !story->loader->downloadingSet().empty() && app.GetEngine().Queue().PendingCount() == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        app.GetEngine().Queue().WaitAndRun(100);
    }
    app.Step(dt);
}

// The condition is tested before each step and once more after the last, so nothing moves if it
// already holds. The count of 0.1 matches the default step, making the default limit about 300
// steps.
bool PreviewFixture::StepUntil(const std::function<bool()>& condition, double maxSeconds) {
    for (double t = 0; t < maxSeconds; t += 0.1) {
        if (condition()) return true;
        Step();
    }
    return condition();
}

bool PreviewFixture::Advance() {
    GameStateViewModel& vm = *session_->story()->gameStateViewModel;
    // Read before the tap, so that the change of frame can be recognised afterwards.
    const int32_t before = CurrentFrameId();
    vm.ProceedClick();
    return StepUntil([&] { return CurrentFrameId() != before && !vm.IsShowing(); });
}

// Runs the event queue without stepping the game, so no game time passes while waiting. The count
// is a total since the start, so callers add to a number they read before saving.
bool PreviewFixture::WaitForChanges(int32_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (reload().changesSeen() < count && std::chrono::steady_clock::now() < deadline)
        app.GetEngine().Queue().WaitAndRun(100);
    return reload().changesSeen() >= count;
}

bool PreviewFixture::AfterSave(const std::function<void()>& save) {
    // The three counters are read before the save; read later, they might already include its
    // result.
    const int32_t seen = reload().changesSeen();
    const int32_t shown = reloadsShown;
    const int32_t refused = reload().refused();
    save();
    if (!WaitForChanges(seen + 1)) return false;
    // Not being busy is not enough, as the reload may not have begun yet; one of the counters must
    // have risen too.
    return StepUntil([&] { return !reload().Busy() && (reloadsShown > shown || reload().refused() > refused); });
}

std::string PreviewFixture::ShownLine() {
    StoryScene* story = session_->story();
    // Outside the story scene, as in the menu, there is no line, so a wait on this text can run on
    // through a change of scene.
    if (!story) return {};
    return story->gameStateViewModel->currentHero().dialogPanelView->fullText;
}

int32_t PreviewFixture::CurrentFrameId() { return session_->story()->gameState->currentFrameId; }

}  // namespace lumen::devtools_test
