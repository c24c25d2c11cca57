/*
 * Stores three callbacks and runs the one matching the outcome, then the resolved one. Nothing is
 * remembered: a callback attached after the outcome does not run for it.
 */
#include "server/promise.h"

namespace lumen {

Promise& Promise::OnResolved(Callback callback) {
    m_resolvedCallback = std::move(callback);
    return *this;
}

Promise& Promise::OnSuccess(Callback callback) {
    m_successCallback = std::move(callback);
    return *this;
}

Promise& Promise::OnFail(Callback callback) {
    m_failCallback = std::move(callback);
    return *this;
}

void Promise::Success(const std::string& answer) {
    // Copies: a callback may attach new callbacks or drop the last reference to the promise.
    auto self = weak_from_this().lock();
    Callback success = m_successCallback;
    Callback resolved = m_resolvedCallback;
    if (success) success(answer);
    if (resolved) resolved(answer);
}

void Promise::Fail(const std::string& answer) {
    // Locking the weak pointer gives null for a promise no shared_ptr owns, where shared_from_this
    // would throw.
    auto self = weak_from_this().lock();
    Callback fail = m_failCallback;
    Callback resolved = m_resolvedCallback;
    if (fail) fail(answer);
    if (resolved) resolved(answer);
}

}  // namespace lumen
