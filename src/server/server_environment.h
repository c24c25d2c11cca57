// What the request layer takes from the program at start-up: the shared HTTP client and the
// shared client word, and, for the program's whole run, everything else the game-server
// client reaches statically. Each is in use while the object that installed it lives; tests
// install their own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/app_configuration.h"
#include "platform/http_client.h"
#include "platform/install_point.h"
#include "server/account_credentials.h"
#include "server/link_manager.h"
#include "server/logs_manager.h"
#include "server/story_server_client.h"

namespace lumen {

class CredentialStore;
class SettingsStore;

class ServerEnvironment {
public:
    /// The HTTP client shared with the asset downloader, and the shared client word (sent as
    /// "syncmess", it keys the earn signature), in use while this lives.
    class Installation {
    public:
        Installation(std::shared_ptr<HttpClient> http, std::string clientWord);

    private:
        struct Requests;
        friend class ServerEnvironment;
        InstallPoint<Requests>::Installation installation_;
    };
    /// The installed client, or null.
    static std::shared_ptr<HttpClient> Http();
    /// The installed word, or empty.
    static std::string ClientWord();

    /// Everything the program's run needs: the HTTP client, the configuration (client word,
    /// candidate servers), the credentials in the settings and credential stores, the
    /// remembered link's store, the page opener, the remote event log's transport and the story
    /// engine's server hooks. The stores must outlive the run.
    struct ProgramServices {
        std::shared_ptr<HttpClient> http;
        AppConfiguration configuration;
        SettingsStore* settings = nullptr;
        CredentialStore* credentials = nullptr;
        std::function<void(const std::string& url)> openUrl;
    };
    /// Installs all of ProgramServices for as long as it lives (the candidate servers stay in
    /// LinkManager::possibleServerLinks).
    class Program {
    public:
        explicit Program(const ProgramServices& services);
        Program(const Program&) = delete;
        Program& operator=(const Program&) = delete;

    private:
        Installation requests_;
        std::optional<AccountCredentials::Installation> credentials_;
        std::optional<LinkManager::SettingsInstallation> linkSettings_;
        LinkManager::UrlOpenerInstallation urlOpener_;
        LogsManager::Installation log_;
        StoryServerClient storyServer_;
        StoryRuntime::ServerInstallation storyServerInstallation_{storyServer_};
    };
};

}  // namespace lumen
