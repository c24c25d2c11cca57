/*
 * Puts the program's services in place for the request layer and hands them out again. Program
 * installs what it is given, and its members keep those installations alive; the static getters
 * look up the current one at each call and fall back to null, an empty word or in-memory
 * credentials.
 */
#include "server/server_environment.h"

#include "server/server_log_transport.h"
#include "server/stored_account_credentials.h"

namespace lumen {

struct ServerEnvironment::Installation::Requests {
    std::shared_ptr<HttpClient> http;
    std::string clientWord;
};

ServerEnvironment::Installation::Installation(std::shared_ptr<HttpClient> http, std::string clientWord)
    : installation_(std::make_shared<Requests>(Requests{std::move(http), std::move(clientWord)})) {}

std::shared_ptr<HttpClient> ServerEnvironment::Http() {
    auto requests = InstallPoint<Installation::Requests>::Shared();
    return requests ? requests->http : nullptr;
}

std::string ServerEnvironment::ClientWord() {
    auto requests = InstallPoint<Installation::Requests>::Shared();
    return requests ? requests->clientWord : std::string();
}

ServerEnvironment::Program::Program(const ProgramServices& services)
    : requests_(services.http, services.configuration.syncMess),
      urlOpener_(std::make_shared<LinkManager::UrlOpener>(services.openUrl)),
      log_(std::make_shared<ServerLogTransport>()) {
    // With either store absent nothing is installed, and CurrentShared falls back to the in-memory
    // credentials.
    if (services.settings && services.credentials) {
        credentials_.emplace(std::make_shared<StoredAccountCredentials>(*services.settings, *services.credentials));
    }
    if (services.settings) linkSettings_.emplace(*services.settings);
    LinkManager::possibleServerLinks = services.configuration.possibleServerLinks;
}

// The reference does not keep the object alive; code that must hold it beyond the installation
// takes CurrentShared.
AccountCredentials& AccountCredentials::Current() { return *CurrentShared(); }

std::shared_ptr<AccountCredentials> AccountCredentials::CurrentShared() {
    if (auto installed = InstallPoint<AccountCredentials>::Shared()) return installed;
    // Created on first need and then kept, so values set here survive between calls but are not
    // written to the stores.
    static const auto forTheRun = std::make_shared<MemoryAccountCredentials>();
    return forTheRun;
}

}  // namespace lumen
