// A story scene on the headless engine, loading its episode from a temporary content folder
// with the real loader, with local player data. Tests step the manual clock and read the views.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/content_settings.h"
#include "counting_http_client.h"
#include "gameplay/local_player_data.h"
#include "gameplay/scene_texts.h"
#include "gameplay/story_scene.h"
#include "platform/headless/headless_app.h"
#include "platform/image.h"
#include "server/logs_manager.h"
#include "server/server_data_owner.h"
#include "test_files.h"

namespace lumen::test {

/// Remote events as sent (type, data JSON).
class RecordingTransport : public LogTransport {
public:
    std::vector<std::pair<LogType, std::string>> sent;
    void SendPostRequest(LogType type, const std::string& dataJson) override { sent.emplace_back(type, dataJson); }
    std::vector<std::string> Of(LogType type) const;
};

/// Pictures drawn in code and written as PNG files.
namespace art {
Image Gradient(int w, int h, uint32_t top, uint32_t bottom);
/// A standing figure: body, face or hair layer of a simple character, full-size layers.
Image FigureLayer(const std::string& layer, uint32_t color, int w = 500, int h = 750);
void WritePng(const std::filesystem::path& file, const Image& image);
}  // namespace art

/// Every key is its own text unless a translation for it was given.
class TranslatedTexts : public ISceneTexts {
public:
    std::string GetText(const std::string& key) const override {
        auto it = translations.find(key);
        return it == translations.end() ? key : it->second;
    }
    void AddSheet(const std::string&, const std::string&) override {}
    void RemoveSheet(const std::string&) override {}
    std::map<std::string, std::string> translations;
};

/// For the game server on loopback: a player-data owner that keeps the scene's player data in step.
class SceneOwner : public ServerDataOwner {
public:
    explicit SceneOwner(LocalPlayerData& data) : data_(data) {}
    void ReplaceProfilePrivateData(ProfilePrivateData) override {}
    void ReplaceProfilePublicData(ProfilePublicData) override {}
    void ReplaceGameServerData(GameServerData d) override {
        data_.serverData = std::move(d);
        ++fetches;
    }
    void ReplaceGameClientData(GameClientData d) override { data_.clientData = std::move(d); }
    GameClientData& ClientData() override { return data_.clientData; }
    const ProfilePublicData& ProfilePublic() const override { return publicData_; }
    ProfilePrivateData& ProfilePrivate() override { return privateData_; }
    void ClearConnectionProblem() override { data_.connectionErrorsCount = 0; }
    void AddConnectionProblem(const std::string&) override { ++data_.connectionErrorsCount; }
    void ShowUpdateScreen() override {}
    void DeleteLocalUserData() override {}
    void SetFullReload() override {}
    void LoadStartScene() override {}
    void RemoveOwnerAndRestart() override {}
    int fetches = 0;

private:
    LocalPlayerData& data_;
    ProfilePublicData publicData_;
    ProfilePrivateData privateData_;
};

class StoryHarness {
public:
    static constexpr const char* kStoryTag = "tale";
    static constexpr const char* kStoryFolder = "Tale";

    /// The engine's screen in pixels (the stage keeps its portrait shape inside it).
    explicit StoryHarness(int32_t screenWidth = 1080, int32_t screenHeight = 1920);
    ~StoryHarness();

    /// The story's folder under the content root (where heroes.json and text/ go).
    std::filesystem::path StoryDir() const { return content_ / kStoryFolder; }
    void WriteFile(const std::string& relative, const std::string& text);
    /// A picture in the story folder, under the name the graphics setting reads.
    void WritePicture(const std::string& relativePng, const Image& image);
    void WriteScript(const std::string& episode, const std::string& script);
    /// A short silent mono WAV (music, sounds) in the story folder.
    void WriteSilentWav(const std::string& relative);
    void WriteHeroes(const std::string& json);
    /// Standard characters: Alex (the player's, path main), Bob (right), Narrator (path none).
    void WriteDefaultHeroes();
    void WriteDefaultArt();
    /// The stat icons of tests/gameplay/data/sprites (a green "Strength", a magenta "Heart")
    /// as the story's sprite sheet.
    void WriteStatSprites();

    /// Loads the story scene and steps until the first frame is ready (or `maxSeconds` pass).
    StoryScene* Load(double maxSeconds = 20.0);
    /// Steps until the controller has finished showing a frame with taps open or options up
    /// (a frame after the `mark`-th one; by default after the frames shown so far).
    bool StepUntilReady(double maxSeconds = 20.0, int mark = -1);
    bool StepUntil(const std::function<bool()>& condition, double maxSeconds = 20.0, double dt = 0.1);
    /// One frame, after the answers on their way (downloads of missing files, the story's
    /// sprite sheet, exchanges of `http`) have come back, so that game time does not run ahead
    /// of the worker threads.
    void Step(double dt = 0.1);
    void StepSeconds(double seconds, double dt = 0.1);
    /// A tap on the story (not on a button).
    void TapStory();
    /// Completes typing and moves on until the next frame is ready.
    void Advance();
    /// Takes an option of the current choice frame (list index, or -1 for the shown one).
    void Choose(int32_t index);

    StoryScene& scene() { return *scene_; }
    GameStateViewModel& controller() { return *scene_->gameStateViewModel; }
    SaveFile* CurrentSave() { return data.GetCurrentEpisodeSaveFile(kStoryTag); }
    UserSaveData& Slot() { return data.CurrentSlot(kStoryTag); }
    /// The line now shown by the current speaker's place.
    std::string ShownLine();

    HeadlessApp app;
    LocalPlayerData data;
    TranslatedTexts texts;
    FixedSceneSettings settings;
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
    std::shared_ptr<StorySceneEnvironment> env;
    /// The game server's client where a test talks to one; Step waits for its answers.
    std::shared_ptr<testing::CountingHttpClient> http;
    /// Installed while the harness lives: the story's files come from the content folder.
    std::shared_ptr<ContentSettings> contentSettings = std::make_shared<ContentSettings>();
    std::vector<std::string> shownFrames;  // "id:actor:line" in the order frames were shown
    std::vector<ExtraScreen> screens;      // extra screens in the order they started
    int readyCount = 0;

private:
    bool AnswersAwaited();

    testing::TempFolder contentFolder_;
    std::filesystem::path content_ = contentFolder_.path();
    ContentSettings::Installation contentSettingsInstalled_{contentSettings};
    LogsManager::Installation events_{transport};  // remote events go to `transport`
    StoryScene* scene_ = nullptr;
};

}  // namespace lumen::test
