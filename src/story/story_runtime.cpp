#include "story/story_runtime.h"

namespace lumen {
namespace {

struct RuntimeState {
    StoryGameState* gameState = nullptr;
    StoryServer* server = nullptr;
    StoryPresenter* presenter = nullptr;
    StoryPlayerData* playerData = nullptr;
    StoryRuntime::TextLookup textLookup;
};

RuntimeState& State() {
    static RuntimeState state;
    return state;
}

template <class T>
void Uninstall(T*& slot, T* value) {
    if (slot == value) slot = nullptr;
}

}  // namespace

void StoryRuntime::InstallGameState(StoryGameState* state) { State().gameState = state; }
void StoryRuntime::UninstallGameState(StoryGameState* state) { Uninstall(State().gameState, state); }
StoryGameState* StoryRuntime::GameState() { return State().gameState; }

void StoryRuntime::InstallServer(StoryServer* server) { State().server = server; }
void StoryRuntime::UninstallServer(StoryServer* server) { Uninstall(State().server, server); }
StoryServer* StoryRuntime::Server() { return State().server; }

void StoryRuntime::InstallPresenter(StoryPresenter* presenter) { State().presenter = presenter; }
void StoryRuntime::UninstallPresenter(StoryPresenter* presenter) { Uninstall(State().presenter, presenter); }
StoryPresenter* StoryRuntime::Presenter() { return State().presenter; }

void StoryRuntime::InstallPlayerData(StoryPlayerData* playerData) { State().playerData = playerData; }
void StoryRuntime::UninstallPlayerData(StoryPlayerData* playerData) { Uninstall(State().playerData, playerData); }
StoryPlayerData* StoryRuntime::PlayerData() { return State().playerData; }

void StoryRuntime::InstallTextLookup(TextLookup lookup) { State().textLookup = std::move(lookup); }
void StoryRuntime::UninstallTextLookup() { State().textLookup = nullptr; }

std::string StoryRuntime::GetText(const std::string& key) {
    const auto& lookup = State().textLookup;
    return lookup ? lookup(key) : key;
}

const GameVariableList& StoryRuntime::CurrentVariables() {
    static const GameVariableList empty;
    StoryGameState* state = State().gameState;
    return state ? state->GetGameVariables() : empty;
}

}  // namespace lumen
