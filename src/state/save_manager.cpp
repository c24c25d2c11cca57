/*
 * Moves the state of a playing episode between the game state and the save file in the client
 * data. LoadCurrentSaveFile remembers the story tag, has an old save migrated and then applies it;
 * UpdateSaveFile finds its target through that same tag, so before a load it copies nothing and
 * only has the client data stored. Save pointers are looked up again for each use and not kept in
 * a member.
 */
#include "state/save_manager.h"

#include <exception>

#include "platform/debug_log.h"
#include "state/legacy_save_transfer_service.h"
#include "state/time_text.h"
#include "story/text_utils.h"

namespace lumen {

SaveManager* SaveManager::singleton = nullptr;

SaveManager::SaveManager(PlayerDataAccess* playerData, GameStateModel* gameState)
    : playerData_(playerData), gameState_(gameState) {
    singleton = this;
}

SaveManager::~SaveManager() {
    // Another manager may have taken the singleton since; only the one it points to may clear it.
    if (singleton == this) singleton = nullptr;
}

PlayerDataAccess* SaveManager::PlayerData() const { return playerData_ ? playerData_ : PlayerDataAccess::Installed(); }

GameStateModel* SaveManager::GameState() const { return gameState_ ? gameState_ : GameStateModel::singleton; }

SaveFile* SaveManager::CurrentSave() {
    PlayerDataAccess* data = PlayerData();
    if (!data || !currentTag_) return nullptr;
    return data->ClientData().CurrentSlot(*currentTag_).CurrentSave();
}

void SaveManager::LoadCurrentSaveFile(const std::string& Tag) {
    // Set before the lookup, which needs it, and kept even when loading fails, so later writes go
    // to this story's slot.
    currentTag_ = Tag;
    SaveFile* save = CurrentSave();
    if (!save) return;

    LegacySaveTransferService::Context context;
    // PlayerData() cannot be null here: CurrentSave() found a save through it.
    context.gcd = &PlayerData()->ClientData();
    context.storyTag = Tag;
    context.frameIds = GameStateModel::FrameIds();
    Status migrated = LegacySaveTransferService::LegacyVersionsCheck(*save, context);
    // The migration may have changed the old shared store; look the save up again.
    save = CurrentSave();
    if (!migrated) {
        // The episode starts from the characters of "heroes.json"; the old record stays in the
        // slot untouched apart from what the next write puts over it.
        DebugLog::Error("Error while loading " + migrated.error());
        return;
    }

    GameStateModel* state = GameState();
    if (!state || !save) return;
    try {
        for (const Character& saved : save->charactersList) {
            const std::string savedPath = ToLowerText(saved.path);
            const std::string savedName = ToLowerText(saved.name);
            Character* match = nullptr;
            for (Character& hero : state->CharacterList.StoryHeroes) {
                // A match of either path or name is enough, ignoring case, and the first such hero
                // in list order is taken.
                if (ToLowerText(hero.path) == savedPath || ToLowerText(hero.name) == savedName) {
                    match = &hero;
                    break;
                }
            }
            if (match) {
                match->CopyFrom(saved);
            } else {
                // A character the hero list lacks is added; heroes without a saved entry keep
                // their present state.
                state->CharacterList.StoryHeroes.push_back(saved);
            }
        }
        state->savedCharStates = save->savedCharStateVariables;
        state->reChoicesMade = save->reChoicesMade;
        GameVariableList variables;
        variables.reserve(save->gameVariables.size());
        for (const GameVariable& v : save->gameVariables) {
            // New objects, so that changes made during play do not reach the save before the next
            // UpdateSaveFile.
            variables.push_back(std::make_shared<GameVariable>(v));
        }
        state->gameVaribles = std::move(variables);
        state->mainSavedClothes = save->mainSavedClothes;
        // Comes last, so that characters, variables and clothes are in place when the frame
        // changes.
        state->SwitchCurrentFrame(save->currentFrame);
    } catch (const std::exception& e) {
        // What was applied before the exception stays in the game state; nothing is rolled back.
        DebugLog::Error(std::string("Error while loading ") + e.what());
    }
}

void SaveManager::UpdateSaveFile() {
    if (finishedSaving) return;
    PlayerDataAccess* data = PlayerData();
    if (SaveFile* save = CurrentSave()) {
        save->version = currentSaveEngineVersion;
        try {
            if (GameStateModel* state = GameState()) {
                save->currentFrame = state->currentFrameId;
                // Copies, so that the save holds the state of this moment.
                save->charactersList = state->CharacterList.StoryHeroes;
                save->savedCharStateVariables = state->savedCharStates;
                save->reChoicesMade = state->reChoicesMade;
                std::vector<GameVariable> variables;
                variables.reserve(state->gameVaribles.size());
                for (const auto& v : state->gameVaribles) {
                    // Null entries are dropped, as the save holds variables by value.
                    if (v) variables.push_back(*v);
                }
                save->gameVariables = std::move(variables);
                save->mainSavedClothes = state->mainSavedClothes;
            }
            if (sceneStoryTag && data) {
                data->ClientData().CurrentSlot(*sceneStoryTag).slotLastActiveDate = TimeText::Today();
            }
        } catch (const std::exception& e) {
            DebugLog::Warning(std::string("Error while saving ") + e.what());
        }
    }
    // Runs even without a current save or after a failed copy, so the rest of the client data is
    // still stored.
    if (data) data->UpdateGameClient();
}

}  // namespace lumen
