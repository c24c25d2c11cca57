// The account's credentials as every game-server request carries them: the account number
// (settings store key "uid") and its numeric password (credential store entry "password"),
// both -1 while there is no account. The password is never logged.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/install_point.h"

namespace lumen {

class AccountCredentials {
public:
    static constexpr int32_t kNone = -1;

    virtual ~AccountCredentials() = default;
    virtual int32_t Uid() const = 0;
    virtual int32_t Password() const = 0;
    virtual void SetUid(int32_t uid) = 0;
    virtual void SetPassword(int32_t password) = 0;

    /// Both back to -1 (account deleted, server switched).
    void Reset() {
        SetUid(kNone);
        SetPassword(kNone);
    }

    /// The credentials in use; with none installed, a pair in memory for the run that starts
    /// at -1 (tools).
    static AccountCredentials& Current();
    static std::shared_ptr<AccountCredentials> CurrentShared();
    /// The credentials in use while this lives.
    using Installation = InstallPoint<AccountCredentials>::Installation;
};

/// Credentials held in memory only (tests, tools).
class MemoryAccountCredentials : public AccountCredentials {
public:
    int32_t Uid() const override { return uid_; }
    int32_t Password() const override { return password_; }
    void SetUid(int32_t uid) override { uid_ = uid; }
    void SetPassword(int32_t password) override { password_ = password; }

private:
    int32_t uid_ = kNone;
    int32_t password_ = kNone;
};

}  // namespace lumen
