// A preview of a local story folder: the story scene plays the folder's files with no game
// server (the player's records live in memory, prices and achievements are answered locally,
// and the screen says "preview"), starting at the chosen episode, from a given save or as a new
// player, with live reload of what the writer saves. "Menu" is the list of the folder's
// episodes. One session per run; it outlives the scenes it registers.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "content/content_settings.h"
#include "devtools/live_reload.h"
#include "devtools/story_folder.h"
#include "gameplay/local_player_data.h"
#include "gameplay/local_story_server.h"
#include "gameplay/localization_texts.h"
#include "gameplay/scene_settings.h"
#include "platform/result.h"

namespace lumen {

class LoadingView;
class PreviewOverlay;
class StoryScene;
struct StorySceneEnvironment;

struct PreviewOptions {
    std::filesystem::path storyDir;
    /// The episode to start at; empty: the save's (with slotFrom), else the first of the folder.
    std::string episode;
    /// A save file (one saved episode) or a player's data file (user_data.json: the story's
    /// slot is taken) to start from; empty: a new player.
    std::filesystem::path slotFrom;
    bool liveReload = true;
    LiveReload::Options reload;
};

class PreviewSession {
public:
    static constexpr const char* kMenuScene = "Menu";

    /// Reads the folder and the save; the failure tells the writer what is wrong.
    static Result<std::unique_ptr<PreviewSession>> Create(PreviewOptions options);
    ~PreviewSession();
    PreviewSession(const PreviewSession&) = delete;
    PreviewSession& operator=(const PreviewSession&) = delete;

    /// Registers the story's scene under sceneName() and "Menu".
    void RegisterScenes();
    const std::string& sceneName() const { return sceneName_; }
    /// The episode the story scene loads first.
    const std::string& startEpisode() const { return startEpisode_; }

    /// Puts the slot at the beginning of `episode` (what was set so far stays) for the next
    /// load of the story scene.
    void StartEpisode(const std::string& episode);

    const StoryFolder& folder() const { return folder_; }
    LocalPlayerData& data() { return data_; }
    LocalStoryServer& server() { return server_; }
    FixedSceneSettings& settings() { return settings_; }
    const std::shared_ptr<StorySceneEnvironment>& environment() const { return environment_; }
    /// The shared loading screen of the program (none by default).
    void SetLoadingView(LoadingView* view);

    /// The story scene loaded now, its live reload and its overlay; nullptr when none is.
    StoryScene* story() const { return story_; }
    LiveReload* liveReload() const { return liveReload_; }
    PreviewOverlay* overlay() const { return overlay_; }

private:
    explicit PreviewSession(PreviewOptions options, StoryFolder folder);
    Status UseSave(const std::filesystem::path& file);
    void OnStoryBuilt(StoryScene& story);

    PreviewOptions options_;
    StoryFolder folder_;
    LocalPlayerData data_;
    LocalStoryServer server_;
    LocalizationTexts texts_;
    FixedSceneSettings settings_;
    std::shared_ptr<StorySceneEnvironment> environment_;
    std::string sceneName_;
    std::string startEpisode_;
    bool menuSheetAdded_ = false;
    // The program's content settings with files from the folder, in use while the session lives.
    ContentSettings content_;
    std::optional<ContentSettings::Installation> contentInstalled_;
    StoryScene* story_ = nullptr;
    LiveReload* liveReload_ = nullptr;
    PreviewOverlay* overlay_ = nullptr;
};

}  // namespace lumen
