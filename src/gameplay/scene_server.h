// The game-server requests a story scene sends. Every callback runs on the main thread;
// onResolved runs once after onSuccess or onFail.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "state/profile_public_data.h"

namespace lumen {

struct RequestCallbacks {
    std::function<void(const std::string& answer)> onSuccess;
    std::function<void(const std::string& error)> onFail;
    std::function<void()> onResolved;
};

class ISceneServer {
public:
    virtual ~ISceneServer() = default;
    /// Buys a paid option by its number.
    virtual void MakeChoice(int32_t pricedID, RequestCallbacks callbacks) = 0;
    /// Spends one ticket.
    virtual void MakeTicket(RequestCallbacks callbacks) = 0;
    /// Reloads the player's server data; onDone runs when the request ends either way.
    virtual void FetchGameServer(std::function<void()> onDone = {}) = 0;
    /// Uploads the whole public profile; failures are not reported.
    virtual void UpdateProfilePublicData(const ProfilePublicData& profile, RequestCallbacks callbacks = {}) {
        (void)profile;
        if (callbacks.onResolved) callbacks.onResolved();
    }
};

}  // namespace lumen
