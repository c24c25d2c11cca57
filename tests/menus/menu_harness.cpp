/*
 * Runs the menu scene in a test app with its own temporary folder and, if asked, against a real
 * backend process with a freshly registered account. The constructor installs process-wide state
 * (data folder, event log, credentials, server link, scene names), and the destructor takes it
 * down in a fixed order. Tests call Open, then move the app with the Step methods, which first
 * pass the menu's time on to the backend. Server answers arrive through the app's queue, while
 * account records and grants go through the backend's command line on the same database.
 */
#include "menu_harness.h"

#include <chrono>

#include "account/client_data_service.h"
#include "content/loading_service.h"
#include "menus/placeholder_shop_tab.h"
#include "platform/curl/curl_http_client.h"
#include "platform/debug_log.h"
#include "platform/ui/engine.h"
#include "platform/ui/scene_registry.h"
#include "server/account_credentials.h"
#include "server/account_requests.h"
#include "server/link_manager.h"
#include "server/record_requests.h"
#include "server/server_environment.h"
#include "state/time_text.h"

namespace lumen::menu_test {
namespace fs = std::filesystem;
using lumen::testing::BackendProcess;

// Data that does not parse still adds a null entry, so the size of the result is always the number
// of events of that type.
std::vector<Json> RecordedEvents::Of(LogType type) const {
    std::vector<Json> out;
    for (const auto& [t, data] : events) {
        if (t == type) out.push_back(ParseJson(data).value_or(Json()));
    }
    return out;
}

MenuData DemoMenu() {
    return RecordFromJsonText<MenuData>(
               lumen::testing::ReadFile(fs::path(LUMEN_DEMO_CONTENT_DIR) / "release/lumenhall/menu.json"))
        .value_or(MenuData{});
}

// The data folder is set before the owner is created, so nothing is read from or written to
// another place. A server also needs an owner, even if the options ask for none, because the uid
// is stored in it.
MenuHarness::MenuHarness(MenuData menu, HarnessOptions options) : menuData(std::move(menu)) {
    ClientDataService::SetDataFolder(dir.path() / "player");
    events = std::make_shared<RecordedEvents>();
    eventsInstalled.emplace(events);
    loadingView.Attach(app.GetEngine().Loop());
    if (options.owner || options.server) owner = std::make_unique<UserDataManager>();
    if (options.server) {
        lumen::testing::BackendOptions backendOptions;
        backendOptions.ownArguments = false;
        backendOptions.defaultContent = false;
        // Port 0 lets the system pick a free one, so test processes can run side by side. The
        // address is therefore taken from the running backend below.
        backend = std::make_unique<BackendProcess>(
            std::vector<std::string>{"--port", "0", "--db", (dir.path() / "backend.db").string(), "--content",
                                     LUMEN_DEMO_CONTENT_DIR, "--client-word", BackendProcess::kClientWord,
                                     "--clock-file", (dir.path() / "clock").string()},
            backendOptions);
        http = std::make_shared<CurlHttpClient>(app.GetEngine().Queue());
        environment.emplace(http, BackendProcess::kClientWord);
        credentials = std::make_shared<MemoryAccountCredentials>();
        credentials->SetPassword(4242);
        credentialsInstalled.emplace(credentials);
        LinkManager::serverLink = backend->BaseUrl();
        // The client word, the password and the link all have to be in place by now. The call
        // returns the answer directly, and its text is the new account's uid.
        const std::string uid = NewRequest<RegisterUser>(false)->SendWebRequestHttpClient();
        credentials->SetUid(std::atoi(uid.c_str()));
        owner->LastUid = credentials->Uid();
        FetchServer();
    }

    env = std::make_shared<MenuEnvironment>();
    env->settings = &settings;
    env->loadingView = &loadingView;
    env->menu = [this] { return &menuData; };
    // Registers a bare scene under the story's path name when the menu asks for it. Opening it
    // notes the name and adds an element showing which story parameter was passed. The name is
    // captured by value because the scene is built after this call has returned.
    env->storyScene = [this](const StoryData& story) {
        const std::string name = story.storyPathName;
        RegisterScene(name, [this, name](Scene& scene) {
            loadedStoryScenes.push_back(name);
            scene.Root().Add<Element>("story:" + scene.Parameter("story"));
        });
        return name;
    };
    // Without a backend there is no client, and makeLoader stays unset.
    if (http) {
        const fs::path data = dir.path() / "player";
        env->makeLoader = [this, data](Engine& engine) {
            LoadingServiceOptions loaderOptions;
            loaderOptions.persistentDataPath = data;
            loaderOptions.serverLink = [] { return LinkManager::serverLink; };
            return std::make_unique<LoadingService>(http, engine.Queue(), loaderOptions);
        };
    }
    // As the program does until the shop is built.
    env->panels.shop = [](MenuTabContext& context) { return std::make_unique<PlaceholderShopTab>(context); };
    RegisterMenuScene(env);
}

MenuHarness::~MenuHarness() {
    // Scenes go first, since they use the environment, the owner and the loading view. Once the
    // owner is gone its pending writes are waited for, while the folder they go to still exists.
    app.Scenes().UnloadAll();
    loadingView.StopLoading();
    loadingView.Detach();
    owner.reset();
    ClientDataService::WaitForPendingWrites();
    for (const StoryData& story : menuData.StoryData) UnregisterScene(story.storyPathName);
    UnregisterScene("Menu");
    credentialsInstalled.reset();
    environment.reset();
    LinkManager::serverLink.clear();
    eventsInstalled.reset();
    if (backend) backend->Stop();
    // Answers still on their way hold their requests, and those hold the client: let them land
    // and go, so the client's worker has ended before the queue it posts to goes with the app.
    std::weak_ptr<CurlHttpClient> client = http;
    // Gives up the harness's own hold, so that the weak pointer expires when the last request lets
    // go. The time limit below keeps a request that never ends from hanging the test run.
    http.reset();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!client.expired() && std::chrono::steady_clock::now() < limit) app.GetEngine().Queue().WaitAndRun(20);
}

