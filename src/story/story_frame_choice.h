// One option of a choice frame.
#pragma once

#include <cstdint>
#include <string>

#include "story/story_enums.h"

namespace lumen {

struct StoryFrameChoice {
    ChoiceType type = ChoiceType::TEXT;
    std::string choiceText;
    /// Id of the first frame of the option's branch.
    int32_t exitFrame = -1;
    /// The option's label (may be empty).
    std::string choiceVariableSave;
    bool isOnceChoice = false;
    /// HERO options: whose look changes, which layer, the new look.
    std::string character;
    std::string layer;
    std::string updatedLook;
    /// Number of a paid choice on the game server; -1 for a free option.
    int32_t pricedID = -1;
    /// Filled in when the server answers the price request; 0 until then.
    int32_t price = 0;
    /// ITEM options: the item picture.
    std::string itemTexture;
    std::string statName;
    int32_t statLevel = 0;

    /// A game state is installed and its once-options list holds this option's text.
    bool wasUsed() const;
    /// The player's data are installed, the option is priced and it was paid for already.
    bool wasPaid() const;
};

}  // namespace lumen
