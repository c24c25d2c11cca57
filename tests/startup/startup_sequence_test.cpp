// The whole start-up sequence against the real lumen-backend on loopback (and, for the update
// answer and a dead server, against tiny servers of the test's own), driven frame by frame.
#include "startup/initialization_manager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include "account/client_data_service.h"
#include "account/user_data_manager.h"
#include "backend_process.h"
#include "content/asset_downloader_service.h"
#include "counting_http_client.h"
#include "loopback.h"
#include "platform/curl/curl_http_client.h"
#include "platform/debug_log.h"
#include "platform/file_credential_store.h"
#include "platform/file_settings_store.h"
#include "platform/files.h"
#include "platform/frame_loop.h"
#include "server/account_credentials.h"
#include "server/link_manager.h"
#include "server/logs_manager.h"
#include "server/server_environment.h"
#include "server/server_log_transport.h"
#include "server/stored_account_credentials.h"
#include "startup/loading_view.h"
#include "startup/localization_service.h"
#include "startup/program_texts.h"

namespace lumen {
namespace {
namespace fs = std::filesystem;
using testing::BackendOptions;
using testing::BackendProcess;
using testing::CountingHttpClient;
using testing::FreeLoopbackPort;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// One query on the backend's database; each row's columns joined with "|".
std::vector<std::string> Query(const fs::path& db, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return rows;
    }
    sqlite3_busy_timeout(handle, 2000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                if (c) row += "|";
                const unsigned char* text = sqlite3_column_text(statement, c);
                row += text ? reinterpret_cast<const char*>(text) : "";
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return rows;
}

// A loopback port nothing listens on.
int DeadPort() { return testing::FreeLoopbackPort(); }

// The server searches made so far, as the log tells them.
size_t Searches(const LogCapture& log) {
    size_t n = 0;
    for (const LogLine& line : log.Lines()) n += line.text.rfind("[Latency] Selected ", 0) == 0;
    return n;
}

// A loopback port that takes connections and never answers: listening, never accepting.
class SilentPort {
public:
    SilentPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 64) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~SilentPort() { close(fd_); }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

class StartupSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Files::SetDataFolder(data.path());
        ClientDataService::SetDataFolder(data.path());
        http = std::make_shared<CountingHttpClient>(std::make_shared<CurlHttpClient>(loop.queue()));
        http->WakeOnBlockingEnd(&loop.queue());
        environment.emplace(http, BackendProcess::kClientWord);
        OpenStores();
        LinkManager::serverLink.clear();
        LinkManager::timeoutSeconds = 3;
        events.emplace(std::make_shared<ServerLogTransport>());
        LocalizationService::ClearSheets();
        LocalizationService::SetCurrentLanguage("en");
        view.Attach(loop);
        NewOwner();
    }

    void TearDown() override {
        manager.reset();
        // Nothing of this test may still be on its way in the next one (the download count is
        // the program's) or post to this loop's queue once it is gone.
        EXPECT_TRUE(testing::PumpUntil(loop.queue(), [this] { return !OnTheirWay(); }));
        http->WakeOnBlockingEnd(nullptr);
        ClientDataService::WaitForPendingWrites();
        owner.reset();
        events.reset();
        linkSettings.reset();
        credentialsInstalled.reset();
        LinkManager::serverLink.clear();
        LinkManager::possibleServerLinks.clear();
        LinkManager::timeoutSeconds = 3;
        LocalizationService::ClearSheets();
        LocalizationService::SetCurrentLanguage("ru");
        environment.reset();
        http.reset();
    }

