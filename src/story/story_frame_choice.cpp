/*
 * Answers whether an option was used or paid for by asking the installed runtime data, and says no
 * when none are installed.
 */
#include "story/story_frame_choice.h"

#include "story/story_runtime.h"

namespace lumen {

bool StoryFrameChoice::wasUsed() const {
    StoryGameState* state = StoryRuntime::GameState();
    return state && state->IsReChoiceMade(choiceText);
}

bool StoryFrameChoice::wasPaid() const {
    StoryPlayerData* player = StoryRuntime::PlayerData();
    return player && pricedID >= 0 && player->HasPaidChoice(pricedID);
}

}  // namespace lumen
