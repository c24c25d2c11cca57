// What the server-client tests share: a fake player-data owner, a small HTTP server that
// records what it receives and answers as told, a fixture wiring the real curl client into the
// request layer, and a way to pump the main-thread queue until something happened.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/curl/curl_http_client.h"
#include "platform/main_thread_queue.h"
#include "server/account_credentials.h"
#include "server/logs_manager.h"
#include "server/main_web_server_promise.h"
#include "server/server_data_owner.h"
#include "server/server_environment.h"

#include "counting_http_client.h"
#include "loopback.h"

namespace lumen::testing {

inline constexpr const char* kClientWord = "LmW4";

class FakeOwner : public ServerDataOwner {
public:
    ProfilePrivateData profilePrivate;
    ProfilePublicData profilePublic;
    GameClientData clientData;
    GameServerData serverData;
    std::string connectionProblem;
    int32_t connectionErrorsCount = 0;
    int replacedPrivate = 0, replacedPublic = 0, replacedServer = 0, replacedClient = 0;
    int updateScreens = 0, localDeletes = 0, fullReloads = 0, startScenes = 0, removals = 0;

    void ResetCounters() {
        connectionProblem.clear();
        connectionErrorsCount = 0;
        replacedPrivate = replacedPublic = replacedServer = replacedClient = 0;
        updateScreens = localDeletes = fullReloads = startScenes = removals = 0;
    }

    void ReplaceProfilePrivateData(ProfilePrivateData data) override {
        profilePrivate = std::move(data);
        ++replacedPrivate;
    }
    void ReplaceProfilePublicData(ProfilePublicData data) override {
        profilePublic = std::move(data);
        ++replacedPublic;
    }
    void ReplaceGameServerData(GameServerData data) override {
        serverData = std::move(data);
        ++replacedServer;
    }
    void ReplaceGameClientData(GameClientData data) override {
        clientData = std::move(data);
        ++replacedClient;
    }
    GameClientData& ClientData() override { return clientData; }
    const ProfilePublicData& ProfilePublic() const override { return profilePublic; }
    ProfilePrivateData& ProfilePrivate() override { return profilePrivate; }
    void ClearConnectionProblem() override {
        connectionProblem.clear();
        connectionErrorsCount = 0;
    }
    void AddConnectionProblem(const std::string& problem) override {
        connectionProblem = problem;
        ++connectionErrorsCount;
    }
    void ShowUpdateScreen() override { ++updateScreens; }
    void DeleteLocalUserData() override { ++localDeletes; }
    void SetFullReload() override { ++fullReloads; }
    void LoadStartScene() override { ++startScenes; }
    void RemoveOwnerAndRestart() override { ++removals; }
};

/// "a=1&b=x%20y" read back into pairs.
FormFields ParseForm(const std::string& body);
/// The form's fields before the first "syncmess" (the request's own fields).
FormFields OwnFields(const FormFields& form);
std::string FieldValue(const FormFields& form, const std::string& name);
size_t FieldCount(const FormFields& form, const std::string& name);
std::string Envelope(const std::string& answer, const std::string& error);

/// An HTTP server on a free loopback port that records every request and answers through a
/// handler (by default the envelope {"answer":"ok"}).
class RecordingServer {
public:
    struct Received {
        std::string method;
        std::string path;
        std::string body;
        FormFields form;
    };
    using Handler = std::function<void(const Received&, httplib::Response&)>;

    explicit RecordingServer(Handler handler = {});
    ~RecordingServer();

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void SetHandler(Handler handler);
    std::vector<Received> Requests() const;
    size_t Count() const;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Received> requests_;
    Handler handler_;
};

/// What reached a request's callbacks.
struct Outcome {
    int successes = 0;
    int fails = 0;
    int resolved = 0;
    std::string success;
    std::string fail;
    bool Done() const { return resolved > 0; }
};

/// The request layer wired to the real curl client, a fake owner and in-memory credentials.
class ServerClientTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Runs main-thread work until `done` holds or the limit passes; returns `done()`.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));
    /// Runs main-thread work until `count` exchanges have ended.
    bool PumpExchanges(int count);

    std::shared_ptr<Outcome> Track(MainWebServerPromise& request);
    /// Tracks and pumps until the request resolves (false when it does not).
    template <class T>
    std::shared_ptr<Outcome> Resolve(const std::shared_ptr<T>& request) {
        auto outcome = Track(*request);
        PumpUntil([&] { return outcome->Done(); });
        return outcome;
    }

    MainThreadQueue queue;
    std::shared_ptr<CurlHttpClient> curl;
    std::shared_ptr<CountingHttpClient> http;
    std::shared_ptr<MemoryAccountCredentials> credentials;
    FakeOwner owner;
    // What the request layer reaches while the test runs; a test releases or replaces one to
    // see what happens without it.
    std::optional<ServerEnvironment::Installation> environment;
    std::optional<AccountCredentials::Installation> credentialsInstalled;
    ServerDataOwner::Installation ownerInstalled{owner};
    std::optional<LogsManager::Installation> logInstalled;
};

/// Collects the remote events that senders pass to LogsManager.
class CapturingLogTransport : public LogTransport {
public:
    struct Sent {
        LogType type;
        std::string dataJson;
    };
    void SendPostRequest(LogType type, const std::string& dataJson) override { sent.push_back({type, dataJson}); }
    std::vector<Sent> sent;
};

}  // namespace lumen::testing
