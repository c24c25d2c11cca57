/*
 * Keeps the state of the running episode and applies what the story engine asks of it. A frame
 * switch resolves the frame being left, applies its variable changes, sets the new id, requests a
 * save and then raises FrameChanged with the frame that the id resolves to. Operations that
 * change, save or restore a look find the live character by name and do nothing when there is
 * none. Saved looks are kept in a separate list.
 */
#include "state/game_state_model.h"

#include <algorithm>
#include <cstdlib>

#include "platform/debug_log.h"
#include "state/save_manager.h"
#include "story/char_state_rules.h"
#include "story/text_utils.h"

namespace lumen {

GameStateModel* GameStateModel::singleton = nullptr;

GameStateModel::GameStateModel() { singleton = this; }

GameStateModel::~GameStateModel() {
    // Another model may have taken the pointer since; only the current holder clears it.
    if (singleton == this) singleton = nullptr;
}

Status GameStateModel::LoadCharacterList(std::string_view json) {
    auto list = RecordFromJsonText<lumen::CharacterList>(json);
    if (!list) {
        DebugLog::Error("heroes.json is not a JSON object; the character list stays as it was");
        return Failure{"heroes.json is not a JSON object"};
    }
    CharacterList = std::move(*list);
    return Ok{};
}

std::vector<int32_t> GameStateModel::FrameIds() {
    std::vector<int32_t> ids;
    ids.reserve(FrameFormerService::frames.size());
    for (const auto& frame : FrameFormerService::frames) {
        // Null entries are skipped, so a position in the result can differ from the position in
        // the frame list.
        if (frame) ids.push_back(frame->id);
    }
    return ids;
}

std::shared_ptr<StoryFrame> GameStateModel::GetCurrentFrame() {
    // Looked up in the episode's frame index: a scan of the list cost every tap a walk over
    // the whole episode.
    if (auto frame = FrameFormerService::FindFrame(currentFrameId); frame && frame->id == currentFrameId) return frame;
    // Reached when the index gives no frame, or one with a different id.
    const FrameList& frames = FrameFormerService::frames;
    // A saved id that the episode no longer has: the nearest frame, the earlier on a tie.
    std::shared_ptr<StoryFrame> nearest;
    int64_t best = 0;
    for (const auto& frame : frames) {
        if (!frame) continue;
        // Widened to 64 bits before subtracting, so ids far apart cannot overflow. With current id
        // 12 and frames 10 and 14 in that order, both distances are 2 and the strict comparison
        // below keeps 10.
        int64_t d = std::llabs(static_cast<int64_t>(frame->id) - currentFrameId);
        if (!nearest || d < best) {
            nearest = frame;
            best = d;
        }
    }
    if (!nearest) return nullptr;
    // The resolved id is stored, so later calls start from a frame that is in the list.
    currentFrameId = nearest->id;
    return nearest;
}

void GameStateModel::SwitchCurrentFrame(int32_t FrameID) {
    if (std::shared_ptr<StoryFrame> leaving = GetCurrentFrame()) {
        // Copy the list: a change event may lead to code that edits the frame.
        const auto changes = leaving->variableChanges;
        for (const auto& change : changes) {
            if (!change) continue;
            // Each change is evaluated and stored before the next one, so a later change is handed
            // the variables already updated by the earlier ones.
            change->UpdateValueFromParameters(gameVaribles);
            SetGameVariable(change);
        }
    }
    // The id may change only now, because GetCurrentFrame above finds the frame being left through
    // it. The save is requested after this, with the new id in place.
    currentFrameId = FrameID;
    if (SaveManager::singleton) SaveManager::singleton->UpdateSaveFile();
    if (!FrameChanged.Empty()) {
        // Subscribers receive the resolved frame, the nearest one when FrameID is not in the
        // episode; an empty frame list raises nothing.
        if (std::shared_ptr<StoryFrame> entered = GetCurrentFrame()) FrameChanged.Raise(entered);
    }
}

void GameStateModel::SetGameVariable(const std::shared_ptr<GameVariable>& _VariableChange) {
    if (!_VariableChange) return;
    StoreGameVariable(gameVaribles, _VariableChange,
                      [this](const std::shared_ptr<GameVariable>& change, int32_t difference) {
                          GameVariableChanged.Raise(change, difference);
                      });
}

Character* GameStateModel::GetCharacterByName(std::string_view name) {
    for (Character& c : CharacterList.StoryHeroes) {
        if (c.IsCalled(name)) return &c;
    }
    return nullptr;
}

Character* GameStateModel::GetCharacterByPath(std::string_view path) {
    for (Character& c : CharacterList.StoryHeroes) {
        if (c.path == path) return &c;
    }
    return nullptr;
}

void GameStateModel::SetCharacterLayer(const std::string& hero, const std::string& layer, const std::string& data) {
    if (Character* c = GetCharacterByName(hero)) c->SetByName(layer, data);
}

void GameStateModel::SaveCharState(const std::string& hero, const std::string& saveState) {
    Character* c = GetCharacterByName(hero);
    if (!c) return;
    // The lowercased hero name is the key, the same form RestoreCharState searches with, so letter
    // case in the name does not matter.
    SaveCharStateInto(savedCharStates, ToLowerText(hero), saveState, Character::CopyOf(*c));
}

void GameStateModel::RestoreCharState(const std::string& hero, const std::string& saveState) {
    const CharStateVariable* saved = FindSavedCharState(savedCharStates, ToLowerText(hero), saveState);
    if (!saved) return;
    Character* live = GetCharacterByName(hero);
    if (!live) return;
    // Copied by value, so applying the look does not read through a pointer into savedCharStates.
    const Character look = saved->character;
    RestoreLookFrom(*live, look);
}

void GameStateModel::AddUnlockedClothing(const std::string& layer, const std::string& showName,
                                         const std::string& path) {
    clothingItemData item;
    item.showName = showName;
    item.path = path;
    mainSavedClothes.AddDataToLayer(layer, std::move(item));
}

bool GameStateModel::IsReChoiceMade(const std::string& choiceText) const {
    return std::ranges::find(reChoicesMade, choiceText) != reChoicesMade.end();
}

}  // namespace lumen
