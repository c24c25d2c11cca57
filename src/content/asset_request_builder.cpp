/*
 * Gathers the asset requests for a run of story frames, or for one character's wardrobe.
 * Frame-level files such as backgrounds and sounds become requests at once, while character looks
 * first collect in a table keyed by lower-case name, because an image path can depend on several
 * layers together. After the frame walk the actors' current looks join the table, the table is
 * cleaned, and only then is it expanded into image requests. A final pass drops repeated paths.
 */
#include "content/asset_request_builder.h"

#include <algorithm>
#include <unordered_set>

#include "content/asset_path.h"
#include "content/asset_request_character_builder.h"
#include "content/content_settings.h"
#include "platform/debug_log.h"
#include "state/game_state_model.h"
#include "story/macros.h"

namespace lumen {

namespace {

// Matches in any letter case, so "None" and "NONE" count too.
bool IsNone(std::string_view path) { return AssetPath::Lower(path) == "none"; }

void Append(std::vector<AssetRequest>& requests, std::string path, AssetType type) {
    requests.emplace_back(std::move(path), type);
}

// The nine layers in the order the builder adds and cleans them.
template <class Data, class F>
void ForEachLayer(Data& data, F&& f) {
    // Data may be const or not: cleaning passes a record it changes, logging a const one. The name
    // argument matters only to logging.
    f("BodyState", data.BodyState);
    f("BodyType", data.BodyType);
    f("FaceState", data.FaceState);
    f("MakeUp", data.MakeUp);
    f("Trinkets", data.Trinkets);
    f("Clothes", data.Clothes);
    f("HairState", data.HairState);
    f("HairType", data.HairType);
    f("Scar", data.Scar);
}

}  // namespace

std::vector<AssetRequest> AssetRequestBuilder::BuildRequestsFromFrames(int32_t startingFrame) {
    return BuildRequestsFromFrames(FrameFormerService::frames, startingFrame, GameStateModel::singleton,
                                   ContentSettings::Current().HighQuality());
}

std::vector<AssetRequest> AssetRequestBuilder::BuildRequestsFromFrames(const FrameList& frames, int32_t startingFrame,
                                                                       GameStateModel* state, bool highQuality) {
    std::vector<AssetRequest> requests;
    // Holds the looks for this build only; its entry order later decides the order of the
    // character requests.
    CharactersDic charactersDic;
    std::vector<std::string> actors;
    // A negative start is clamped to 0, since -1 converted straight to size_t would be a huge
    // index. A start at or past the end skips the loop.
    for (size_t i = size_t(std::max<int32_t>(startingFrame, 0)); i < frames.size(); ++i) {
        const StoryFrame& frame = *frames[i];
        AddBackgroundRequest(frame, requests, highQuality);
        AddAudioRequest(frame, requests);
        ProcessFrameMacros(frame, charactersDic, requests, state);
        ProcessFrameChoices(frame, requests, charactersDic, state);
        // Actors are only noted here and get their current look after the walk, so characters
        // named by macros and choices enter the table first.
        actors.push_back(AssetPath::Lower(frame.actor));
    }
    std::unordered_set<std::string> seen;
    // Each actor's look is added once, however many frames name them. The names are already
    // lower-case, as the table keys must be, because Find compares exactly.
    for (const auto& actor : actors) {
        if (seen.insert(actor).second) AddActorLayers(actor, charactersDic, state);
    }
    // This must precede the expansion, which skips empty paths but would build file names from
    // "none", and which picks the plain body or hair files by whether a layer list is empty.
    CleanDuplicatesInActorLayers(charactersDic);
    AssetRequestCharacterBuilder::AddCharacterAssetRequests(charactersDic, requests, state);
    return RemoveDuplicateRequests(std::move(requests));
}

// charData is the function's own copy, so the current look can be appended and the lists cleaned
// without touching the caller's record. The character is given directly, so no game state is
// consulted.
std::vector<AssetRequest> AssetRequestBuilder::BuildRequestsFromMainClothes(const Character& character,
                                                                            clothingCharData charData) {
    std::vector<AssetRequest> requests;
    AddAllCharacterLayers(charData, character);
    CleanDuplicatesInActorLayers(charData);
    AssetRequestCharacterBuilder::AddAllAssets(charData, character, requests);
    return RemoveDuplicateRequests(std::move(requests));
}

// At high quality a background "Park" gives background/park.png and video/park.mjpeg, once the
// request has lower-cased the paths; otherwise only the picture is requested.
void AssetRequestBuilder::AddBackgroundRequest(const StoryFrame& frame, std::vector<AssetRequest>& requests,
                                               bool highQuality) {
    const std::string& background = frame.sfvm.background;
    if (background.empty()) return;
    Append(requests, "Background/" + background + ".png", AssetType::Texture);
    // The optional animated version of the background.
    if (highQuality) Append(requests, "video/" + background + ".mjpeg", AssetType::FrameSequence);
}

void AssetRequestBuilder::AddAudioRequest(const StoryFrame& frame, std::vector<AssetRequest>& requests) {
    if (!frame.sfvm.sound.empty()) Append(requests, "sound/" + frame.sfvm.sound + ".wav", AssetType::Audio);
    if (!frame.sfvm.music.empty()) Append(requests, "music/" + frame.sfvm.music + ".wav", AssetType::Audio);
}

// Macros that change a look go to the character table, and those that show a picture or video go
// straight to the requests. Other kinds fall through and add nothing.
void AssetRequestBuilder::ProcessFrameMacros(const StoryFrame& frame, CharactersDic& charactersDic,
                                             std::vector<AssetRequest>& requests, GameStateModel* state) {
    for (const auto& macro : frame.macroses) {
        if (!macro) continue;
        if (auto* change = dynamic_cast<const ClothesChangeMacros*>(macro.get())) {
            AddLayerChange(charactersDic, change->hero, change->layer, change->newData, state);
        } else if (auto* restore = dynamic_cast<const RestoreCharStateMacros*>(macro.get())) {
            if (!state) continue;
            const std::string key = AssetPath::Lower(restore->hero);
            // The save label must match exactly, while the hero may match the saved name or path
            // in any letter case. The first match ends the search; without one the macro adds
            // nothing.
            for (const auto& saved : state->savedCharStates) {
                if (saved.name != restore->saveState) continue;
                if (AssetPath::Lower(saved.character.name) != key && AssetPath::Lower(saved.character.path) != key) {
                    continue;
                }
                // The key is the hero as the macro gives it, even when the saved path was what
                // matched. After this call Find cannot return null.
                EnsureCharacter(charactersDic, key);
                AddAllCharacterLayers(*charactersDic.Find(key), saved.character);
                break;
            }
        } else if (auto* cutscene = dynamic_cast<const CutSceneMacros*>(macro.get())) {
            if (!cutscene->cutsceneName.empty()) {
                Append(requests, "Background/" + cutscene->cutsceneName + ".png", AssetType::Texture);
            }
        } else if (auto* title = dynamic_cast<const TitleMacros*>(macro.get())) {
            if (!title->background.empty()) {
                Append(requests, "Background/" + title->background + ".png", AssetType::Texture);
            }
        } else if (auto* video = dynamic_cast<const VideoMacros*>(macro.get())) {
            if (!video->videoLink.empty()) {
                // One video name yields two files, the picture stream and its sound: "intro" gives
                // video/intro.mjpeg and video/intro.wav.
                Append(requests, "video/" + video->videoLink + ".mjpeg", AssetType::FrameSequence);
                Append(requests, "video/" + video->videoLink + ".wav", AssetType::Audio);
            }
        }
    }
}

// Takes every option of a choice frame, since the player may pick any of them. HERO options add a
// look to the table and ITEM options request a picture at once.
void AssetRequestBuilder::ProcessFrameChoices(const StoryFrame& frame, std::vector<AssetRequest>& requests,
                                              CharactersDic& charactersDic, GameStateModel* state) {
    if (frame.type != FrameType::CHOICE) return;
    for (const auto& choice : frame.choices) {
        if (!choice) continue;
        if (choice->type == ChoiceType::HERO) {
            AddLayerChange(charactersDic, choice->character, choice->layer, choice->updatedLook, state);
        } else if (choice->type == ChoiceType::ITEM) {
            Append(requests, "Items/" + choice->itemTexture + ".png", AssetType::Texture);
        }
    }
}

// Expects a lower-case name, because it becomes the table key unchanged. An empty name, a
// character the state does not know or one whose path is "none" leaves the table as it was.
void AssetRequestBuilder::AddActorLayers(std::string_view actorName, CharactersDic& charactersDic,
                                         GameStateModel* state) {
    if (actorName.empty() || !state) return;
    const Character* character = state->GetCharacterByName(actorName);
    if (!character || IsNone(character->path)) return;
    EnsureCharacter(charactersDic, actorName);
    AddAllCharacterLayers(*charactersDic.Find(actorName), *character);
}

void AssetRequestBuilder::CleanDuplicatesInActorLayers(CharactersDic& charactersDic) {
    for (auto& [key, data] : charactersDic) CleanDuplicatesInActorLayers(data);
}

// Rewrites each layer list, keeping the first of equal paths in order: "Red", "none", "" and "red"
// become a single "red". Lower-casing comes before the comparison, so spellings that differ only
// in case collapse.
void AssetRequestBuilder::CleanDuplicatesInActorLayers(clothingCharData& characterData) {
    ForEachLayer(characterData, [](const char*, clothingCategoty& layer) {
        std::vector<clothingItemData> kept;
        std::unordered_set<std::string> seen;
        for (auto& item : layer.itemList) {
            if (item.path.empty() || IsNone(item.path)) continue;
            item.path = AssetPath::Lower(item.path);
            if (seen.insert(item.path).second) kept.push_back(std::move(item));
        }
        layer.itemList = std::move(kept);
    });
}

// Lower-cases the hero itself, unlike AddActorLayers, so "Anna" in a macro and the actor key
// "anna" share one table entry.
void AssetRequestBuilder::AddLayerChange(CharactersDic& charactersDic, std::string_view heroName,
                                         std::string_view layer, std::string path, GameStateModel* state) {
    if (heroName.empty() || !state) return;
    const Character* character = state->GetCharacterByName(heroName);
    if (!character || IsNone(character->path)) return;
    const std::string key = AssetPath::Lower(heroName);
    EnsureCharacter(charactersDic, key);
    charactersDic.Find(key)->AddDataToLayer(layer, clothingItemData{"", std::move(path)});
}

// Appends the character's value for each of the nine layers unchecked, so empty and "none" entries
// can get in and CleanDuplicatesInActorLayers has to run afterwards. A layer added here also needs
// a line in ForEachLayer, or it stays uncleaned.
void AssetRequestBuilder::AddAllCharacterLayers(clothingCharData& data, const Character& character) {
    data.BodyState.itemList.push_back({"", character.BodyState});
    data.BodyType.itemList.push_back({"", character.BodyType});
    data.FaceState.itemList.push_back({"", character.FaceState});
    data.MakeUp.itemList.push_back({"", character.MakeUp});
    data.Trinkets.itemList.push_back({"", character.Trinkets});
    data.Clothes.itemList.push_back({"", character.Clothes});
    data.HairState.itemList.push_back({"", character.HairState});
    data.HairType.itemList.push_back({"", character.HairType});
    data.Scar.itemList.push_back({"", character.Scar});
}

// Entering a new key can move the table's storage, so a pointer from an earlier Find may dangle;
// callers look the record up after this call.
void AssetRequestBuilder::EnsureCharacter(CharactersDic& charactersDic, std::string_view key) {
    charactersDic.Ensure(key);
}

// Compares Path alone: when two requests share it, the later one is dropped with its type,
// callback and fallback. Letter case does not matter because the AssetRequest constructor has
// lower-cased the paths.
std::vector<AssetRequest> AssetRequestBuilder::RemoveDuplicateRequests(std::vector<AssetRequest> requests) {
    std::vector<AssetRequest> unique;
    unique.reserve(requests.size());
    std::unordered_set<std::string> seen;
    for (auto& request : requests) {
        if (seen.insert(request.Path).second) unique.push_back(std::move(request));
    }
    return unique;
}

// Sends one message per character to the error log, with a line for each layer and its paths
// joined by commas.
void AssetRequestBuilder::LogCharacterData(const CharactersDic& charactersDic) {
    for (const auto& [key, data] : charactersDic) {
        std::string text = key;
        ForEachLayer(data, [&text](const char* name, const clothingCategoty& layer) {
            text += "\n" + std::string(name) + ": ";
            for (size_t i = 0; i < layer.itemList.size(); ++i) {
                if (i) text += ", ";
                text += layer.itemList[i].path;
            }
        });
        DebugLog::Error(text);
    }
}

void AssetRequestBuilder::LogRequests(const std::vector<AssetRequest>& requests) {
    DebugLog::Error("AssetRequest Paths:");
    for (const auto& request : requests) DebugLog::Error("Asset " + request.Path + ", " + request.FallbackPath);
}

}  // namespace lumen
