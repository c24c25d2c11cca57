/*
 * Expands the collected looks of characters into texture requests. Body, face and hair images
 * depend on pairs or triples of layers, so their lists are multiplied out, and the more specific
 * file names a more general one as its fallback. The other layers give one file per item. The
 * lists should arrive cleaned, since only empty paths are skipped here. Requests are appended to
 * the caller's vector, and repeats are left for the caller to remove.
 */
#include "content/asset_request_character_builder.h"

#include "state/game_state_model.h"

namespace lumen {

namespace {

// Uses the character's path, not the name: path "Anna" and folder "Body" give
// Characters/Anna/Body/. The request lower-cases its main path, while a fallback keeps this
// spelling.
std::string Prefix(const Character& character, const char* folder) {
    return "Characters/" + character.path + "/" + folder + "/";
}

void AddPicture(std::vector<AssetRequest>& requests, std::string path, std::string fallback = {}) {
    requests.emplace_back(std::move(path), AssetType::Texture, AssetRequest::LoadedCallback{}, std::move(fallback));
}

}  // namespace

void AssetRequestCharacterBuilder::AddCharacterAssetRequests(CharactersDic& charactersDic,
                                                             std::vector<AssetRequest>& requests,
                                                             GameStateModel* state) {
    if (!state) return;
    for (const auto& [key, data] : charactersDic) {
        const Character* character = state->GetCharacterByName(key);
        // Keys from restored looks are entered without asking the state, so a key may have no
        // character here.
        if (!character) continue;
        AddAllAssets(data, *character, requests);
    }
}

void AssetRequestCharacterBuilder::AddAllAssets(const clothingCharData& data, const Character& character,
                                                std::vector<AssetRequest>& requests) {
    AddBodyAssets(data, character, requests);
    AddFaceAssets(data, character, requests);
    AddHairAssets(data, character, requests);
    AddAssetsFromLayer(data.Trinkets, "Trinkets", character.path, requests);
    AddAssetsFromLayer(data.Clothes, "Clothes", character.path, requests);
    AddAssetsFromLayer(data.Scar, "Scar", character.path, requests);
}

// Pairs each body type with each state: two types and three states give six requests, each falling
// back to its type's plain picture.
void AssetRequestCharacterBuilder::AddBodyAssets(const clothingCharData& data, const Character& character,
                                                 std::vector<AssetRequest>& requests) {
    const std::string body = Prefix(character, "Body");
    for (const auto& type : data.BodyType.itemList) {
        if (type.path.empty()) continue;
        // Tests the list, not its paths: a list holding only empty paths would yield no picture at
        // all, while an empty list yields the plain one.
        if (data.BodyState.itemList.empty()) {
            AddPicture(requests, body + type.path + ".png");
            continue;
        }
        for (const auto& state : data.BodyState.itemList) {
            if (state.path.empty()) continue;
            AddPicture(requests, body + type.path + "/" + state.path + ".png", body + type.path + ".png");
        }
    }
}

// For each body type, two make-ups and three face states give 2 x 3 = 6 made-up faces plus 3 plain
// ones, nine requests in all.
void AssetRequestCharacterBuilder::AddFaceAssets(const clothingCharData& data, const Character& character,
                                                 std::vector<AssetRequest>& requests) {
    const std::string face = Prefix(character, "Face");
    for (const auto& type : data.BodyType.itemList) {
        if (type.path.empty()) continue;
        const std::string typed = face + type.path + "/";
        for (const auto& makeUp : data.MakeUp.itemList) {
            if (makeUp.path.empty()) continue;
            for (const auto& state : data.FaceState.itemList) {
                if (state.path.empty()) continue;
                AddPicture(requests, typed + makeUp.path + "/" + state.path + ".png", typed + state.path + ".png");
            }
        }
        // Runs even when there is no make-up. It also requests in its own right the file that the
        // made-up faces name as fallback, with the untyped face as the next step down.
        for (const auto& state : data.FaceState.itemList) {
            if (state.path.empty()) continue;
            AddPicture(requests, typed + state.path + ".png", face + state.path + ".png");
        }
    }
}

void AssetRequestCharacterBuilder::AddHairAssets(const clothingCharData& data, const Character& character,
                                                 std::vector<AssetRequest>& requests) {
    const std::string hair = Prefix(character, "Hair");
    // Without hair types the untyped file is the main request and has no fallback; with them it
    // becomes the fallback of each typed file. No hair states means no requests either way.
    if (data.HairType.itemList.empty()) {
        for (const auto& state : data.HairState.itemList) {
            if (!state.path.empty()) AddPicture(requests, hair + state.path + ".png");
        }
        return;
    }
    for (const auto& type : data.HairType.itemList) {
        if (type.path.empty()) continue;
        for (const auto& state : data.HairState.itemList) {
            if (state.path.empty()) continue;
            AddPicture(requests, hair + type.path + "/" + state.path + ".png", hair + state.path + ".png");
        }
    }
}

void AssetRequestCharacterBuilder::AddAssetsFromLayer(const clothingCategoty& category, std::string_view folder,
                                                      std::string_view characterPath,
                                                      std::vector<AssetRequest>& requests) {
    for (const auto& item : category.itemList) {
        if (item.path.empty()) continue;
        AddPicture(requests,
                   "Characters/" + std::string(characterPath) + "/" + std::string(folder) + "/" + item.path + ".png");
    }
}

}  // namespace lumen
