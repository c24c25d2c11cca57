/*
 * Fills in the form and endpoint of each account request and handles the answers that change which
 * account is in use. Deletion and the sign-in links end alike: the credentials are updated first,
 * then the local data are dropped and the start scene is loaded, then Success is called.
 * Registration only prepares its request here and has no answer handling of its own.
 */
#include "server/account_requests.h"

#include <charconv>

#include "platform/crypto.h"
#include "server/account_credentials.h"
#include "server/link_manager.h"
#include "server/server_data_owner.h"
#include "state/game_client_data.h"
#include "state/game_server_data.h"
#include "state/profile_private_data.h"
#include "state/profile_public_data.h"

namespace lumen {
namespace {

// Takes the whole text or nothing: "12 ", "+12" and "" give none, as does a number outside 32
// bits. A leading minus is accepted.
std::optional<int32_t> ParseInt(std::string_view text) {
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

/// After an account change: the local data belong to the old account, start over.
void RestartForNewAccount() {
    // Without an installed owner there are no local data to drop and this does nothing. The data
    // go before the start scene loads, so it doesn't start from the old account's records.
    if (ServerDataOwner* owner = ServerDataOwner::Installed()) {
        owner->DeleteLocalUserData();
        owner->SetFullReload();
        owner->LoadStartScene();
    }
}

// Takes a pointer to the member, so one function serves all three links. Gives an empty string
// when no owner is installed.
std::string OwnerIdentity(std::string ProfilePrivateData::*field) {
    ServerDataOwner* owner = ServerDataOwner::Installed();
    return owner ? owner->ProfilePrivate().*field : std::string();
}

}  // namespace

// [SECTION] Registration and deletion

RegisterUser::RegisterUser(bool performFromStart) {
    // Stored before anything is sent: the request carries it as the account's password.
    AccountCredentials::Current().SetPassword(int32_t(Crypto::SecureRandomRange(0, 1000000)));
    form.emplace_back("profilepublic", RecordToJsonText(ProfilePublicData::ForNewAccount()));
    form.emplace_back("gameserver", RecordToJsonText(GameServerData::ForNewAccount()));
    form.emplace_back("gameclient", RecordToJsonText(GameClientData{}));
    form.emplace_back("profileprivate", RecordToJsonText(ProfilePrivateData{}));
    apiLink = "register.php";
    // The caller decides here, while the other requests always set it to true.
    sendOnCreation = performFromStart;
}

DeleteAccount::DeleteAccount() {
    apiLink = "deleteAccount.php";
    sendOnCreation = true;
}

void DeleteAccount::ParseSuccess(const std::string& answer) {
    // Comes before the restart, so the start scene already finds both credentials at -1.
    AccountCredentials::Current().Reset();
    RestartForNewAccount();
    Success(answer);
}

// [SECTION] Sign-in links

AccountSwitchRequest::AccountSwitchRequest(const char* endpoint, const char* field, const std::string& identity,
                                           bool dismissBrowser)
    : dismissBrowser_(dismissBrowser) {
    form.emplace_back(field, identity);
    apiLink = endpoint;
    sendOnCreation = true;
}

std::optional<std::pair<int32_t, int32_t>> AccountSwitchRequest::ParseAccount(const std::string& answer) {
    size_t comma = answer.find(',');
    // Exactly one comma is allowed, so "12" and "1,2,3" both give none. In "12,345678" the comma
    // is at 2, which leaves "12" and "345678" to parse.
    if (comma == std::string::npos || answer.find(',', comma + 1) != std::string::npos) return std::nullopt;
    auto uid = ParseInt(std::string_view(answer).substr(0, comma));
    auto password = ParseInt(std::string_view(answer).substr(comma + 1));
    if (!uid || !password) return std::nullopt;
    return std::make_pair(*uid, *password);
}

std::string AccountSwitchRequest::AnswerForLog(const std::string& answer) const {
    size_t comma = answer.find(',');
    if (comma == std::string::npos) return answer;
    // Always six stars, so the log doesn't show the password's length either: "12,345678" becomes
    // "12,******".
    return answer.substr(0, comma) + ",******";
}

void AccountSwitchRequest::ParseSuccess(const std::string& answer) {
    auto account = ParseAccount(answer);
    // An answer that doesn't parse leaves the credentials and local data of the present account as
    // they are.
    if (!account) return;
    AccountCredentials& credentials = AccountCredentials::Current();
    credentials.SetUid(account->first);
    credentials.SetPassword(account->second);
    if (dismissBrowser_) LinkManager::DismissBrowser();
    RestartForNewAccount();
    Success(answer);
}

AddAppleLogin::AddAppleLogin()
    : AccountSwitchRequest("addAppleLogin.php", "apple_id", OwnerIdentity(&ProfilePrivateData::apple_id), false) {}

AddGPLogin::AddGPLogin()
    : AccountSwitchRequest("addGplayLogin.php", "gp_id", OwnerIdentity(&ProfilePrivateData::gp_id), true) {}

AddVkLogin::AddVkLogin()
    : AccountSwitchRequest("addVkLogin.php", "vk_id", OwnerIdentity(&ProfilePrivateData::vk_id), true) {}

}  // namespace lumen
