/*
 * Takes saved files of the story folder to a frame drawn anew, in stages that Update moves along.
 * The watcher's callback only marks what is pending and when it came; once the folder is quiet,
 * Update rebuilds the script graph, makes the loader forget changed assets and starts a preload.
 * Its completion sets showPending_, and ShowAgain then hands a trimmed copy of the current frame
 * to the view model. FrameReady closes the round by raising Reloaded. Changes that come in during
 * a load or before the first frame stay pending for a later round.
 */
#include "devtools/live_reload.h"

// [SECTION] life  [SECTION] changes  [SECTION] the script  [SECTION] files and showing

#include <algorithm>
#include <chrono>

#include "content/asset_request_builder.h"
#include "content/loading_service.h"
#include "devtools/preview_overlay.h"
#include "devtools/preview_texts.h"
#include "devtools/story_folder.h"
#include "gameplay/game_builder.h"
#include "gameplay/game_state_view_model.h"
#include "gameplay/story_scene.h"
#include "gameplay/views/background_view.h"
#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/ui/engine.h"
#include "platform/ui/frame_time.h"
#include "state/game_state_model.h"
#include "state/save_manager.h"
#include "story/frame_former_service.h"
#include "story/macros.h"
#include "story/story_checker.h"
#include "story/text_utils.h"
#include "story/tokenization_service.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

// The size test comes first because the sizes are unsigned: a text shorter than `end` would make
// the subtraction wrap round.
bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The loader's key of a picture or sound of the folder ("background/room_d1024.png" is
// "background/room.png"), or "" for a file the game never asks for.
std::string AssetKey(const std::string& relative) {
    const fs::path path(relative);
    const std::string name = path.filename().string();
    // Hidden files and the "~" copies editors leave get the empty key, which makes OnFileChanged
    // ignore them.
    if (name.empty() || name.front() == '.' || name.back() == '~') return {};
    const std::string extension = path.extension().string();
    if (extension == ".wav" || extension == ".mjpeg") return relative;
    if (extension != ".png" && extension != ".jpg" && extension != ".jpeg") return {};
    std::string stem = path.stem().string();
    // Both suffixes are tried in this order on the same stem, so "room_d512_d1024" becomes "room",
    // while "room_d1024_d512" loses only its last suffix.
    for (std::string_view size : {"_d1024", "_d512"}) {
        if (EndsWith(stem, size)) stem.resize(stem.size() - size.size());
    }
    const fs::path parent = path.parent_path();
    return (parent.empty() ? fs::path(stem + extension) : parent / (stem + extension)).generic_string();
}