    void StartBackend() {
        BackendOptions options;
        options.defaultContent = false;
        backend = std::make_unique<BackendProcess>(std::vector<std::string>{}, options);
        ASSERT_TRUE(backend->Running()) << backend->ErrorOutput();
        fs::copy(fs::path(LUMEN_TEST_DATA_DIR) / "startup_content", backend->ContentDir(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        LinkManager::possibleServerLinks = {backend->BaseUrl(),
                                            "http://127.0.0.1:" + std::to_string(FreeLoopbackPort())};
    }

    // The settings and credential stores of the data folder, read afresh as a new start of
    // the program does.
    void OpenStores() {
        credentialsInstalled.reset();
        linkSettings.reset();
        settings = std::make_unique<FileSettingsStore>();
        secrets = std::make_unique<FileCredentialStore>();
        credentialsInstalled.emplace(std::make_shared<StoredAccountCredentials>(*settings, *secrets));
        linkSettings.emplace(*settings);
    }

    void RememberServer(const std::string& link) {
        settings->SetString(LinkManager::SERVER_KEY, link);
        ASSERT_TRUE(settings->Save());
    }

    // A new start of the program: the stores read again from their files, a new owner.
    void NewStart() {
        manager.reset();
        ClientDataService::WaitForPendingWrites();
        owner.reset();
        OpenStores();
        owner = std::make_unique<UserDataManager>();
    }
    void NewOwner() { owner = std::make_unique<UserDataManager>(); }

    InitializationManager::Environment MakeEnvironment() {
        InitializationManager::Environment env;
        env.loop = &loop;
        env.http = http;
        env.persistentDataPath = data.path();
        env.downloader.retryDelay = std::chrono::milliseconds(1);
        env.loadingView = &view;
        env.onNewComerPromo = [this](const std::string& text) { newcomer = text; };
        env.onProfileCatalogue = [this](const std::string& text) { profileCatalogue = text; };
        // A scene comes in at the start of the next frame.
        env.loadScene = [this](const std::string& scene, std::function<void()> loaded) {
            scenes.push_back(scene);
            sceneLoads.push_back(std::move(loaded));
        };
        env.specialNotification = [this](const SpecialNotification& n) { notification = n.prefsID; };
        env.onStatus = [this](const std::string& key) {
            if (statuses.empty() || statuses.back() != key) statuses.push_back(key);
        };
        return env;
    }

    InitializationManager& StartManager() {
        manager.reset();
        manager = std::make_unique<InitializationManager>(MakeEnvironment());
        manager->Initialize();
        return *manager;
    }

    /// An exchange with a server or a download is on its way: sent, or queued for a permit,
    /// and its answer not yet taken on the main thread.
    bool OnTheirWay() const { return http->InFlight() > 0 || AssetDownloaderService::InFlight() > 0; }

    enum class GameTime {
        /// Stands still while anything is on its way, so no limit in game time (the first
        /// request's 15 seconds) runs out while a server is answering, however slowly.
        WaitsForAnswers,
        /// Goes on regardless: a server that never answers.
        RunsOn,
    };

    // Steps frames of `dt` seconds until `done`. While an answer is awaited, frames of no time
    // run as its result comes in on the main queue. False when `realSeconds` ran out first (a
    // bound for a test that went wrong, not a pace).
    bool PumpUntil(const std::function<bool()>& done, double realSeconds = 30, double dt = 0.01,
                   GameTime time = GameTime::WaitsForAnswers) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            auto loads = std::move(sceneLoads);
            sceneLoads.clear();
            for (auto& loaded : loads) loaded();
            if (time == GameTime::WaitsForAnswers && OnTheirWay()) {
                if (loop.queue().WaitForPosted(kAnswerWaitMs)) loop.Step(0.0);
                continue;
            }
            loop.Step(dt);
        }
        return true;
    }

    // Frames of no time until nothing is on its way: whatever the workers had to deliver is in.
    bool Settle() {
        return PumpUntil([this] { return !OnTheirWay(); }, 30, 0.0);
    }

    bool RunToEnd() {
        return PumpUntil([this] { return !manager->IsRunning(); });
    }

    /// Whether `wanted` appear in `statuses` in this order (others may come between).
    bool StatusesInOrder(const std::vector<std::string>& wanted) const {
        size_t next = 0;
        for (const std::string& s : statuses) {
            if (next < wanted.size() && s == wanted[next]) ++next;
        }
        return next == wanted.size();
    }

    GameClientData ServerClientData(int32_t uid) {
        auto rows = Query(backend->DbPath(), "SELECT client_data FROM accounts WHERE uid = " + std::to_string(uid));
        return rows.empty() ? GameClientData{} : RecordFromJsonText<GameClientData>(rows[0]).value_or(GameClientData{});
    }

    static constexpr int kAnswerWaitMs = 1000;

