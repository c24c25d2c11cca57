/*
 * Sets up everything a story scene needs to play from a local folder: player data, a server over
 * that data, texts, settings and the content path. Create opens the folder, takes in a save if one
 * is given, settles the episode and fills the environment that RegisterScenes later hands to the
 * story scene. OnStoryBuilt then adds the overlay and, if asked for, the live reload to each scene
 * built. The environment and the callbacks point into the session, so it must outlive the scenes.
 */
#include "devtools/preview_session.h"

// [SECTION] making  [SECTION] the save  [SECTION] scenes

#include "content/content_settings.h"
#include "devtools/preview_menu.h"
#include "devtools/preview_overlay.h"
#include "gameplay/story_scene.h"
#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/json_record.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_registry.h"
#include "startup/localization_service.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

// Tells the session when its story scene goes.
class SceneGone : public SceneObject {
public:
    explicit SceneGone(std::function<void()> onGone) : onGone_(std::move(onGone)) {}
    void OnDestroy() override {
        // An empty function is allowed and does nothing.
        if (onGone_) onGone_();
    }

private:
    std::function<void()> onGone_;
};

}  // namespace

// [SECTION] making

PreviewSession::PreviewSession(PreviewOptions options, StoryFolder folder)
    : options_(std::move(options)), folder_(std::move(folder)), server_(data_) {}

Result<std::unique_ptr<PreviewSession>> PreviewSession::Create(PreviewOptions options) {
    Result<StoryFolder> folder = StoryFolder::Open(options.storyDir);
    if (!folder) return Failure{folder.error()};
    std::unique_ptr<PreviewSession> session(new PreviewSession(std::move(options), std::move(*folder)));
    PreviewSession& s = *session;
    const std::string& tag = s.folder_.story.storyTAG;
    s.sceneName_ = s.folder_.folderName;
    s.data_.menuData.StoryData.push_back(s.folder_.story);
    s.server_.prices = s.folder_.prices;
    if (!s.options_.slotFrom.empty()) {
        // Comes before the episode is chosen, because that choice reads the save's episodeName.
        if (Status used = s.UseSave(s.options_.slotFrom); !used) return Failure{used.error()};
    }
    SaveFile& save = s.data_.CurrentSlot(tag).savesData.back();
    // The chosen episode; else the save's; else (a new player) the folder's first.
    std::string episode = !s.options_.episode.empty()   ? UpperTag(s.options_.episode)
                          : s.options_.slotFrom.empty() ? s.folder_.Episodes().front()
                                                        : save.episodeName;
    // Only an episode that was not asked for by name is replaced. A save at an episode without a
    // script falls back to the first one with a note, whereas a chosen episode without a script
    // fails below with the list of those there are.
    if (episode.empty() || (s.options_.episode.empty() && !s.folder_.HasEpisode(episode))) {
        if (!s.options_.slotFrom.empty() && !episode.empty())
            s.folder_.notes.push_back("the save is at " + episode + ", which has no script here; playing " +
                                      s.folder_.Episodes().front());
        episode = s.folder_.Episodes().front();
    }
    if (!s.folder_.HasEpisode(episode)) {
        std::string known;
        for (const std::string& e : s.folder_.Episodes()) known += (known.empty() ? "" : ", ") + e;
        return Failure{s.options_.storyDir.string() + ": no episode " + episode + " (text/" + ToLowerText(episode) +
                       ".ink); the folder has " + known};
    }
    // Goes over to the spelling of the story data, since the save and the scene are given the tag
    // as it is written there.
    for (const StoryEpisodeData& e : s.folder_.story.StoryEpisodes) {
        if (UpperTag(e.episodeTAG) == episode) episode = e.episodeTAG;
    }
    if (save.episodeName != episode) {
        // Another episode than the save's: its beginning, with what the save carries.
        save.episodeName = episode;
        // Reached only when the episode differs; a save already in the chosen episode goes on from
        // its own frame.
        save.currentFrame = 0;
        save.hasStartedEpisode = 0;
        save.hasEndedEpisode = 0;
    }
    s.startEpisode_ = episode;
    s.data_.EnterSave(tag);

    // Files come from the folder and nowhere else.
    s.content_ = ContentSettings::Current();
    s.content_.useLocalPath = true;
    // The content path is the folder above the story's own: for a root of "stories/demo" it is
    // "stories".
    s.content_.localPath = s.folder_.root.parent_path().string();
    s.contentInstalled_.emplace(s.content_);
    if (s.folder_.menuSheet) {
        LocalizationService::AddSheet(*s.folder_.menuSheet, "menu");
        // Remembered so that the destructor removes the "menu" sheet only if this session added
        // it.
        s.menuSheetAdded_ = true;
    }

    auto env = std::make_shared<StorySceneEnvironment>();
    // These are plain pointers to members. The session lives on the heap, so they stay valid when
    // its unique_ptr is handed to the caller.
    env->playerData = &s.data_;
    env->server = &s.server_;
    env->texts = &s.texts_;
    env->settings = &s.settings_;
    env->defaultStoryTag = tag;
    env->forceOnlineHeroes = false;
    PreviewSession* self = &s;
    env->onBuilt = [self](StoryScene& story) { self->OnStoryBuilt(story); };
    s.environment_ = std::move(env);
    return session;
}

