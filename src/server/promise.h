// The callback holder of every game-server request: success, failure and either, each
// given the answer (or error) text. Attaching returns the same promise, so calls chain.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace lumen {

class Promise : public std::enable_shared_from_this<Promise> {
public:
    using Callback = std::function<void(const std::string&)>;

    virtual ~Promise() = default;

    /// Each replaces an earlier callback of its kind.
    virtual Promise& OnResolved(Callback callback);
    virtual Promise& OnSuccess(Callback callback);
    virtual Promise& OnFail(Callback callback);

    /// The success callback, then the resolved one; missing callbacks are skipped.
    void Success(const std::string& answer);
    /// The fail callback, then the resolved one.
    void Fail(const std::string& answer);

protected:
    Callback m_resolvedCallback;
    Callback m_successCallback;
    Callback m_failCallback;
};

using PromisePtr = std::shared_ptr<Promise>;

}  // namespace lumen
