// What the request layer needs of the player-data owner, which lives above it: the player's
// records, the connection counters and screens, and the restart after an account change.
// The owner installs itself when it takes charge (a member `ServerDataOwner::Installation`)
// and is uninstalled when it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/install_point.h"
#include "state/game_client_data.h"
#include "state/game_server_data.h"
#include "state/profile_private_data.h"
#include "state/profile_public_data.h"

namespace lumen {

class ServerDataOwner {
public:
    virtual ~ServerDataOwner() = default;

    // The records, replaced whole by the fetches.
    virtual void ReplaceProfilePrivateData(ProfilePrivateData data) = 0;
    virtual void ReplaceProfilePublicData(ProfilePublicData data) = 0;
    virtual void ReplaceGameServerData(GameServerData data) = 0;
    virtual void ReplaceGameClientData(GameClientData data) = 0;
    virtual GameClientData& ClientData() = 0;
    virtual const ProfilePublicData& ProfilePublic() const = 0;
    virtual ProfilePrivateData& ProfilePrivate() = 0;

    /// An answered request: `connectionProblem` empty, `connectionErrorsCount` 0.
    virtual void ClearConnectionProblem() = 0;
    /// A failed request: `connectionProblem` = problem, `connectionErrorsCount` + 1.
    virtual void AddConnectionProblem(const std::string& problem) = 0;
    /// "UPDATE_APP" from the server.
    virtual void ShowUpdateScreen() = 0;

    /// Deletes the local user data folder ("game_data").
    virtual void DeleteLocalUserData() = 0;
    /// Sets the full-reload flags of the owner and of the start-up manager.
    virtual void SetFullReload() = 0;
    /// Loads the start-up scene "LMH_Start" in place of all scenes.
    virtual void LoadStartScene() = 0;
    /// Server switch: the owner goes away for good and "LMH_Start" is loaded.
    virtual void RemoveOwnerAndRestart() = 0;

    /// While this lives, requests hosted by the owner deliver their outcomes.
    std::weak_ptr<void> HostLife() const { return life_; }

    using Installation = InstallPoint<ServerDataOwner>::Installation;
    static ServerDataOwner* Installed() { return InstallPoint<ServerDataOwner>::Get(); }

private:
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace lumen
