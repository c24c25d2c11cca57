// Live reload of a story scene that plays a local story folder. Saving the episode's script or
// its sheet rebuilds the graph and shows the same line again when it is still there (found by
// what it shows and where it stands, as the save checker finds it), else the nearest frame with
// a notice naming the line that went. A script with errors is not taken: the old version plays
// on and the banner shows its first error with the line. A saved picture or sound is read again
// and the frame on screen drawn with it. Saves that come in a burst make one reload.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/file_watcher.h"
#include "platform/ui/scene_object.h"
#include "story/frame_match.h"

namespace lumen {

class PreviewOverlay;
class StoryFolder;
class StoryScene;

class LiveReload : public SceneObject {
public:
    struct Options {
        /// A burst of changes has ended when nothing came for this long (seconds, unscaled).
        double quietSeconds = 0.05;
        /// A file that keeps changing is still reloaded this often.
        double maxDelaySeconds = 0.5;
        FileWatcher::Options watcher;
    };

    /// `story`, `folder` and `overlay` must outlive this object (they are of the same scene, or
    /// the session that made it).
    LiveReload(StoryScene& story, const StoryFolder& folder, PreviewOverlay* overlay, Options options);
    LiveReload(StoryScene& story, const StoryFolder& folder, PreviewOverlay* overlay);
    ~LiveReload() override;

    void Start() override;
    void Update(const FrameTime& time) override;
    void OnDestroy() override;

    /// A change the watcher told (main thread).
    void OnFileChanged(const FileChange& change);

    /// Scripts and sheets taken, and scripts refused for their errors (or for being gone).
    int32_t reloads() const { return reloads_; }
    int32_t refused() const { return refused_; }
    /// Pictures and sounds read again.
    int32_t assetReloads() const { return assetReloads_; }
    /// Changes of files the story on screen uses, as the watcher told them.
    int32_t changesSeen() const { return changesSeen_; }
    /// A change waits for its burst to end, or a reload for its files or its frame to be shown.
    bool Busy() const;
    FileWatcher::Backend backend() const;
    /// Raised when the frame of a reload has been shown.
    Event<> Reloaded;

private:
    /// False when the script was not taken (gone, or with errors).
    bool ReloadScript();
    void RequestAssetsThenShow();
    void ShowAgain();
    /// The first error of the script in the banner (the banner goes when there is none).
    void ShowFirstError(const std::vector<std::string>& lines);
    std::optional<FrameFacts> CurrentFacts() const;
    std::string EpisodeFile() const;

    StoryScene& story_;
    const StoryFolder& folder_;
    PreviewOverlay* overlay_;
    Options options_;
    std::unique_ptr<FileWatcher> watcher_;
    SubscriptionId shownSubscription_ = 0;
    SubscriptionId leftSubscription_ = 0;
    /// The frame a notice is about; it goes when another frame is shown.
    int32_t noticeFrame_ = -1;
    std::optional<SubscriptionId> preloadSubscription_;
    bool ready_ = false;
    bool scriptPending_ = false;
    std::set<std::string> assetsPending_;
    double firstChangeAt_ = -1.0;
    double lastChangeAt_ = -1.0;
    bool loadingAssets_ = false;
    bool showPending_ = false;
    bool redrawBackground_ = false;
    bool awaitingShown_ = false;
    int32_t reloads_ = 0;
    int32_t refused_ = 0;
    int32_t assetReloads_ = 0;
    int32_t changesSeen_ = 0;
};

}  // namespace lumen
