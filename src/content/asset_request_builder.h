// Decides which files an episode (or the wardrobe) needs: walks the frames with their
// macros and choices, collects every look each character can take on the way, and turns
// the result into asset requests without duplicates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/asset_request.h"
#include "content/characters_dic.h"
#include "state/character.h"
#include "state/clothing_char_data.h"
#include "story/frame_former_service.h"
#include "story/story_frame.h"

namespace lumen {

class GameStateModel;

class AssetRequestBuilder {
public:
    /// Every asset of the frames of the current episode (FrameFormerService::frames) from
    /// index startingFrame on, for the characters of the current game state and the current
    /// graphics setting.
    static std::vector<AssetRequest> BuildRequestsFromFrames(int32_t startingFrame);
    static std::vector<AssetRequest> BuildRequestsFromFrames(const FrameList& frames, int32_t startingFrame,
                                                             GameStateModel* state, bool highQuality);

    /// The wardrobe: the character's current look plus every item of charData.
    static std::vector<AssetRequest> BuildRequestsFromMainClothes(const Character& character,
                                                                  clothingCharData charData);

    // The steps.
    static void AddBackgroundRequest(const StoryFrame& frame, std::vector<AssetRequest>& requests, bool highQuality);
    static void AddAudioRequest(const StoryFrame& frame, std::vector<AssetRequest>& requests);
    static void ProcessFrameMacros(const StoryFrame& frame, CharactersDic& charactersDic,
                                   std::vector<AssetRequest>& requests, GameStateModel* state);
    static void ProcessFrameChoices(const StoryFrame& frame, std::vector<AssetRequest>& requests,
                                    CharactersDic& charactersDic, GameStateModel* state);
    static void AddActorLayers(std::string_view actorName, CharactersDic& charactersDic, GameStateModel* state);
    static void CleanDuplicatesInActorLayers(CharactersDic& charactersDic);
    static void CleanDuplicatesInActorLayers(clothingCharData& characterData);
    static void AddLayerChange(CharactersDic& charactersDic, std::string_view heroName, std::string_view layer,
                               std::string path, GameStateModel* state);
    static void AddAllCharacterLayers(clothingCharData& data, const Character& character);
    static void EnsureCharacter(CharactersDic& charactersDic, std::string_view key);
    /// Keeps the first request of each path, in order of first appearance.
    static std::vector<AssetRequest> RemoveDuplicateRequests(std::vector<AssetRequest> requests);

    // Diagnostics.
    static void LogCharacterData(const CharactersDic& charactersDic);
    static void LogRequests(const std::vector<AssetRequest>& requests);
};

}  // namespace lumen
