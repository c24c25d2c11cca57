// What the story engine needs from the rest of the program while a story plays. Each piece is
// installed by its owner (game state, server client, gameplay controller, player data,
// localization); with none installed the engine does nothing for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "story/game_variable.h"

namespace lumen {

/// Implemented by the game state.
class StoryGameState {
public:
    virtual ~StoryGameState() = default;
    virtual const GameVariableList& GetGameVariables() const = 0;
    /// Stores one change (see StoreGameVariable for the rule).
    virtual void SetGameVariable(const std::shared_ptr<GameVariable>& change) = 0;
    /// "C"/"E": the character found by name or alias gets the layer set; unknown names do nothing.
    virtual void SetCharacterLayer(const std::string& hero, const std::string& layer, const std::string& data) = 0;
    /// "S": saves the character's look under `saveState`.
    virtual void SaveCharState(const std::string& hero, const std::string& saveState) = 0;
    /// "W": restores a look saved under `saveState`.
    virtual void RestoreCharState(const std::string& hero, const std::string& saveState) = 0;
    /// "O": appends an unlocked wardrobe item to a layer (case-insensitive) of the story's items.
    virtual void AddUnlockedClothing(const std::string& layer, const std::string& showName,
                                     const std::string& path) = 0;
    /// Whether the once-options list holds this text (StoryFrameChoice::wasUsed).
    virtual bool IsReChoiceMade(const std::string& choiceText) const = 0;
};

/// Implemented by the game-server client.
class StoryServer {
public:
    virtual ~StoryServer() = default;
    /// GetAchievement; onDone(success) runs once when the request ends either way.
    virtual void GetAchievement(int32_t achivID, bool earnProposition, bool directEarn,
                                std::function<void(bool success)> onDone) = 0;
    /// FetchGameServer: refetches the player's server data.
    virtual void FetchGameServer() = 0;
    /// FetchChoicePrice; onSuccess gets the answer text (the price).
    virtual void FetchChoicePrice(int32_t choiceId, std::function<void(const std::string& answer)> onSuccess) = 0;
};

/// Implemented by the gameplay controller and its background view.
class StoryPresenter {
public:
    virtual ~StoryPresenter() = default;
    virtual void SetBackgroundPosition(int32_t position) = 0;
    virtual void OnAchivementGot(const std::string& text) = 0;
    virtual void OnAchivementProposed(int32_t achivID) = 0;
};

/// Implemented by the player-data owner.
class StoryPlayerData {
public:
    virtual ~StoryPlayerData() = default;
    /// Whether the player's paid choices hold this number.
    virtual bool HasPaidChoice(int32_t pricedID) const = 0;
};

/// The installed pieces. Pointers are not owned: an owner installs itself when made and
/// uninstalls itself before it dies (Uninstall only clears when the pointer is the installed one).
class StoryRuntime {
public:
    static void InstallGameState(StoryGameState* state);
    static void UninstallGameState(StoryGameState* state);
    static StoryGameState* GameState();

    static void InstallServer(StoryServer* server);
    static void UninstallServer(StoryServer* server);
    static StoryServer* Server();

    static void InstallPresenter(StoryPresenter* presenter);
    static void UninstallPresenter(StoryPresenter* presenter);
    static StoryPresenter* Presenter();

    static void InstallPlayerData(StoryPlayerData* playerData);
    static void UninstallPlayerData(StoryPlayerData* playerData);
    static StoryPlayerData* PlayerData();

    /// The localized text of a key (the "TITR" tag); with none installed the key itself.
    using TextLookup = std::function<std::string(const std::string& key)>;
    static void InstallTextLookup(TextLookup lookup);
    static void UninstallTextLookup();
    static std::string GetText(const std::string& key);

    /// The installed game state's variables, or an empty list.
    static const GameVariableList& CurrentVariables();
};

}  // namespace lumen
