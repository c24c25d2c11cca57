#include "server/server_environment.h"

#include <mutex>

#include "server/account_credentials.h"
#include "server/link_manager.h"
#include "server/logs_manager.h"
#include "server/server_log_transport.h"
#include "server/stored_account_credentials.h"
#include "server/story_server_client.h"

namespace lumen {
namespace {

struct EnvironmentState {
    std::mutex mutex;
    std::shared_ptr<HttpClient> http;
    std::string clientWord;
    std::shared_ptr<AccountCredentials> credentials;
};

EnvironmentState& State() {
    static EnvironmentState state;
    return state;
}

}  // namespace

void ServerEnvironment::InstallHttpClient(std::shared_ptr<HttpClient> client) {
    std::lock_guard lock(State().mutex);
    State().http = std::move(client);
}

std::shared_ptr<HttpClient> ServerEnvironment::Http() {
    std::lock_guard lock(State().mutex);
    return State().http;
}

void ServerEnvironment::SetClientWord(std::string word) {
    std::lock_guard lock(State().mutex);
    State().clientWord = std::move(word);
}

std::string ServerEnvironment::ClientWord() {
    std::lock_guard lock(State().mutex);
    return State().clientWord;
}

void ServerEnvironment::ApplyConfiguration(const AppConfiguration& configuration) {
    SetClientWord(configuration.syncMess);
    LinkManager::possibleServerLinks = configuration.possibleServerLinks;
}

void ServerEnvironment::InstallForProgram(const ProgramServices& services) {
    InstallHttpClient(services.http);
    ApplyConfiguration(services.configuration);
    if (services.settings && services.credentials) {
        AccountCredentials::Install(
            std::make_shared<StoredAccountCredentials>(*services.settings, *services.credentials));
    }
    LinkManager::InstallSettings(services.settings);
    LinkManager::SetUrlOpener(services.openUrl);
    LogsManager::Install(std::make_shared<ServerLogTransport>());
    StoryServerClient::InstallIntoStoryRuntime();
}

void ServerEnvironment::Reset() {
    std::lock_guard lock(State().mutex);
    State().http.reset();
    State().clientWord.clear();
    State().credentials.reset();
}

AccountCredentials& AccountCredentials::Current() { return *CurrentShared(); }

std::shared_ptr<AccountCredentials> AccountCredentials::CurrentShared() {
    std::lock_guard lock(State().mutex);
    if (!State().credentials) State().credentials = std::make_shared<MemoryAccountCredentials>();
    return State().credentials;
}

void AccountCredentials::Install(std::shared_ptr<AccountCredentials> credentials) {
    std::lock_guard lock(State().mutex);
    State().credentials = std::move(credentials);
}

}  // namespace lumen