    TempFolder data;
    FrameLoop loop;
    std::shared_ptr<CountingHttpClient> http;
    std::unique_ptr<FileSettingsStore> settings;
    std::unique_ptr<FileCredentialStore> secrets;
    // What the request layer reaches, as the program installs it.
    std::optional<ServerEnvironment::Installation> environment;
    std::optional<AccountCredentials::Installation> credentialsInstalled;
    std::optional<LinkManager::SettingsInstallation> linkSettings;
    std::optional<LogsManager::Installation> events;
    std::unique_ptr<BackendProcess> backend;
    LoadingView view;
    std::unique_ptr<UserDataManager> owner;
    std::unique_ptr<InitializationManager> manager;

    std::vector<std::string> statuses;
    std::vector<std::string> scenes;
    std::vector<std::function<void()>> sceneLoads;
    std::string newcomer, profileCatalogue, notification;
};

TEST_F(StartupSequenceTest, FirstRunRegistersAndRestoresThenLaterRunsReuseTheAccount) {
    StartBackend();
    LogCapture log;
    InitializationManager& first = StartManager();
    EXPECT_TRUE(view.shown);
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(first.outcome(), InitializationManager::Outcome::MenuOpened) << ::testing::PrintToString(statuses);
    EXPECT_EQ(first.restartCount(), 0);

    // Registered: the stored uid is the server's only account.
    auto accounts = Query(backend->DbPath(), "SELECT uid FROM accounts");
    ASSERT_EQ(accounts.size(), 1u);
    const int32_t uid = AccountCredentials::Current().Uid();
    EXPECT_EQ(FileSettingsStore().GetInt("uid", -1), uid);  // in the settings file, not just in memory
    EXPECT_EQ(std::to_string(uid), accounts[0]);
    EXPECT_EQ(owner->LastUid, uid);
    EXPECT_EQ(owner->gameServerData.moneyOnAccount, 100);
    EXPECT_EQ(owner->gameServerData.ticketsOnAccount, 3);
    EXPECT_EQ(owner->profilePublicData.username, "LumenFan");

    EXPECT_TRUE(StatusesInOrder(
        {"...", "Получаем информацию о меню...", "Получаем информацию о версиях...", "Получаем информацию о бонусах...",
         "Получаем информацию об акциях...", "Получаем информацию о профиле...", "Получаем информацию об игроке...",
         "Получаем привязки игрока...", "Получаем данные игрока...", "Получаем профиль игрока...",
         "Восстанавливаем игровые данные...", "Загружаем меню...", "Запускаем меню..."}))
        << ::testing::PrintToString(statuses);
    EXPECT_EQ(scenes, std::vector<std::string>{"Menu"});
    EXPECT_FLOAT_EQ(first.loadingPercent, 0.95f);
    EXPECT_FALSE(view.shown);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Latency] Selected " + backend->BaseUrl()));
    EXPECT_EQ(FileSettingsStore().GetString(LinkManager::SERVER_KEY), backend->BaseUrl());  // saved to its file

    // The global files: sheets, menu, catalogues.
    ASSERT_EQ(LocalizationService::sheets.size(), 2u);
    EXPECT_EQ(LocalizationService::sheets[0].id, "menu");
    EXPECT_EQ(LocalizationService::sheets[1].id, "profile");
    EXPECT_EQ(LocalizationService::GetText("Загружаем меню..."), "Loading the menu...");
    EXPECT_EQ(first.MenuData.StoryData.size(), 2u);
    EXPECT_EQ(notification, "spring");
    EXPECT_NE(newcomer.find("END_STORY"), std::string::npos);
    EXPECT_NE(profileCatalogue.find("UserAchievements"), std::string::npos);

    // The client data came from the server and were written as the local file.
    ClientDataService::WaitForPendingWrites();
    ASSERT_TRUE(ClientDataService::HasClientData());
    EXPECT_TRUE(RecordFromJsonText<GameClientData>(ReadFile(ClientDataService::FilePath())).has_value());

    // LOGIN reached the server's event log with the login data.
    const std::string loginQuery = "SELECT data FROM events WHERE type = 100 AND uid = " + std::to_string(uid);
    ASSERT_TRUE(PumpUntil([&] { return Query(backend->DbPath(), loginQuery).size() == 1; }, 10));
    auto login = ParseJson(Query(backend->DbPath(), loginQuery)[0]);
    ASSERT_TRUE(login);
    EXPECT_EQ((*login)["gameLanguage"], "en");
    EXPECT_EQ((*login)["serverLink"], backend->BaseUrl());
    EXPECT_EQ((*login)["assetsLink"], backend->BaseUrl() + "/assets");
    EXPECT_EQ(login->begin().key(), "gameLanguage");

    // Second start: the same account, the remembered server, and the local file (as new as
    // the server's copy) goes up.
    GameClientData local = ClientDataService::LoadSaveData();
    local.likedStories = std::vector<std::string>{"farshore"};
    ASSERT_TRUE(ClientDataService::SaveDataNow(RecordToJsonText(local)));
    NewStart();
    log.Clear();
    statuses.clear();
    InitializationManager& second = StartManager();
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(second.outcome(), InitializationManager::Outcome::MenuOpened);
    EXPECT_EQ(Query(backend->DbPath(), "SELECT uid FROM accounts").size(), 1u);
    EXPECT_EQ(owner->LastUid, uid);
    EXPECT_FALSE(log.Contains(LogLevel::Info, "[Latency]"));  // no measuring with a remembered link
    EXPECT_TRUE(StatusesInOrder({"Получаем профиль игрока...", "Загружаем меню..."}));
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Восстанавливаем игровые данные..."), 0);
    ASSERT_TRUE(PumpUntil([&] { return !ServerClientData(uid).likedStories.empty(); }, 10));
    EXPECT_EQ(ServerClientData(uid).likedStories, local.likedStories);
    // The player's own upload leaves the version where it was.
    EXPECT_EQ(Query(backend->DbPath(), "SELECT sync_version FROM accounts")[0], "0");
}

