// The account's credentials where the program keeps them: the number in the settings store
// under "uid", the password in the credential store under "password" (a missing entry reads
// -1). Every change is saved at once.
#pragma once

#include "platform/credential_store.h"
#include "platform/settings_store.h"
#include "server/account_credentials.h"

namespace lumen {

class StoredAccountCredentials : public AccountCredentials {
public:
    static constexpr const char* kUidKey = "uid";
    static constexpr const char* kPasswordName = "password";

    /// Both stores must outlive this object.
    StoredAccountCredentials(SettingsStore& settings, CredentialStore& credentials);

    int32_t Uid() const override;
    int32_t Password() const override;
    void SetUid(int32_t uid) override;
    void SetPassword(int32_t password) override;

private:
    SettingsStore& settings_;
    CredentialStore& credentials_;
};

}  // namespace lumen
