// The look rules of the "S" and "W" tags, written over any character type that has the nine
// look layers (BodyType ... Scar) and a `name`, and any saved-look entry with `name` and
// `character`. The game state applies them to its own records.
#pragma once

#include <string>

#include "story/text_utils.h"

namespace lumen {

/// "W": what a live character takes from a saved look. BodyType only when the live BodyState is
/// empty (checked before BodyState is restored); HairType never.
template <class Character>
void RestoreLookFrom(Character& live, const Character& saved) {
    if (live.BodyState.empty()) live.BodyType = saved.BodyType;
    live.BodyState = saved.BodyState;
    live.FaceState = saved.FaceState;
    live.MakeUp = saved.MakeUp;
    live.Trinkets = saved.Trinkets;
    live.Clothes = saved.Clothes;
    live.HairState = saved.HairState;
    live.Scar = saved.Scar;
}

/// The first entry saved under `saveState` for `hero` (already lower case), or nullptr.
template <class CharStateList>
auto FindSavedCharState(CharStateList& list, const std::string& hero, const std::string& saveState)
    -> decltype(&*list.begin()) {
    for (auto& entry : list) {
        if (entry.name == saveState && ToLowerText(entry.character.name) == hero) return &entry;
    }
    return nullptr;
}

/// "S": replaces the character of the matching entry by `copy`, or appends a new entry.
template <class CharStateList, class Character>
void SaveCharStateInto(CharStateList& list, const std::string& hero, const std::string& saveState,
                       const Character& copy) {
    if (auto* entry = FindSavedCharState(list, hero, saveState)) {
        entry->character = copy;
        return;
    }
    typename CharStateList::value_type added{};
    added.name = saveState;
    added.character = copy;
    list.push_back(std::move(added));
}

}  // namespace lumen
