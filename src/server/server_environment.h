// What the request layer takes from the program's configuration at start-up: the shared HTTP
// client and the shared client word. Tests install their own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/app_configuration.h"
#include "platform/http_client.h"

namespace lumen {

class CredentialStore;
class SettingsStore;

class ServerEnvironment {
public:
    /// Everything the program's run needs, in one call at start-up: the HTTP client, the
    /// configuration (client word, candidate servers), the credentials in the settings and
    /// credential stores, the remembered link's store, the page opener, the remote event log's
    /// transport and the story engine's server hooks. The stores must outlive the run.
    struct ProgramServices {
        std::shared_ptr<HttpClient> http;
        AppConfiguration configuration;
        SettingsStore* settings = nullptr;
        CredentialStore* credentials = nullptr;
        std::function<void(const std::string& url)> openUrl;
    };
    static void InstallForProgram(const ProgramServices& services);

    /// The HTTP client shared with the asset downloader.
    static void InstallHttpClient(std::shared_ptr<HttpClient> client);
    static std::shared_ptr<HttpClient> Http();

    /// The shared client word: sent as "syncmess" and keys the earn signature.
    static void SetClientWord(std::string word);
    static std::string ClientWord();

    /// The client word and the candidate servers of the build's configuration.
    static void ApplyConfiguration(const AppConfiguration& configuration);

    /// Back to nothing installed (tests).
    static void Reset();
};

}  // namespace lumen
