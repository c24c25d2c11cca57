/*
 * Looks up the installed piece on each call; the shared pointer keeps the lookup alive while it
 * runs, and the static list keeps the returned reference valid.
 */
#include "story/story_runtime.h"

namespace lumen {

std::string StoryRuntime::GetText(const std::string& key) {
    const std::shared_ptr<TextLookup> lookup = InstallPoint<TextLookup>::Shared();
    return lookup && *lookup ? (*lookup)(key) : key;
}

const GameVariableList& StoryRuntime::CurrentVariables() {
    static const GameVariableList empty;
    StoryGameState* state = GameState();
    return state ? state->GetGameVariables() : empty;
}

}  // namespace lumen