TEST_F(StartupSequenceTest, EveryStartUploadsTheLocalCopyUntilAnOperatorRestoreWins) {
    StartBackend();
    auto start = [&] {
        NewStart();
        InitializationManager& started = StartManager();
        EXPECT_TRUE(RunToEnd());
        EXPECT_EQ(started.outcome(), InitializationManager::Outcome::MenuOpened);
    };
    auto play = [&](std::vector<std::string> liked) {
        GameClientData local = ClientDataService::LoadSaveData();
        local.likedStories = std::move(liked);
        ASSERT_TRUE(ClientDataService::SaveDataNow(RecordToJsonText(local)));
    };
    start();  // the first run registers and takes the server's copy
    const int32_t uid = AccountCredentials::Current().Uid();
    const std::string loginQuery = "SELECT data FROM events WHERE type = 100 AND uid = " + std::to_string(uid);

    // Start after start, the progress made since reaches the server.
    for (const auto& liked : {std::vector<std::string>{"farshore"}, std::vector<std::string>{"farshore", "threadfall"},
                              std::vector<std::string>{"threadfall"}}) {
        play(liked);
        start();
        ASSERT_TRUE(PumpUntil([&] { return ServerClientData(uid).likedStories == liked; }, 10))
            << ::testing::PrintToString(liked);
    }

    // The operator restores a copy: it is one version ahead of the device's.
    const fs::path backup = data.path() / "backup.json";
    WriteFile(backup, R"({"likedStories": ["restored"]})");
    testing::CommandResult restored =
        testing::RunCommand({testing::BackendProgram(), "restore", "--db", backend->DbPath().string(), "--uid",
                             std::to_string(uid), "--file", backup.string()});
    ASSERT_EQ(restored.exitCode, 0) << restored.err;

    // The device's older copy is played on but no longer sent over it.
    play({"stale"});
    size_t logins = Query(backend->DbPath(), loginQuery).size();
    start();
    EXPECT_EQ(owner->gameClientData.likedStories, std::vector<std::string>{"stale"});
    ASSERT_TRUE(PumpUntil([&] { return Query(backend->DbPath(), loginQuery).size() == logins + 1; }, 10));
    // Every exchange of that start answered: an upload of the old copy would have landed.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ServerClientData(uid).likedStories, std::vector<std::string>{"restored"});

    // A fresh install takes the restored copy, and from then on uploads flow again.
    ClientDataService::DeleteLocalSave();
    start();
    EXPECT_EQ(owner->gameClientData.likedStories, std::vector<std::string>{"restored"});
    EXPECT_EQ(owner->gameClientData.syncVersion, 1);
    play({"restored", "emberlight"});
    start();
    ASSERT_TRUE(PumpUntil(
        [&] {
            return ServerClientData(uid).likedStories == std::vector<std::string>{"restored", "emberlight"};
        },
        10));
    EXPECT_EQ(Query(backend->DbPath(), "SELECT sync_version FROM accounts")[0], "1");
}

