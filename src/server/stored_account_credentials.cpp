/*
 * Reads and writes the account number through the settings store and the password through the
 * credential store, keeping no copy here, so each read reflects what the stores hold. Failed
 * writes are logged and not reported to the caller.
 */
#include "server/stored_account_credentials.h"

#include <charconv>

#include "platform/debug_log.h"

namespace lumen {

StoredAccountCredentials::StoredAccountCredentials(SettingsStore& settings, CredentialStore& credentials)
    : settings_(settings), credentials_(credentials) {}

int32_t StoredAccountCredentials::Uid() const { return settings_.GetInt(kUidKey, kNone); }

int32_t StoredAccountCredentials::Password() const {
    auto secret = credentials_.Get(kPasswordName);
    if (!secret) return kNone;
    int32_t value = kNone;
    auto [end, ec] = std::from_chars(secret->data(), secret->data() + secret->size(), value);
    // The whole text must be one number that fits: "12a" parses as 12 but stops before the end, so
    // it reads as kNone, as do empty and overflowing texts.
    if (ec != std::errc() || end != secret->data() + secret->size()) return kNone;
    return value;
}

void StoredAccountCredentials::SetUid(int32_t uid) {
    settings_.SetInt(kUidKey, uid);
    Status saved = settings_.Save();
    if (!saved) DebugLog::Error("credentials: cannot save the account number: " + saved.error());
}

void StoredAccountCredentials::SetPassword(int32_t password) {
    // Setting kNone removes the entry, which Password then reads as kNone again.
    Status stored = password == kNone ? credentials_.Delete(kPasswordName)
                                      : credentials_.Set(kPasswordName, std::to_string(password));
    // The message names the entry, never its value.
    if (!stored) DebugLog::Error("credentials: cannot store the account password: " + stored.error());
}

}  // namespace lumen
