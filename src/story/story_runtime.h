// What the story engine needs from the rest of the program while a story plays. Each piece is
// installed by its owner (game state, server client, gameplay controller, player data,
// localization) for as long as the owner holds its installation; with none installed the
// engine does nothing for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/install_point.h"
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

/// The installed pieces. An owner keeps an installation of itself as a member, made with it
/// and gone with it, e.g. `StoryRuntime::GameStateInstallation runtime_{*this};`.
class StoryRuntime {
public:
    using GameStateInstallation = InstallPoint<StoryGameState>::Installation;
    using ServerInstallation = InstallPoint<StoryServer>::Installation;
    using PresenterInstallation = InstallPoint<StoryPresenter>::Installation;
    using PlayerDataInstallation = InstallPoint<StoryPlayerData>::Installation;

    static StoryGameState* GameState() { return InstallPoint<StoryGameState>::Get(); }
    static StoryServer* Server() { return InstallPoint<StoryServer>::Get(); }
    static StoryPresenter* Presenter() { return InstallPoint<StoryPresenter>::Get(); }
    static StoryPlayerData* PlayerData() { return InstallPoint<StoryPlayerData>::Get(); }

    /// The localized text of a key (the "TITR" tag); with none installed the key itself.
    using TextLookup = std::function<std::string(const std::string& key)>;
    using TextLookupInstallation = InstallPoint<TextLookup>::Installation;
    static std::string GetText(const std::string& key);

    /// The installed game state's variables, or an empty list.
    static const GameVariableList& CurrentVariables();
};

}  // namespace lumen
