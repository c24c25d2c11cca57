// What the story state needs of the player-data owner, which lives above it: the client data
// that hold the save files, and the local write of that data. The owner installs itself for as
// long as it lives (a member `PlayerDataAccess::Installation`).
#pragma once

#include "platform/install_point.h"
#include "state/game_client_data.h"

namespace lumen {

class PlayerDataAccess {
public:
    virtual ~PlayerDataAccess() = default;

    /// The live client data (read the owner's record again each time: it may be replaced).
    virtual GameClientData& ClientData() = 0;
    /// Stamps `lastSaveDate` and writes the whole client data to the local user data file.
    virtual void UpdateGameClient() = 0;

    using Installation = InstallPoint<PlayerDataAccess>::Installation;
    static PlayerDataAccess* Installed() { return InstallPoint<PlayerDataAccess>::Get(); }
};

}  // namespace lumen
