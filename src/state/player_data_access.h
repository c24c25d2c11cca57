// What the story state needs of the player-data owner, which lives above it: the client data
// that hold the save files, and the local write of that data. The owner installs itself.
#pragma once

#include "state/game_client_data.h"

namespace lumen {

class PlayerDataAccess {
public:
    virtual ~PlayerDataAccess() = default;

    /// The live client data (read the owner's record again each time: it may be replaced).
    virtual GameClientData& ClientData() = 0;
    /// Stamps `lastSaveDate` and writes the whole client data to the local user data file.
    virtual void UpdateGameClient() = 0;

    static PlayerDataAccess* Installed();
    static void Install(PlayerDataAccess* access);
    /// Clears only when `access` is the installed one.
    static void Uninstall(PlayerDataAccess* access);
};

}  // namespace lumen
