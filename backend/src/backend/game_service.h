// The game server's protocol: one endpoint name and its URL-encoded fields in, the answer
// envelope out. Knows nothing of HTTP, so the load benchmarks and the HTTP front end share it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "backend/content_catalog.h"
#include "backend/form_fields.h"
#include "backend/keyring.h"
#include "backend/login_throttle.h"
#include "backend/sign_in_tokens.h"
#include "platform/http_client.h"
#include "storage/storage.h"

namespace lumen::backend {

/// The answer envelope: exactly one of the two is non-empty.
struct ResponseData {
    std::string answer;
    std::string error;
};
LUMEN_RECORD(ResponseData, answer, error)

struct ServiceSettings {
    /// The shared 4-character client word: checked on every request, keys the earn signature.
    std::string clientWord;
    /// Keys the credential digests and the sign-in tokens. Never sent anywhere.
    std::string serverSecret;
    std::chrono::seconds signInTokenLifetime{600};
    /// The server's own starting balances; what a client sends at registration is ignored.
    int32_t startingCoins = 100;
    int32_t startingTickets = 3;
    ThrottleSettings throttle;
    /// Off only for load tests and protocol checks: every signed earn is applied as sent,
    /// without the rules of what an earn may claim.
    bool openEarns = false;
};

using Clock = std::function<std::chrono::system_clock::time_point()>;

/// A clock that reads the time from a file (milliseconds since the epoch, in decimal) at every
/// call, and the system's when the file cannot be read: tests move the server's time with it.
Clock ClockFromFile(std::string path);

class GameService {
public:
    GameService(Storage& storage, ContentCatalog& catalog, ServiceSettings settings, Clock clock = {});

    /// endpoint: the file name without ".php" ("earnData"). Unknown endpoints answer an error.
    /// clientAddress: where the request came from, for the failed-login throttle of addresses;
    /// empty: only accounts are throttled.
    ResponseData Handle(std::string_view endpoint, const FormFields& form, std::string_view clientAddress = {});
    /// log.php: stores the event; the answer is never read by the client.
    ResponseData HandleLog(const FormFields& form);

    /// A token for the sign-in pages to hand back to the client as its "id"; empty for an id
    /// that is not UTF-8 text.
    std::string IssueSignInToken(std::string_view kind, std::string_view externalId);

    bool HasEndpoint(std::string_view endpoint) const;

    /// Error texts the client may show or log.
    static constexpr const char* kUpdateApp = "UPDATE_APP";
    static constexpr const char* kAccessDenied = "access denied";
    static constexpr const char* kNotEnoughCoins = "not enough coins";
    static constexpr const char* kNotEnoughTickets = "not enough tickets";
    static constexpr const char* kBadSignature = "bad signature";
    static constexpr const char* kServerBusy = "server busy, try again";
    static constexpr const char* kTooManyFailedLogins = "too many failed logins, try again later";
    static constexpr const char* kOperationUsed = "operation already applied by another account";

private:
    struct Request {
        const FormFields& form;
        int64_t uid = -1;
        int64_t password = -1;
        /// Set by a handler whose refusal is kept: stored after its own transaction rolled back.
        mutable std::optional<EarnRefusal> refusal;
        const std::string* Field(std::string_view name) const { return FindField(form, name); }
    };
    using Handler = ResponseData (GameService::*)(StorageSession&, const Request&);
    struct Endpoint {
        Handler handler = nullptr;
        TransactionMode mode = TransactionMode::Write;
    };

    ResponseData Register(const FormFields& form);
    /// Checks the client word and credentials, then runs the handler in one transaction that
    /// is committed only when it answers without an error.
    ResponseData Authenticated(const Endpoint& endpoint, const FormFields& form, std::string_view clientAddress);
    /// Counts a wrong password against the account and the address; logs the waits it starts.
    void RecordLoginFailure(int64_t uid, std::string_view clientAddress, int64_t now);

    ResponseData PrivateProfile(StorageSession& s, const Request& r);
    ResponseData PublicProfile(StorageSession& s, const Request& r);
    ResponseData ServerData(StorageSession& s, const Request& r);
    ResponseData ClientData(StorageSession& s, const Request& r);
    ResponseData UpdatePublicProfile(StorageSession& s, const Request& r);
    ResponseData Earn(StorageSession& s, const Request& r);
    ResponseData Achievement(StorageSession& s, const Request& r);
    ResponseData DailyReward(StorageSession& s, const Request& r);
    ResponseData Price(StorageSession& s, const Request& r);
    ResponseData Promocode(StorageSession& s, const Request& r);
    ResponseData DeleteAccount(StorageSession& s, const Request& r);
    ResponseData AddAppleLogin(StorageSession& s, const Request& r);
    ResponseData AddGplayLogin(StorageSession& s, const Request& r);
    ResponseData AddVkLogin(StorageSession& s, const Request& r);
    ResponseData ShopTimedPacks(StorageSession& s, const Request& r);

    ResponseData LinkIdentity(StorageSession& s, const Request& r, std::string_view kind, std::string_view field,
                              std::string_view profileKey);
    bool ClientWordMatches(const FormFields& form) const;
    /// Fills the request's refusal and returns the error the client gets.
    ResponseData Refused(const Request& r, std::string kind, int32_t coins, int32_t tickets, std::string reason,
                         std::string reference);
    std::chrono::system_clock::time_point Now() const;

    Storage& storage_;
    ContentCatalog& catalog_;
    ServiceSettings settings_;
    Clock clock_;
    Keyring keyring_;
    SignInTokens tokens_;
    std::map<std::string, Endpoint, std::less<>> endpoints_;
};

}  // namespace lumen::backend