TEST_F(StartupSequenceTest, DamagedSettingsKeepTheAccountAndAWrongTypedLinkIsMeasuredAgain) {
    StartBackend();
    InitializationManager& first = StartManager();
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(first.outcome(), InitializationManager::Outcome::MenuOpened);
    const int32_t uid = AccountCredentials::Current().Uid();
    const fs::path file = data.path() / "settings.json";

    // A number where the link should be: measured again, the menu opens, the link is repaired.
    settings->SetInt(LinkManager::SERVER_KEY, 42);
    ASSERT_TRUE(settings->Save());
    NewStart();
    LogCapture log;
    InitializationManager& second = StartManager();
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(second.outcome(), InitializationManager::Outcome::MenuOpened) << ::testing::PrintToString(statuses);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Latency] Selected " + backend->BaseUrl()));
    EXPECT_EQ(FileSettingsStore().GetString(LinkManager::SERVER_KEY), backend->BaseUrl());
    EXPECT_EQ(owner->LastUid, uid);

    // A settings file cut short: the last good copy keeps the account, no second one is made.
    fs::resize_file(file, fs::file_size(file) / 2);
    log.Clear();
    NewStart();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "settings: settings.json is not a JSON object; kept as "));
    InitializationManager& third = StartManager();
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(third.outcome(), InitializationManager::Outcome::MenuOpened);
    EXPECT_EQ(Query(backend->DbPath(), "SELECT uid FROM accounts").size(), 1u);
    EXPECT_EQ(owner->LastUid, uid);
    EXPECT_EQ(owner->gameServerData.moneyOnAccount, 100);
    EXPECT_EQ(FileSettingsStore().GetInt("uid", -1), uid);
}

TEST_F(StartupSequenceTest, ChangedVersionsDeleteExactlyTheChangedCacheFolders) {
    StartBackend();
    const fs::path cache = data.path() / "game_cache";
    WriteFile(cache / "version.json",
              R"({"StoryVersionData": [
                   {"path": "Farshore", "background": 1, "characters": 1, "items": 1, "music": 1, "sound": 1, "text": 1, "video": 1},
                   {"path": "Threadfall", "background": 1, "characters": 1, "items": 1, "music": 1, "sound": 1, "text": 1, "video": 1}]})");
    const fs::path kept[] = {cache / "Farshore/background/sea_d512.png", cache / "Farshore/text/s1e1.ink",
                             cache / "Threadfall/characters/mia/body.png"};
    for (const fs::path& file : kept) WriteFile(file, "cached bytes");
    WriteFile(cache / "Farshore/characters/alex/body_d512.png", "old picture");

    StartManager();
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(manager->outcome(), InitializationManager::Outcome::MenuOpened);
    EXPECT_FALSE(fs::exists(cache / "Farshore/characters"));
    for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
    // The downloaded copy is the cached one now: the next start compares against it.
    EXPECT_NE(ReadFile(cache / "version.json").find("\"characters\": 2"), std::string::npos);
}