std::vector<std::string> ScriptLines(std::string text) {
    // Editors may save a byte order mark; the game's text decoding drops it.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    // Both the checker and the graph builder are given lines split here, so a diagnostic's line
    // number means the same line in both.
    return GameBuilder::SplitLines(text);
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// [SECTION] life

LiveReload::LiveReload(StoryScene& story, const StoryFolder& folder, PreviewOverlay* overlay, Options options)
    : story_(story), folder_(folder), overlay_(overlay), options_(options) {}

LiveReload::LiveReload(StoryScene& story, const StoryFolder& folder, PreviewOverlay* overlay)
    : LiveReload(story, folder, overlay, Options{}) {}

// Members are destroyed in reverse order of declaration, which would take assetsPending_ away
// before watcher_, whose callback inserts into it. Dropping the watcher here avoids that order;
// after OnDestroy it is already null.
LiveReload::~LiveReload() { watcher_.reset(); }

void LiveReload::Start() {
    watcher_ = std::make_unique<FileWatcher>(
        GetEngine().Queue(), [this](const FileChange& change) { OnFileChanged(change); }, options_.watcher);
    // A folder that cannot be watched is only logged, and the story plays without it.
    if (Status watched = watcher_->WatchTree(folder_.root); !watched) DebugLog::Warning(watched.error());
    // -1 means that no notice is tied to a frame. With a notice about frame 12, showing 12 again
    // leaves the banner up; showing 13 hides it and sets the field back to -1.
    leftSubscription_ = story_.gameStateViewModel->FrameShown.Subscribe([this](const StoryFrame& frame) {
        if (noticeFrame_ >= 0 && frame.id != noticeFrame_ && overlay_) overlay_->HideNotice();
        if (frame.id != noticeFrame_) noticeFrame_ = -1;
    });
    shownSubscription_ = story_.gameStateViewModel->FrameReady.Subscribe([this](const StoryFrame&) {
        // The first ready frame opens the gate in Update. Until then changes are only collected,
        // so no reload starts while the scene is still coming up.
        if (!ready_) {
            ready_ = true;
            // The script as it was loaded may already hold errors: the game plays it anyway.
            if (auto text = Files::ReadText(folder_.ScriptPath(story_.gameBuilder->currentEpisode()).string()))
                ShowFirstError(ScriptLines(std::move(*text)));
        }
        // Only ShowAgain sets this flag, so ordinary frames raise nothing. It is cleared before
        // the event so that a listener that calls Busy no longer sees this stage.
        if (awaitingShown_) {
            awaitingShown_ = false;
            Reloaded.Raise();
        }
    });
}

void LiveReload::OnDestroy() {
    watcher_.reset();
    story_.gameStateViewModel->FrameReady.Unsubscribe(shownSubscription_);
    story_.gameStateViewModel->FrameShown.Unsubscribe(leftSubscription_);
    // This subscription exists only while a preload runs, hence the optional; the callback
    // captures this object and must not stay behind in the loader.
    if (preloadSubscription_) story_.loader->OnPreloadComplete.Unsubscribe(*preloadSubscription_);
    preloadSubscription_.reset();
}

// Covers each stage from the first noted change to the frame being ready again. A change noted
// before the first frame counts as well.
bool LiveReload::Busy() const {
    return scriptPending_ || !assetsPending_.empty() || loadingAssets_ || showPending_ || awaitingShown_;
}

FileWatcher::Backend LiveReload::backend() const {
    // Polling is also the answer before Start and after OnDestroy, when there is no watcher to
    // ask.
    return watcher_ ? watcher_->backend() : FileWatcher::Backend::Polling;
}

std::string LiveReload::EpisodeFile() const {
    return "text/" + ToLowerText(story_.gameBuilder->currentEpisode()) + ".ink";
}

// [SECTION] changes

void LiveReload::OnFileChanged(const FileChange& change) {
    // Nobody knows which files a lost event was about, so the script is read again and the empty
    // key stands for all cached assets. It cannot clash with a real entry, as empty results of
    // AssetKey are not inserted.
    if (change.kind == FileChangeKind::Lost) {
        scriptPending_ = true;
        assetsPending_.insert("");
    } else {
        // Lower case on both sides makes the comparison below ignore how the file name is spelled;
        // the asset key comes out in lower case too.
        const std::string relative = ToLowerText(change.path.lexically_relative(folder_.root).generic_string());
        // The relative path starts with ".." for a file outside the root, and is empty when none
        // can be formed.
        if (relative.empty() || relative.compare(0, 2, "..") == 0) return;
        const std::string episode = ToLowerText(story_.gameBuilder->currentEpisode());
        // The kind of change is not asked here, as ReloadScript reports a script that is gone. An
        // asset counts only when it was changed. Texts of other episodes have no asset key and end
        // in the return below.
        if (relative == "text/" + episode + ".ink" || relative == "text/" + episode + ".tsv") {
            scriptPending_ = true;
        } else if (std::string key = AssetKey(relative); !key.empty() && change.kind == FileChangeKind::Changed) {
            assetsPending_.insert(std::move(key));
        } else {
            return;
        }
    }
    ++changesSeen_;
    const double now = GetEngine().Clock().unscaledTime();
    // The first time stays put for the whole burst and bounds the total delay, while the last one
    // moves with each change.
    if (firstChangeAt_ < 0) firstChangeAt_ = now;
    lastChangeAt_ = now;
}

void LiveReload::Update(const FrameTime& time) {
    GameStateViewModel& vm = *story_.gameStateViewModel;
    // A preload may finish while the view model is still showing a frame; its result is picked up
    // here once that is over.
    if (showPending_ && !vm.IsShowing()) ShowAgain();
    if (!ready_ || loadingAssets_ || showPending_ || (!scriptPending_ && assetsPending_.empty())) return;
    const double now = time.unscaledTime;
    // With the default options, changes at 10.00 and 10.03 are taken at 10.08. If they keep coming
    // every 0.02 s, the second test ends the wait at 10.50.
    if (now - lastChangeAt_ < options_.quietSeconds && now - firstChangeAt_ < options_.maxDelaySeconds) {
        // A still screen gets no frames of its own: the moment the folder has been quiet long
        // enough is asked for.
        GetEngine().RequestFrameAt(
            std::min(lastChangeAt_ + options_.quietSeconds, firstChangeAt_ + options_.maxDelaySeconds));
        return;
    }
    // Times and pending marks are emptied before the work starts, so a change noted later opens a
    // burst of its own.
    firstChangeAt_ = lastChangeAt_ = -1.0;
    const bool script = std::exchange(scriptPending_, false);
    const std::set<std::string> assets = std::exchange(assetsPending_, {});
    const bool rebuilt = script && ReloadScript();
    if (!assets.empty()) {
        for (const std::string& key : assets) {
            if (key.empty()) {
                // Events were lost: everything the folder gave is read again.
                std::vector<std::string> all;
                // The paths are copied first, so that ForgetAsset is not called while the loop
                // still walks the loader's cache.
                for (const auto& [path, asset] : story_.loader->assetCache()) all.push_back(path);
                for (const std::string& path : all) story_.loader->ForgetAsset(path);
            } else {
                story_.loader->ForgetAsset(key);
            }
        }
        // Counts rounds, not files: three pictures saved in one burst add one.
        ++assetReloads_;
        redrawBackground_ = true;
    }
    // A refused script with no changed asset stops here, and the frame on screen is left alone.
    if (rebuilt || !assets.empty()) RequestAssetsThenShow();
}

// [SECTION] the script

void LiveReload::ShowFirstError(const std::vector<std::string>& lines) {
    std::vector<StoryDiagnostic> diagnostics = StoryChecker::Check(lines);
    size_t errors = 0;
    // Points into `diagnostics`, which must not be changed while this is in use.
    const StoryDiagnostic* first = nullptr;
    for (const StoryDiagnostic& d : diagnostics) {
        if (d.severity != DiagnosticSeverity::Error) continue;
        if (!first) first = &d;
        ++errors;
        DebugLog::Warning("live reload: " + StoryChecker::Format(EpisodeFile(), d));
    }
    if (!first) {
        if (overlay_) overlay_->ClearError();
        return;
    }
    std::string detail = StoryChecker::Format(EpisodeFile(), *first);
    // Three errors give the first one's text followed by " (+2)"; the log has all three.
    if (errors > 1) detail += " (+" + std::to_string(errors - 1) + ")";
    if (overlay_) overlay_->ShowError(preview_texts::kScriptError, detail);
}

// Whatever can refuse the script comes before the first change of state, so a refusal leaves the
// graph, the sheet and the current frame as they were.
bool LiveReload::ReloadScript() {
    const auto started = std::chrono::steady_clock::now();
    const std::string episode = story_.gameBuilder->currentEpisode();
    auto text = Files::ReadText(folder_.ScriptPath(episode).string());
    if (!text) {
        ++refused_;
        DebugLog::Warning("live reload: " + EpisodeFile() + " is gone; the version read before plays on");
        if (overlay_) overlay_->ShowError(preview_texts::kScriptGone, EpisodeFile());
        return false;
    }
    std::vector<std::string> lines = ScriptLines(std::move(*text));
    std::vector<StoryDiagnostic> diagnostics = StoryChecker::Check(lines);
    for (const StoryDiagnostic& d : diagnostics) {
        if (d.severity != DiagnosticSeverity::Error) continue;
        ++refused_;
        ShowFirstError(lines);
        DebugLog::Warning("live reload: " + EpisodeFile() + " has errors; the version read before plays on");
        return false;
    }

    // Where the story stands now, in the version on screen.
    const std::optional<FrameFacts> old = CurrentFacts();
    if (story_.environment().texts) {
        ISceneTexts& texts = *story_.environment().texts;
        // The old sheet goes even when the file is no longer there; a missing sheet does not
        // refuse the script.
        texts.RemoveSheet("currentEpisode");
        if (auto sheet = Files::ReadText(folder_.SheetPath(episode).string())) texts.AddSheet(*sheet, "currentEpisode");
    }
    // The facts of the old frame had to be collected before this call, because the matcher below
    // reads FrameFormerService::frames again for the new graph.
    story_.gameBuilder->SetUpScript(lines);

    GameStateModel& state = *story_.gameState;
    std::string place = "the first frame";
    if (old) {
        const FrameMatcher matcher(CollectFrameFacts(FrameFormerService::frames, *story_.tokenizer));
        const FrameMatcher::Found found = matcher.Locate(*old);
        if (found.frame) {
            // An id of the old graph says nothing about the new one, so the id is taken from the
            // frame the matcher found.
            state.currentFrameId = found.frame->id;
            place = "line " + std::to_string(found.frame->line);
            if (!found.sameLine) {
                const std::string gone = EpisodeFile() + ":" + std::to_string(old->line) + " " + old->shown;
                if (overlay_) overlay_->ShowNotice(preview_texts::kLineGone, gone);
                // Ties the notice to the frame about to be shown, so that the FrameShown handler
                // does not hide it at once.
                noticeFrame_ = found.frame->id;
                DebugLog::Info("live reload: the line " + gone + " is gone; going on from line " +
                               std::to_string(found.frame->line));
            }
        }
    }
    state.GetCurrentFrame();
    if (story_.saveManager) story_.saveManager->UpdateSaveFile();
    if (overlay_) overlay_->ClearError();
    ++reloads_;
    DebugLog::Info("live reload: " + EpisodeFile() + " taken in " + std::to_string(int(Milliseconds(started))) +
                   " ms, at " + place);
    return true;
}

std::optional<FrameFacts> LiveReload::CurrentFacts() const {
    const int32_t current = story_.gameState->currentFrameId;
    for (FrameFacts& facts : CollectFrameFacts(FrameFormerService::frames, *story_.tokenizer)) {
        if (facts.id == current) return std::move(facts);
    }
    // No frame has the current id; ReloadScript then skips the search for a matching line.
    return std::nullopt;
}

// [SECTION] files and showing

void LiveReload::RequestAssetsThenShow() {
    LoadingService& loader = *story_.loader;
    std::vector<AssetRequest> requests = AssetRequestBuilder::BuildRequestsFromFrames(0);
    // Taken before the vector is moved into the call below, where its size could no longer be
    // relied on.
    const auto count = int32_t(requests.size());
    loadingAssets_ = true;
    if (preloadSubscription_) loader.OnPreloadComplete.Unsubscribe(*preloadSubscription_);
    // The preload may complete inside StartPreload, so the subscription and loadingAssets_ are set
    // before it starts. The handler needs the stored id to remove itself, and leaves the drawing
    // to the check below or to Update.
    preloadSubscription_ = loader.OnPreloadComplete.Subscribe([this] {
        story_.loader->OnPreloadComplete.Unsubscribe(*preloadSubscription_);
        preloadSubscription_.reset();
        loadingAssets_ = false;
        showPending_ = true;
    });
    loader.InitializeAssetRequests(std::move(requests), count);
    loader.StartPreload();
    // Files read at once leave nothing to wait for.
    if (showPending_ && !story_.gameStateViewModel->IsShowing()) ShowAgain();
}

void LiveReload::ShowAgain() {
    showPending_ = false;
    GameStateViewModel& vm = *story_.gameStateViewModel;
    if (redrawBackground_) {
        redrawBackground_ = false;
        if (story_.backgroundView && !vm.m_background.empty()) story_.backgroundView->SwitchBackground(vm.m_background);
    }
    std::shared_ptr<StoryFrame> frame = story_.gameState->GetCurrentFrame();
    // Leaving before awaitingShown_ is set keeps Busy from waiting for a frame that will not come.
    if (!frame) return;
    // The frame is shown as it is now, but what it did when it was reached is not done again:
    // its extra screens (a title, a video, a mini-game, the end panel) and the tags whose
    // effect is not on screen (achievements, a look unlocked in the wardrobe).
    auto shown = std::make_shared<StoryFrame>(*frame);
    // Only the copy is trimmed; the story's own frame keeps its tags for the next time it is
    // reached.
    shown->sfvm.extraScreens.clear();
    std::erase_if(shown->macroses, [](const std::shared_ptr<Macros>& macro) {
        return dynamic_cast<const AchievementMacros*>(macro.get()) ||
               dynamic_cast<const AchievementProposedMacros*>(macro.get()) ||
               dynamic_cast<const OpenClothesMacros*>(macro.get());
    });
    // Set before the call, since FrameReady may be raised within it and its handler reads the
    // flag.
    awaitingShown_ = true;
    vm.OnFrameChanged(shown);
}

}  // namespace lumen