PreviewSession::~PreviewSession() {
    // The content settings and the menu sheet reach beyond this object, so both are undone here.
    contentInstalled_.reset();
    if (menuSheetAdded_) LocalizationService::RemoveSheet("menu");
}

void PreviewSession::SetLoadingView(LoadingView* view) { environment_->loadingView = view; }

// [SECTION] the save

Status PreviewSession::UseSave(const fs::path& file) {
    auto text = Files::ReadText(file.string());
    if (!text) return Failure{file.string() + ": cannot be read"};
    auto json = ParseJson(*text);
    if (!json || !json->is_object()) return Failure{file.string() + ": not a JSON object"};
    const std::string& tag = folder_.story.storyTAG;
    std::optional<SaveFile> save;
    // The keys decide what kind of file this is, as both kinds are JSON objects.
    if (json->contains("savesIds")) {
        // A player's data file: the slot of this story (else the first one), as it stands now.
        auto client = RecordFromJsonText<GameClientData>(*text);
        if (!client) return Failure{file.string() + ": not a player's data file"};
        const UserSaveData* slot = nullptr;
        // The loop does not stop at a match, so of two slots of this story the later one is used.
        // Slots without saves are passed over, which keeps back() valid below.
        for (const UserSaveData& s : client->savesIds) {
            if (s.storyTAG == tag && !s.savesData.empty()) slot = &s;
        }
        if (!slot) {
            // No slot of this story has a save, so the first slot that holds one is taken,
            // whatever story it belongs to.
            for (const UserSaveData& s : client->savesIds) {
                if (!s.savesData.empty()) {
                    slot = &s;
                    break;
                }
            }
        }
        if (!slot) return Failure{file.string() + ": holds no save of any story"};
        save = slot->savesData.back();
    } else if (json->contains("episodeName") || json->contains("currentFrame") || json->contains("gameVariables")) {
        save = RecordFromJsonText<SaveFile>(*text);
    }
    if (!save) return Failure{file.string() + ": not a save file (\"episodeName\", \"currentFrame\", ...)"};
    // The save may come from another story's slot, so it is put under this story's tag before it
    // is stored.
    save->storyName = tag;
    // Replaces the slot's last save, the one Create reads next and StartEpisode edits.
    data_.CurrentSlot(tag).savesData.back() = std::move(*save);
    return Ok{};
}

void PreviewSession::StartEpisode(const std::string& episode) {
    UserSaveData& slot = data_.CurrentSlot(folder_.story.storyTAG);
    SaveFile& save = slot.savesData.back();
    // The last save is changed in place: only its position and its started and ended marks are
    // set, and its other fields stay.
    save.episodeName = episode;
    save.currentFrame = 0;
    save.hasStartedEpisode = 1;
    save.hasEndedEpisode = 0;
    data_.UpdateGameClient();
}

// [SECTION] scenes

void PreviewSession::RegisterScenes() {
    RegisterStoryScene(environment_, sceneName_);
    PreviewSession* self = this;
    RegisterScene(kMenuScene, [self](Scene& scene) {
        scene.Add<PreviewOverlay>(scene.Root(), &self->texts_);
        scene.Add<PreviewMenu>(scene, *self);
    });
}

void PreviewSession::OnStoryBuilt(StoryScene& story) {
    Scene& scene = story.GetScene();
    story_ = &story;
    // Comes before the live reload, which is given the overlay to show its errors and notices on.
    overlay_ = &scene.Add<PreviewOverlay>(scene.Root(), &texts_);
    liveReload_ = options_.liveReload ? &scene.Add<LiveReload>(story, folder_, overlay_, options_.reload) : nullptr;
    // The three pointers are to objects that go with the scene. Clearing them as it is destroyed
    // keeps the session from holding on to a scene that is gone.
    scene.Add<SceneGone>([this] {
        story_ = nullptr;
        liveReload_ = nullptr;
        overlay_ = nullptr;
    });
}

}  // namespace lumen
