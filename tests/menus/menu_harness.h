// The menu scene on the headless engine: the player-data owner on a fresh data folder, the
// real lumen-backend on loopback serving the demo content (its covers and the game server's
// records), the curl client, an in-memory settings store and the manual clock. Scenes for the
// stories are small real scenes registered under their names, so a scene load shows as the
// scene that is open.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/user_data_manager.h"
#include "backend_process.h"
#include "menus/menu_scene.h"
#include "platform/headless/headless_app.h"
#include "platform/memory_settings_store.h"
#include "server/account_credentials.h"
#include "server/logs_manager.h"
#include "server/server_environment.h"
#include "startup/loading_view.h"
#include "state/time_text.h"

namespace lumen {
class CurlHttpClient;
class MemoryAccountCredentials;
}  // namespace lumen

namespace lumen::menu_test {

/// Remote events as sent.
class RecordedEvents : public LogTransport {
public:
    void SendPostRequest(LogType type, const std::string& dataJson) override { events.emplace_back(type, dataJson); }
    std::vector<Json> Of(LogType type) const;
    std::vector<std::pair<LogType, std::string>> events;
};

/// The demo's menu.json, as start-up reads it.
MenuData DemoMenu();

struct HarnessOptions {
    /// Run lumen-backend and sign a new account in (without: no server, no owner).
    bool server = true;
    /// Make the player-data owner (also without a server).
    bool owner = true;
};

class MenuHarness {
public:
    explicit MenuHarness(MenuData menu = DemoMenu(), HarnessOptions options = {});
    ~MenuHarness();

    /// Loads "Menu" and runs its first frame (every object started).
    MenuScene& Open();
    MenuScene& menu() { return *menu_; }

    /// One frame of the manual clock.
    void Step(double dt = 1.0 / 60.0);
    void StepSeconds(double seconds, double dt = 1.0 / 60.0);
    /// Runs the answers of the game server (and the loader) without moving the clock until
    /// `done` holds; false after 20 s of waiting.
    bool WaitForServer(const std::function<bool()>& done);
    /// Fetches the server data and waits for it.
    void FetchServer();
    /// Frames until `done` holds, for at most `seconds` of game time.
    bool StepUntil(const std::function<bool()>& done, double seconds = 10.0, double dt = 1.0 / 60.0);
    /// The account's record on the server (lumen-backend show).
    Json ServerRecord();
    /// Coins or tickets added on the server (lumen-backend grant).
    void Grant(int32_t coins, int32_t tickets);
    /// Presses a button as the player's tap would (nothing when it is not interactive).
    static bool Press(Button* button);
    /// The name of the scene open now.
    std::string ActiveScene();
    /// A slot of the owner's client data (made when missing).
    UserSaveData& Slot(const std::string& storyTag, int32_t slotID = 0);
    /// Replaces a slot's snapshots: "S1E2" not started, "S1E2*" started, "S1E2!" ended.
    void SetSnapshots(const std::string& storyTag, const std::vector<std::string>& episodes, int32_t slotID = 0);
    /// The slot's snapshots in the same notation.
    std::vector<std::string> Snapshots(const std::string& storyTag, int32_t slotID = 0);

    HeadlessApp app;
    lumen::testing::TempFolder dir;
    std::unique_ptr<lumen::testing::BackendProcess> backend;
    std::shared_ptr<CurlHttpClient> http;
    std::shared_ptr<MemoryAccountCredentials> credentials;
    MemorySettingsStore settings;
    LoadingView loadingView;
    std::shared_ptr<RecordedEvents> events;
    // In use while the harness lives (the request layer's client and word, the account, the
    // remote events' transport).
    std::optional<ServerEnvironment::Installation> environment;
    std::optional<AccountCredentials::Installation> credentialsInstalled;
    std::optional<LogsManager::Installation> eventsInstalled;
    std::unique_ptr<UserDataManager> owner;
    MenuData menuData;
    std::shared_ptr<MenuEnvironment> env;
    /// The stories' scenes loaded so far (their names).
    std::vector<std::string> loadedStoryScenes;

    /// Gives the server the menu's time (the manual clock's, when a test pins it), or
    /// `serverTime` when set (a device whose clock is wrong).
    void SyncServerClock();
    std::optional<TimeText::TimePoint> serverTime;

private:
    MenuScene* menu_ = nullptr;
    TimeText::TimePoint serverClock_{};
};

}  // namespace lumen::menu_test
