// The image requests of characters: body, face, hair and the plain layers, each with the
// fallback that the asset layout gives it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "content/asset_request.h"
#include "content/characters_dic.h"
#include "state/character.h"
#include "state/clothing_char_data.h"

namespace lumen {

class GameStateModel;

class AssetRequestCharacterBuilder {
public:
    /// For every key of the table, in table order, whose character the game state knows by
    /// name or alias: body, face, hair, then trinkets, clothes and scar.
    static void AddCharacterAssetRequests(CharactersDic& charactersDic, std::vector<AssetRequest>& requests,
                                          GameStateModel* state);
    /// All six groups for one character's items.
    static void AddAllAssets(const clothingCharData& data, const Character& character,
                             std::vector<AssetRequest>& requests);

    static void AddBodyAssets(const clothingCharData& data, const Character& character,
                              std::vector<AssetRequest>& requests);
    static void AddFaceAssets(const clothingCharData& data, const Character& character,
                              std::vector<AssetRequest>& requests);
    static void AddHairAssets(const clothingCharData& data, const Character& character,
                              std::vector<AssetRequest>& requests);
    static void AddAssetsFromLayer(const clothingCategoty& category, std::string_view folder,
                                   std::string_view characterPath, std::vector<AssetRequest>& requests);
};

}  // namespace lumen