MenuScene& MenuHarness::Open() {
    loadedStoryScenes.clear();
    Scene* scene = app.LoadScene("Menu");
    menu_ = scene ? scene->Find<MenuScene>() : nullptr;
    Step();
    return *menu_;
}

void MenuHarness::SyncServerClock() {
    // The server decides what an earn may claim by its own clock: it reads the menu's.
    if (!backend) return;
    // A time pinned in serverTime wins over the current one. The file is written only when the
    // time differs from the last one written.
    const TimeText::TimePoint now = serverTime.value_or(TimeText::Now());
    if (now == serverClock_) return;
    serverClock_ = now;
    lumen::testing::WriteClockFile(dir.path() / "clock", now);
}

void MenuHarness::Step(double dt) {
    SyncServerClock();
    app.Step(dt);
}

// The backend's clock is set once, before the whole span, and not for each frame as with Step.
// StepUntil goes through Step and so keeps it up to date.
void MenuHarness::StepSeconds(double seconds, double dt) {
    SyncServerClock();
    app.StepSeconds(seconds, dt);
}

// Waits in real time and runs only the queue: no frames are made and the app's clock stands still.
// Use StepUntil for anything that needs the scene to move.
bool MenuHarness::WaitForServer(const std::function<bool()>& done) {
    SyncServerClock();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        app.GetEngine().Queue().WaitAndRun(20);
    }
    return true;
}

void MenuHarness::FetchServer() {
    bool answered = false;
    NewRequest<FetchGameServer>(true)->OnResolved([&answered](const std::string&) { answered = true; });
    WaitForServer([&] { return answered; });
}

// The condition is checked before each step and once more at the end, so zero seconds still gives
// one check and no step.
bool MenuHarness::StepUntil(const std::function<bool()>& done, double seconds, double dt) {
    for (double t = 0; t < seconds; t += dt) {
        if (done()) return true;
        Step(dt);
    }
    return done();
}

Json MenuHarness::ServerRecord() {
    auto shown =
        lumen::testing::RunCommand({lumen::testing::BackendProgram(), "show", "--db",
                                    (dir.path() / "backend.db").string(), "--uid", std::to_string(credentials->Uid())});
    // A record that could not be read says why, rather than as balances of -1 further on.
    EXPECT_EQ(shown.exitCode, 0) << "lumen-backend show: " << shown.out << shown.err;
    return ParseJson(shown.out).value_or(Json::object());
}

void MenuHarness::Grant(int32_t coins, int32_t tickets) {
    // The grant command reads the time from the clock file, so the file has to be current before
    // it runs.
    SyncServerClock();
    auto granted = lumen::testing::RunCommand(
        {lumen::testing::BackendProgram(), "grant", "--db", (dir.path() / "backend.db").string(), "--uid",
         std::to_string(credentials->Uid()), "--coins", std::to_string(coins), "--tickets", std::to_string(tickets),
         "--clock-file", (dir.path() / "clock").string()});
    // A grant the server refused (or could not write) would show only as wrong balances later.
    EXPECT_EQ(granted.exitCode, 0) << "lumen-backend grant: " << granted.out << granted.err;
}

bool MenuHarness::Press(Button* button) { return button && button->Click(); }

std::string MenuHarness::ActiveScene() {
    Scene* scene = app.ActiveScene();
    return scene ? scene->Name() : std::string();
}

UserSaveData& MenuHarness::Slot(const std::string& storyTag, int32_t slotID) {
    return owner->gameClientData.GetUserSaveData(storyTag, slotID);
}

// Replaces the slot's snapshots. A bare "S1E1" is an episode not yet started, "S1E1*" one that was
// started, and "S1E1!" one that was started and ended. Without a mark find_first_of gives npos,
// and substr keeps the whole name.
void MenuHarness::SetSnapshots(const std::string& storyTag, const std::vector<std::string>& episodes, int32_t slotID) {
    UserSaveData& slot = Slot(storyTag, slotID);
    slot.savesData.clear();
    for (const std::string& entry : episodes) {
        SaveFile save;
        save.storyName = storyTag;
        save.version = 3;
        save.episodeName = entry.substr(0, entry.find_first_of("*!"));
        save.hasStartedEpisode = entry.find('*') != std::string::npos || entry.find('!') != std::string::npos;
        save.hasEndedEpisode = entry.find('!') != std::string::npos;
        slot.savesData.push_back(save);
    }
}

// Writes the slot in the same notation. An ended episode is marked "!" even though it was also
// started, so a list given to SetSnapshots reads back unchanged.
std::vector<std::string> MenuHarness::Snapshots(const std::string& storyTag, int32_t slotID) {
    std::vector<std::string> out;
    for (const SaveFile& save : Slot(storyTag, slotID).savesData) {
        out.push_back(save.episodeName + (save.hasEndedEpisode ? "!" : save.hasStartedEpisode ? "*" : ""));
    }
    return out;
}

}  // namespace lumen::menu_test
