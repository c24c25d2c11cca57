// Requests that make, delete or switch the account: registration, deletion and the three
// sign-in links, whose answer moves the application to the account bound to the identity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "server/main_web_server_promise.h"

namespace lumen {

/// "register.php": draws and stores a new password first, then sends the records of a new
/// account ("profilepublic", "gameserver", "gameclient", "profileprivate"). The answer is the
/// new account number; start-up stores it.
class RegisterUser : public MainWebServerPromise {
public:
    explicit RegisterUser(bool performFromStart);
    const char* ClassName() const override { return "RegisterUser"; }
};

/// "deleteAccount.php". Success forgets the credentials and the local data and restarts.
class DeleteAccount : public MainWebServerPromise {
public:
    DeleteAccount();
    void ParseSuccess(const std::string& answer) override;
    const char* ClassName() const override { return "DeleteAccount"; }
};

/// The three sign-in links. The answer "uid,password" names the account bound to the
/// identity; success stores it, deletes the local data and restarts from "LMH_Start".
class AccountSwitchRequest : public MainWebServerPromise {
public:
    void ParseSuccess(const std::string& answer) override;

    /// "12,345678" → {12, 345678}; none unless exactly two integers joined by ",".
    static std::optional<std::pair<int32_t, int32_t>> ParseAccount(const std::string& answer);

protected:
    AccountSwitchRequest(const char* endpoint, const char* field, const std::string& identity, bool dismissBrowser);
    std::string AnswerForLog(const std::string& answer) const override;

private:
    bool dismissBrowser_ = false;
};

/// "addAppleLogin.php", "apple_id" from the owner's private profile.
class AddAppleLogin : public AccountSwitchRequest {
public:
    AddAppleLogin();
    const char* ClassName() const override { return "AddAppleLogin"; }
};

/// "addGplayLogin.php", "gp_id"; also closes the browser tab.
class AddGPLogin : public AccountSwitchRequest {
public:
    AddGPLogin();
    const char* ClassName() const override { return "AddGPLogin"; }
};

/// "addVkLogin.php", "vk_id"; also closes the browser tab.
class AddVkLogin : public AccountSwitchRequest {
public:
    AddVkLogin();
    const char* ClassName() const override { return "AddVkLogin"; }
};

}  // namespace lumen
