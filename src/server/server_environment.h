// What the request layer takes from the program's configuration at start-up: the shared HTTP
// client and the shared client word. Tests install their own.
#pragma once

#include <memory>
#include <string>

#include "platform/app_configuration.h"
#include "platform/http_client.h"

namespace lumen {

class ServerEnvironment {
public:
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
