/*
 * Upgrades old save files and old story slots to the current layout. A save file is copied, the
 * copy is carried through the version steps in order, and it replaces the original only when they
 * succeed; a step that meets a list with too few entries throws, and that becomes a failure
 * result. Slots take a separate path, in which their indexes into the client data's shared
 * snapshot list are turned into a list of their own. Both paths touch that shared list: slots copy
 * from it, and step 1 to 2 can edit it for the split episode.
 */
#include "state/legacy_save_transfer_service.h"

#include <array>
#include <cstdlib>

#include "platform/debug_log.h"
#include "state/time_text.h"

namespace lumen {
namespace {

// Checked access to an old list. The exception thrown here is what lets LegacyVersionsCheck report
// a short record instead of reading past its end.
template <class T>
const T& Entry(const std::vector<T>& list, size_t index, std::string_view what) {
    if (index >= list.size()) {
        throw LegacyMigrationError(std::string(what) + " holds " + std::to_string(list.size()) + " entries, entry " +
                                   std::to_string(index) + " is missing");
    }
    return list[index];
}

// Version 0 stored body, face, clothes, hair, scar; version 1 adds empty make-up and trinkets.
template <class T>
std::vector<T> FiveToSeven(const std::vector<T>& old, std::string_view what) {
    // Positions 0 and 1 stay, and 2, 3 and 4 move to 4, 5 and 6. The list a, b, c, d, e becomes a,
    // b, empty, empty, c, d, e; entries after the fifth are ignored.
    return {Entry(old, 0, what), Entry(old, 1, what), T{}, T{}, Entry(old, 2, what),
            Entry(old, 3, what), Entry(old, 4, what)};
}

// Maps the seven old positions to named fields, so step 0 to 1 must have run on the list. Position
// 1, the old face value, is not carried over: the face is set to Normal.
void FillLook(Character& c, const std::vector<std::string>& state, std::string_view what) {
    c.BodyType = Entry(state, 0, what);
    c.FaceState = "Normal";
    c.MakeUp = Entry(state, 2, what);
    c.Trinkets = Entry(state, 3, what);
    c.Clothes = Entry(state, 4, what);
    c.HairState = Entry(state, 5, what);
    c.Scar = Entry(state, 6, what);
}

// One row gives the character, path and body state that an old look name receives in the new
// layout.
struct LegacyLook {
    std::string_view lookName;
    std::string_view characterName;
    std::string_view characterPath;
    std::string_view bodyState;
};

// Saved looks of the old format were known by name only; each belonged to one character.
constexpr std::array<LegacyLook, 8> kLegacyLooks = {{
    {"casual", "вивьен", "Main", "default"},
    {"new_clothes_olga", "ольга", "Main", "default"},
    {"new_clothes_olga_2", "ольга", "Main", "default"},
    {"official", "астория", "Main", "default"},
    {"medform", "астория", "Main", "default"},
    {"new_clothes_fel", "феликс", "Feliks", ""},
    {"new_clothes_leo", "леонард", "Leonard", ""},
    {"new_clothes_alex", "александр", "Alex", ""},
}};

// The index is checked as a signed 64-bit number, so a negative one is rejected before the cast
// could turn it into a huge position.
const SaveFile* SharedSave(const GameClientData& gcd, int64_t index) {
    if (index < 0 || index >= static_cast<int64_t>(gcd.savesData.size())) return nullptr;
    return &gcd.savesData[static_cast<size_t>(index)];
}

// Copies the old shared snapshots at the given indexes; indexes outside the list are reported
// and skipped.
std::vector<SaveFile> SharedSaves(const GameClientData& gcd, std::initializer_list<int64_t> ids,
                                  const UserSaveData& slot) {
    // The result follows the order of the ids, and a skipped id leaves no gap. With 6 shared
    // snapshots, the ids 4, 9, 5 give copies of 4 and 5; a repeated id is copied twice.
    std::vector<SaveFile> saves;
    for (int64_t id : ids) {
        if (const SaveFile* save = SharedSave(gcd, id)) {
            saves.push_back(*save);
        } else {
            DebugLog::Error("Legacy slot " + slot.storyTAG + ":" + std::to_string(slot.slotID) +
                            " refers to a missing old save " + std::to_string(id));
        }
    }
    return saves;
}

}  // namespace

Status LegacySaveTransferService::LegacyVersionsCheck(SaveFile& saveFile, const Context& context) {
    if (saveFile.version >= 3) return Ok{};
    SaveFile work = saveFile;
    const int32_t from = saveFile.version;
    try {
        // Version 1 also passes through step 0 to 1, where lists that already hold seven entries
        // stay as they are. The second step sets version 2, which makes the next condition true.
        if (work.version <= 1) {
            UpdateSaveVersion_0_1(work);
            UpdateSaveVersion_1_2(work, context.gcd, context.storyTag);
        }
        if (work.version == 2) UpdateSaveVersion_2_3(work, context.frameIds);
    } catch (const LegacyMigrationError& e) {
        return Failure{"cannot bring a version " + std::to_string(from) + " save of " + saveFile.episodeName +
                       " up to date: " + e.what()};
    }
    saveFile = std::move(work);
    return Ok{};
}

void LegacySaveTransferService::UpdateSaveVersion_0_1(SaveFile& saveFile) {
    for (charData& d : saveFile.chars) {
        // The length, not the version, decides whether a list is rebuilt: seven entries stay, and
        // fewer than five throw.
        if (d.charState.size() != kLegacyLayerCount) {
            d.charState = FiveToSeven(d.charState, "charState of " + d.charName);
        }
    }
    for (CharStateVariableLegacy& l : saveFile.savedCharStates) {
        if (l.currentState.size() != kLegacyLayerCount) {
            l.currentState = FiveToSeven(l.currentState, "currentState of " + l.name);
        }
    }
    auto& categories = saveFile.mainClothingData.layerCategories;
    if (categories.size() != kLegacyLayerCount) {
        clothingCharDataLegacy replacement;
        replacement.layerCategories = FiveToSeven(categories, "layerCategories");
        saveFile.mainClothingData = std::move(replacement);
    }
    saveFile.version = 1;
}

void LegacySaveTransferService::UpdateSaveVersion_1_2(SaveFile& saveFile, GameClientData* gcd,
                                                      std::string_view storyTag) {
    std::vector<Character> characters;
    bool madeVivien = false;
    for (const charData& d : saveFile.chars) {
        Character c;
        c.name = d.charName;
        FillLook(c, d.charState, "charState of " + d.charName);
        // These live characters get the same body state that kLegacyLooks gives to the saved looks
        // of the same names, so both agree.
        if (c.name == "вивьен" || c.name == "астория" || c.name == "ольга") {
            c.BodyState = "default";
        }
        if (c.name == "вивьен") madeVivien = true;
        characters.push_back(std::move(c));
    }

    std::vector<CharStateVariable> looks;
    for (const CharStateVariableLegacy& l : saveFile.savedCharStates) {
        const LegacyLook* known = nullptr;
        for (const LegacyLook& entry : kLegacyLooks) {
            if (entry.lookName == l.name) known = &entry;
        }
        // Looks whose name is not in the table are dropped. The look casual is also dropped when
        // its character was not among those converted above.
        if (!known || (known->lookName == "casual" && !madeVivien)) continue;
        CharStateVariable look;
        look.name = l.name;
        look.character.name = std::string(known->characterName);
        look.character.path = std::string(known->characterPath);
        FillLook(look.character, l.currentState, "currentState of " + l.name);
        look.character.BodyState = std::string(known->bodyState);
        looks.push_back(std::move(look));
    }

    const auto& old = saveFile.mainClothingData.layerCategories;
    clothingCharData clothes;
    // Position 1, the old face category, is not carried over.
    clothes.BodyType = Entry(old, 0, "layerCategories");
    clothes.MakeUp = Entry(old, 2, "layerCategories");
    clothes.Trinkets = Entry(old, 3, "layerCategories");
    clothes.Clothes = Entry(old, 4, "layerCategories");
    clothes.HairState = Entry(old, 5, "layerCategories");
    clothes.Scar = Entry(old, 6, "layerCategories");

    // The reads that can throw LegacyMigrationError are all done by now, so a step that fails this
    // way has changed neither the save nor the client data.
    saveFile.charactersList = std::move(characters);
    saveFile.savedCharStateVariables = std::move(looks);
    saveFile.mainSavedClothes = std::move(clothes);

    // The fourth episode was split: an old save past its first module resumes at the start
    // of the fifth, in the old shared snapshot store.
    if (saveFile.currentModule > 0 && saveFile.episodeName == "S1E4" && gcd) {
        // Only the first slot of this story with variant id 0 is considered; the loop ends there
        // even when its current index points to no snapshot.
        for (UserSaveData& slot : gcd->savesIds) {
            if (slot.storyTAG != storyTag || slot.storyVariantId != 0) continue;
            auto current = static_cast<int64_t>(slot.currentEpisodeSaveId);
            auto previous = static_cast<int64_t>(slot.previousEpisodeSaveId);
            if (!SharedSave(*gcd, current)) break;
            SaveFile& moved = gcd->savesData[static_cast<size_t>(current)];
            moved.currentFrame = 0;
            moved.hasStartedEpisode = 1;
            moved.hasEndedEpisode = 0;
            moved.episodeName = "S1E5";
            if (SharedSave(*gcd, previous)) {
                // The previous index then holds the same S1E5 start as the current one.
                gcd->savesData[static_cast<size_t>(previous)] = moved.DeepCopy();
            }
            break;
        }
    }
    saveFile.version = 2;
}

void LegacySaveTransferService::UpdateSaveVersion_2_3(SaveFile& saveFile, std::span<const int32_t> frameIds) {
    // Frame ids of version 2 belong to an older numbering; only a save that lands on the last
    // frame is known to be meaningless.
    if (frameIds.empty()) {
        saveFile.currentFrame = 0;
    } else {
        size_t nearest = 0;
        // A negative value means that no distance has been taken yet.
        int64_t best = -1;
        for (size_t i = 0; i < frameIds.size(); ++i) {
            int64_t d = std::llabs(static_cast<int64_t>(frameIds[i]) - saveFile.currentFrame);
            if (best < 0 || d < best) {
                best = d;
                nearest = i;
            }
        }
        // The nearest id only decides whether to reset; it is not stored. With ids 1, 5, 9, saved
        // frame 7 ties between 5 and 9, the earlier wins and 7 stays, while saved frame 8 resolves
        // to 9, the last, and becomes 0. A list of one frame resets every save.
        if (nearest == frameIds.size() - 1) saveFile.currentFrame = 0;
    }
    saveFile.version = 3;
}

UserSaveData* LegacySaveTransferService::LegacySlotSaveDataTransfer(UserSaveData* saveDataOld, GameClientData& gcd) {
    if (!saveDataOld) return nullptr;
    UserSaveData& slot = *saveDataOld;
    bool transferred = false;
    // Remaining season indexes mark a slot not yet converted. Clearing them after the copy keeps
    // the next lookup from converting it again.
    if (!slot.seasonSavesIds.empty()) {
        slot.slotName = "Classic";
        slot.slotLastActiveDate = TimeText::Today();
        slot.savesData =
            SharedSaves(gcd, {slot.seasonSavesIds[0], slot.previousEpisodeSaveId, slot.currentEpisodeSaveId}, slot);
        slot.seasonSavesIds.clear();
        transferred = true;
    }
    // This also catches a slot that the branch above has just converted without finding a
    // snapshot. With previous 7 and current 8 it tries 8, 7, 8. The new name keeps the branch from
    // running again on a later lookup.
    if (slot.slotName == "Classic" && slot.seasonSavesIds.empty() && slot.savesData.empty()) {
        // An old slot that was transferred without content.
        slot.slotName = "Restore";
        slot.slotLastActiveDate = TimeText::Today();
        const int64_t previous = slot.previousEpisodeSaveId;
        slot.savesData = SharedSaves(gcd, {previous + 1, previous, slot.currentEpisodeSaveId}, slot);
        transferred = true;
    }
    // Applies only after a transfer in this call; another slot is returned as it is, even with an
    // empty list.
    if (transferred && slot.savesData.empty()) {
        // Nothing of the old store is left: the slot starts over rather than hold no snapshot.
        DebugLog::Error("Legacy slot " + slot.storyTAG + ":" + std::to_string(slot.slotID) +
                        " has no old saves left; it starts from the first episode");
        SaveFile first;
        first.episodeName = "S1E1";
        slot.savesData.push_back(std::move(first));
    }
    return &slot;
}

}  // namespace lumen
