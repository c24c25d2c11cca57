// A story folder in a temporary folder and a preview of it on the headless engine. Files are
// saved the way editors save them (a temporary file renamed over the old one); the tests wait
// for the file watcher's report of each save, then step the manual clock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "content/content_settings.h"
#include "devtools/preview_session.h"
#include "platform/headless/headless_app.h"
#include "platform/image.h"
#include "test_files.h"

namespace lumen::devtools_test {

/// Alex and Bob speak without pictures; the first section shows background "room".
constexpr const char* kEpisode = R"(=== start ===
#F, room
Alex: The first line.
Bob: The second line.
Alex: The third line.
Bob: Going on.
* [Left]
    Alex: Left it is.
* [Right;101]
    Alex: Right it is.
-
Bob: The end of it.
#X, 1
)";

class PreviewFixture {
public:
    PreviewFixture();
    ~PreviewFixture();

    const std::filesystem::path& storyDir() const { return storyDir_; }
    /// Saves a file of the story folder: written beside it, then renamed over it.
    void Save(const std::string& relative, const std::string& text);
    void SavePicture(const std::string& relativePng, const Image& image);
    static Image Plain(uint32_t rgba);

    /// Makes the session and loads the story scene up to its first line; false when it fails.
    bool Start(PreviewOptions options = {});
    PreviewSession& session() { return *session_; }
    LiveReload& reload() { return *session_->liveReload(); }

    /// One frame of 0.1 s, after the answers for files the folder lacks have come.
    void Step(double dt = 0.1);
    bool StepUntil(const std::function<bool()>& condition, double maxSeconds = 30.0);
    /// Taps the line on screen away and steps until the next frame is ready.
    bool Advance();
    /// Waits for the watcher to report `count` changes of the story's files in all.
    bool WaitForChanges(int32_t count);
    /// Waits for the next save's report, then steps until its reload has been shown.
    bool AfterSave(const std::function<void()>& save);

    /// The line on screen (the current speaker's dialogue panel).
    std::string ShownLine();
    int32_t CurrentFrameId();

    HeadlessApp app;
    std::string failure;
    int32_t reloadsShown = 0;

private:
    testing::TempFolder content_;
    std::filesystem::path storyDir_;
    std::unique_ptr<PreviewSession> session_;
    // The small pictures while the fixture lives.
    ContentSettings lowQuality_;
    std::optional<ContentSettings::Installation> lowQualityInstalled_;
};

}  // namespace lumen::devtools_test
