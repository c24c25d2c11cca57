// The state of one story slot at one moment; a slot keeps a list of these, oldest first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json_record.h"
#include "state/char_state_variable.h"
#include "state/character.h"
#include "state/clothing_char_data.h"
#include "state/legacy_save_records.h"
#include "story/game_variable.h"

namespace lumen {

struct SaveFile {
    std::string storyName;
    std::string episodeName;
    int32_t saveSlotId = 0;
    int32_t version = 0;
    int32_t currentFrame = 0;
    int32_t hasStartedEpisode = 0;
    int32_t hasEndedEpisode = 0;
    clothingCharData mainSavedClothes;
    std::vector<GameVariable> gameVariables;
    std::vector<Character> charactersList;
    std::vector<CharStateVariable> savedCharStateVariables;
    std::vector<std::string> reChoicesMade;
    // Older layouts, read only by the legacy migration.
    std::vector<charData> chars;
    std::vector<CharStateVariableLegacy> savedCharStates;
    clothingCharDataLegacy mainClothingData;
    int32_t currentModule = 0;

    /// A copy that shares nothing with this one, made through the JSON form.
    SaveFile DeepCopy() const;
};

LUMEN_RECORD(SaveFile, storyName, episodeName, saveSlotId, version, currentFrame, hasStartedEpisode, hasEndedEpisode,
             mainSavedClothes, gameVariables, charactersList, savedCharStateVariables, reChoicesMade, chars,
             savedCharStates, mainClothingData, currentModule)

}  // namespace lumen