// A game server that knows only registration and answers the private-profile fetch with
// "UPDATE_APP"; its asset folder is empty.
class UpdateAppServer {
public:
    UpdateAppServer() {
        server_.Get("/api/health.php",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        server_.Get(R"(/assets/.*)", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server_.Post(R"(/api/(\w+)\.php)", [this](const httplib::Request& req, httplib::Response& res) {
            std::string endpoint = req.matches[1];
            {
                std::lock_guard lock(mutex_);
                endpoints_.push_back(endpoint);
            }
            if (endpoint == "register") {
                res.set_content(R"({"answer":"41","error":""})", "application/json");
            } else if (endpoint == "privateProfileData") {
                res.set_content(R"({"answer":"","error":"UPDATE_APP"})", "application/json");
            } else {
                res.set_content(R"({"answer":"ok","error":""})", "application/json");
            }
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~UpdateAppServer() {
        server_.stop();
        thread_.join();
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> Endpoints() {
        std::lock_guard lock(mutex_);
        return endpoints_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> endpoints_;
};

TEST_F(StartupSequenceTest, UpdateAppAnswerStopsAtTheUpdateScreen) {
    UpdateAppServer server;
    RememberServer(server.BaseUrl());
    LogCapture log;
    StartManager();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(manager->outcome(), InitializationManager::Outcome::UpdateRequired);
    EXPECT_TRUE(owner->updateScreen.shown);
    EXPECT_TRUE(log.Has(LogLevel::Info, "Version missmatch"));
    EXPECT_EQ(AccountCredentials::Current().Uid(), 41);
    EXPECT_EQ(server.Endpoints(), (std::vector<std::string>{"register", "privateProfileData"}));
    EXPECT_TRUE(scenes.empty());
    EXPECT_EQ(manager->restartCount(), 0);
    // Files missing on the server change nothing and do not stop the sequence.
    EXPECT_TRUE(LocalizationService::sheets.empty());
    EXPECT_TRUE(manager->MenuData.StoryData.empty());
}

TEST_F(StartupSequenceTest, DeadRememberedServerRestartsAgainAndAgain) {
    RememberServer("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()));
    LogCapture log;
    StartManager();
    ASSERT_TRUE(PumpUntil([this] { return manager->restartCount() >= 3; }, 20, 0.1));
    EXPECT_TRUE(manager->IsRunning());
    EXPECT_EQ(manager->outcome(), InitializationManager::Outcome::Running);
    EXPECT_TRUE(StatusesInOrder({"...", "Error while loading...", "...", "Error while loading..."}));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Server can not be reached more than 5 times"));
    // The connection screen explains it: the remembered server, a new attempt every 3 s.
    EXPECT_TRUE(manager->connectionTrouble.shown);
    EXPECT_EQ(manager->connectionTrouble.address, settings->GetString(LinkManager::SERVER_KEY));
    EXPECT_EQ(manager->connectionTrouble.retrySeconds, 3.0);
    EXPECT_EQ(AccountCredentials::Current().Uid(), AccountCredentials::kNone);
    EXPECT_TRUE(scenes.empty());
    EXPECT_TRUE(view.shown);

    // Each restart waits 3 seconds of the clock: without time passing nothing starts again.
    const int32_t restarts = manager->restartCount();
    ASSERT_TRUE(Settle());
    loop.StepFrames(50, 0.0);
    EXPECT_LE(manager->restartCount(), restarts + 1);
}

TEST_F(StartupSequenceTest, FirstRequestThatHangsTimesOutAndRestarts) {
    SilentPort silent;
    RememberServer(silent.BaseUrl());
    LogCapture log;
    StartManager();
    // Quarter-second frames: the 15-second race and the 3-second pause pass in a few dozen,
    // the first request hanging all the while.
    ASSERT_TRUE(PumpUntil([this] { return manager->restartCount() >= 1; }, 10, 0.25, GameTime::RunsOn));
    const double restartedAt = loop.clock().unscaledTime();
    EXPECT_GE(restartedAt, 15.0 + 3.0);
    EXPECT_LT(restartedAt, 15.0 + 3.0 + 1.0);
    EXPECT_TRUE(log.Has(LogLevel::Error, "Timeout with server on first request"));
    EXPECT_TRUE(StatusesInOrder({"...", "Timeout with server on first request...", "..."}));
    EXPECT_EQ(manager->connectionStage, 1);
    EXPECT_EQ(manager->loadingStatus(), "...\nServer - r1");
}

TEST_F(StartupSequenceTest, StartSceneKeepsTheRunningManagerUnlessAFullReloadIsAsked) {
    RememberServer("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()));
    InitializationManager& running = InitializationManager::CreateInStartScene(MakeEnvironment());
    EXPECT_EQ(InitializationManager::singleton, &running);
    EXPECT_TRUE(running.IsRunning());  // started once, at creation
    EXPECT_EQ(&InitializationManager::CreateInStartScene(MakeEnvironment()), &running);

    InitializationManager::fullReload = true;
    InitializationManager& fresh = InitializationManager::CreateInStartScene(MakeEnvironment());
    EXPECT_FALSE(InitializationManager::fullReload);
    EXPECT_EQ(InitializationManager::singleton, &fresh);
    EXPECT_TRUE(fresh.IsRunning());
    InitializationManager::DestroyManager();
    EXPECT_EQ(InitializationManager::singleton, nullptr);
    EXPECT_EQ(view.m_provider, nullptr);  // the screen no longer asks a manager that is gone
}

TEST_F(StartupSequenceTest, NoReachableCandidateKeepsSearchingEverySecond) {
    LinkManager::possibleServerLinks = {"http://127.0.0.1:" + std::to_string(FreeLoopbackPort()),
                                        "http://127.0.0.1:" + std::to_string(FreeLoopbackPort())};
    LogCapture log;
    StartManager();
    auto measurements = [&log] { return Searches(log); };
    ASSERT_TRUE(PumpUntil([&] { return measurements() >= 3; }, 20, 0.1));
    EXPECT_EQ(manager->loadingStatusText, "Bad server. Finding new server...");
    EXPECT_EQ(manager->connectionStage, 0);
    EXPECT_EQ(manager->restartCount(), 0);
    EXPECT_TRUE(manager->IsRunning());
    EXPECT_GE(LinkManager::timeoutSeconds, 5);  // one second more per failed search
    EXPECT_EQ(manager->loadingStatus(), "Bad server. Finding new server...");
}

// Without a server at the first start the connection screen explains after the first search
// (both addresses, every second); its button starts the next search at once; when the server
// comes up the sequence goes on by itself and the explanation goes.
TEST_F(StartupSequenceTest, NoServerAtTheFirstStartIsExplainedUntilItComes) {
    const int port = DeadPort();
    const std::string link = "http://127.0.0.1:" + std::to_string(port);
    const std::string other = "http://127.0.0.1:" + std::to_string(DeadPort());
    LinkManager::possibleServerLinks = {link, other};
    LinkManager::timeoutSeconds = 1;
    LocalizationService::AddSheet("Key\ten\n" + std::string(ProgramTexts::kNoServerExplanation) +
                                      "\tNo connection to the game server at {0}. Trying again every {1} s.\n",
                                  "menu");
    LogCapture log;
    StartManager();
    auto measurements = [&log] { return Searches(log); };
    ASSERT_TRUE(PumpUntil([&] { return manager->connectionTrouble.shown; }, 20, 0.1));
    EXPECT_EQ(manager->connectionTrouble.address, link + ", " + other);
    EXPECT_EQ(manager->ConnectionTroubleText(),
              "No connection to the game server at " + link + ", " + other + ". Trying again every 1 s.");
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << "the explanation is told once";

    // With the clock standing still only the button ends the pause before the next search.
    const size_t searched = measurements();
    ASSERT_TRUE(PumpUntil([&] { return manager->loadingStatusText == "Bad server. Finding new server..."; }, 20));
    ASSERT_TRUE(Settle());
    loop.StepFrames(30, 0.0);
    EXPECT_EQ(measurements(), searched);
    manager->RetryNow();
    EXPECT_TRUE(PumpUntil([&] { return measurements() > searched; }, 20, 0.0));

    // The server comes up at the first address.
    BackendOptions options;
    options.ownArguments = false;
    options.defaultContent = false;
    TempFolder serverDir;
    fs::copy(fs::path(LUMEN_TEST_DATA_DIR) / "startup_content", serverDir.path() / "content",
             fs::copy_options::recursive);
    backend = std::make_unique<BackendProcess>(
        std::vector<std::string>{"--port", std::to_string(port), "--db", (serverDir.path() / "backend.db").string(),
                                 "--content", (serverDir.path() / "content").string(), "--client-word",
                                 BackendProcess::kClientWord},
        options);
    ASSERT_TRUE(backend->Running()) << backend->ErrorOutput();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(manager->outcome(), InitializationManager::Outcome::MenuOpened);
    EXPECT_FALSE(manager->connectionTrouble.shown);
    EXPECT_EQ(LinkManager::serverLink, link);
    backend.reset();
}

}  // namespace
}  // namespace lumen
