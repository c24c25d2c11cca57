// The running state of one story in one slot while an episode plays: the current frame, the
// characters and their looks, the looks saved by name, the variables, the once-options taken
// and the wardrobe items unlocked. It is the story engine's game state: the entering macros
// and the variable changes of the frame graph act on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/result.h"
#include "state/char_state_variable.h"
#include "state/character.h"
#include "state/character_list.h"
#include "state/clothing_char_data.h"
#include "story/frame_former_service.h"
#include "story/game_variable.h"
#include "story/story_frame.h"
#include "story/story_runtime.h"

namespace lumen {

class GameStateModel : public StoryGameState {
public:
    /// The story scene's game state; set by the constructor, cleared by the destructor.
    static GameStateModel* singleton;

    int32_t currentFrameId = 0;
    lumen::CharacterList CharacterList;
    std::vector<CharStateVariable> savedCharStates;
    std::vector<std::string> reChoicesMade;
    GameVariableList gameVaribles;
    clothingCharData mainSavedClothes;

    /// The new current frame, after every change of frame.
    Event<const std::shared_ptr<StoryFrame>&> FrameChanged;
    /// A stored variable change and the difference it made.
    Event<const std::shared_ptr<GameVariable>&, int32_t> GameVariableChanged;

    /// Becomes the singleton and the story engine's game state.
    GameStateModel();
    ~GameStateModel() override;
    GameStateModel(const GameStateModel&) = delete;
    GameStateModel& operator=(const GameStateModel&) = delete;

    /// Replaces the character list by the content of "heroes.json". Text that is not a JSON
    /// object keeps the old list and says why.
    Status LoadCharacterList(std::string_view json);

    /// The current frame; a saved id that the episode no longer has moves to the nearest frame
    /// (the earlier one on a tie). nullptr only while the frame list is empty.
    std::shared_ptr<StoryFrame> GetCurrentFrame();

    /// Leaves the current frame (its variable changes apply), makes FrameID current, writes
    /// the save, then tells the subscribers of FrameChanged.
    void SwitchCurrentFrame(int32_t FrameID);

    /// Stores one variable change: an existing variable takes its value, a new one is the
    /// change object itself. GameVariableChanged reports the difference first.
    void SetGameVariable(const std::shared_ptr<GameVariable>& _VariableChange) override;

    /// By alias or name, ignoring case; for each character its aliases come before its name,
    /// and the first character in list order wins.
    Character* GetCharacterByName(std::string_view name);
    /// The first character whose path equals `path` exactly.
    Character* GetCharacterByPath(std::string_view path);

    /// Ids of the current frame list, in list order.
    static std::vector<int32_t> FrameIds();

    // What the story engine asks of its game state.
    const GameVariableList& GetGameVariables() const override { return gameVaribles; }
    void SetCharacterLayer(const std::string& hero, const std::string& layer, const std::string& data) override;
    void SaveCharState(const std::string& hero, const std::string& saveState) override;
    void RestoreCharState(const std::string& hero, const std::string& saveState) override;
    void AddUnlockedClothing(const std::string& layer, const std::string& showName, const std::string& path) override;
    bool IsReChoiceMade(const std::string& choiceText) const override;

private:
    StoryRuntime::GameStateInstallation runtime_{*this};
};

}  // namespace lumen
