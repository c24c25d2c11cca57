// Failed-login throttling: how many wrong passwords an account or a client address may send
// before its logins wait, how the wait grows, and when it turns into a lock-out. The passwords
// are numbers below 1,000,000 and account numbers are sequential, so without this a password
// falls to guessing within seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "storage/storage.h"

namespace lumen::backend {

struct ThrottlePolicy {
    /// Failures in a row that cost nothing.
    int32_t freeFailures = 3;
    /// The wait after the first failure past the free ones; it doubles with each further one.
    std::chrono::seconds firstDelay{1};
    /// Failures in a row that lock the key for `lockout`.
    int32_t lockoutFailures = 10;
    std::chrono::seconds lockout{900};
    /// A failure this old no longer counts.
    std::chrono::seconds forgetAfter{3600};
};

struct ThrottleSettings {
    ThrottlePolicy account;
    /// Many players may share an address (carrier NAT), so it gets more room; it still stops one
    /// machine from trying a few passwords on each of many accounts.
    ThrottlePolicy address{20, std::chrono::seconds(1), 100, std::chrono::seconds(900), std::chrono::seconds(3600)};
};

/// The state after one more failure at `now`.
LoginThrottle ThrottleAfterFailure(const ThrottlePolicy& policy, const std::optional<LoginThrottle>& before,
                                   int64_t now);

/// The storage keys: "uid:12", "address:10.0.0.7".
std::string AccountThrottleKey(int64_t uid);
std::string AddressThrottleKey(std::string_view address);

}  // namespace lumen::backend
