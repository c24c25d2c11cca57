// Copies the slot's current save file into the game state when an episode loads, and the game
// state back into it at every change of frame, then has the client data stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "state/game_state_model.h"
#include "state/player_data_access.h"
#include "state/save_file.h"

namespace lumen {

class SaveManager {
public:
    /// The scene's save manager; set by the constructor, cleared by the destructor.
    static SaveManager* singleton;

    static constexpr int32_t currentSaveEngineVersion = 3;
    /// Set at the end of an episode: from then on nothing is written for the rest of the scene.
    bool finishedSaving = false;
    /// The story of the scene's episode loader, when the scene has one: its slot's
    /// `slotLastActiveDate` follows every write.
    std::optional<std::string> sceneStoryTag;

    /// Either argument may be null: the installed player data and the game state singleton
    /// are then used at the moment they are needed.
    explicit SaveManager(PlayerDataAccess* playerData = nullptr, GameStateModel* gameState = nullptr);
    ~SaveManager();
    SaveManager(const SaveManager&) = delete;
    SaveManager& operator=(const SaveManager&) = delete;

    /// Applies the current save file of story `Tag` to the game state and makes its frame
    /// current. Without a save file the game state keeps what "heroes.json" gave it.
    void LoadCurrentSaveFile(const std::string& Tag);

    /// Writes the game state into the current save file, then stores the client data.
    void UpdateSaveFile();

    /// The save file being played: the last snapshot of the selected slot of the loaded story,
    /// looked up afresh each time (the client data may have grown or been replaced). nullptr
    /// before LoadCurrentSaveFile or without player data.
    SaveFile* CurrentSave();

private:
    PlayerDataAccess* PlayerData() const;
    GameStateModel* GameState() const;

    PlayerDataAccess* playerData_;
    GameStateModel* gameState_;
    std::optional<std::string> currentTag_;
};

}  // namespace lumen
