/*
 * Works out a key's next throttle record from the policy, its last record and the time alone, and
 * builds the keys.
 */
#include "backend/login_throttle.h"

#include <algorithm>

namespace lumen::backend {

LoginThrottle ThrottleAfterFailure(const ThrottlePolicy& policy, const std::optional<LoginThrottle>& before,
                                   int64_t now) {
    using std::chrono::milliseconds;
    LoginThrottle state;
    // A failure exactly forgetAfter old still counts; past that the whole record is dropped and
    // this failure becomes the first.
    if (before && now - before->lastFailureAt <= milliseconds(policy.forgetAfter).count()) state = *before;
    state.failures = state.failures < INT32_MAX ? state.failures + 1 : state.failures;
    state.lastFailureAt = now;
    int64_t lockout = milliseconds(policy.lockout).count();
    if (state.failures >= policy.lockoutFailures) {
        state.blockedUntil = now + lockout;
    } else if (state.failures > policy.freeFailures) {
        // With the default policy, failure 4 shifts by 0 and waits 1 s, failure 9 shifts by 5 and
        // waits 32 s.
        int shift = std::min(state.failures - policy.freeFailures - 1, 30);
        state.blockedUntil = now + std::min(milliseconds(policy.firstDelay).count() << shift, lockout);
    } else {
        state.blockedUntil = 0;
    }
    return state;
}

std::string AccountThrottleKey(int64_t uid) { return "uid:" + std::to_string(uid); }

std::string AddressThrottleKey(std::string_view address) { return "address:" + std::string(address); }

}  // namespace lumen::backend
