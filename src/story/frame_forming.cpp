/*
 * Turns one parsed token into a choice option or an error text, with checks that throw FormError
 * instead of returning a code. MakeOption reads parameters from left to right: the saved variable,
 * a requirement or price id, the kind, then the pieces that kind needs. A caller catches the error
 * and passes what() to FormErrorText for the log.
 */
#include "story/frame_forming.h"

#include "story/story_runtime.h"
#include "story/text_utils.h"

namespace lumen::forming {

const std::string& Param(const tokenEntry& token, size_t i) {
    if (i >= token.parameters.size()) throw FormError("parameter " + std::to_string(i) + " is missing");
    return token.parameters[i];
}

int32_t ParseOrThrow(const std::string& text) {
    auto parsed = ParseInt32(text);
    if (!parsed) throw FormError("'" + text + "' is not an integer");
    return *parsed;
}

std::shared_ptr<StoryFrameChoice> MakeOption(const tokenEntry& token, int32_t exitFrame, bool isOnce,
                                             PriceRequest price) {
    auto choice = std::make_shared<StoryFrameChoice>();
    choice->choiceVariableSave = Param(token, 0);
    const std::string& suffix = Param(token, 1);
    size_t plus = suffix.find('+');
    // A plus sign marks a stat requirement: "wit+3" gives statName "wit" and statLevel 3. Without
    // one the text must be an integer, and a negative integer leaves pricedID unset here and asks
    // for no price.
    if (plus != std::string::npos) {
        choice->statName = suffix.substr(0, plus);
        choice->statLevel = ParseOrThrow(suffix.substr(plus + 1));
    } else {
        auto n = ParseInt32(suffix);
        if (!n) throw FormError("'" + suffix + "' is neither a stat requirement nor an integer");
        if (*n >= 0) {
            choice->pricedID = *n;
            StoryServer* server = price == PriceRequest::Send ? StoryRuntime::Server() : nullptr;
            if (server) {
                // The answer may arrive after the choice is gone, for instance when a later check
                // here throws. The weak pointer lets the callback drop it then; an answer that is
                // not an integer leaves price unchanged.
                std::weak_ptr<StoryFrameChoice> weak = choice;
                server->FetchChoicePrice(*n, [weak](const std::string& answer) {
                    auto target = weak.lock();
                    if (!target) return;
                    if (auto parsed = ParseInt32(answer)) target->price = *parsed;
                });
            }
        }
    }
    const std::string& kind = Param(token, 2);
    auto type = ChoiceTypeFromName(kind);
    if (!type) throw FormError("'" + kind + "' names no choice kind");
    choice->type = *type;
    auto piece = [&](size_t i) -> const std::string& {
        // Pieces are counted from 1 after the three leading parameters, so a missing index 3 is
        // reported as piece 1.
        if (i >= token.parameters.size()) throw FormError("the option lacks piece " + std::to_string(i - 2));
        return token.parameters[i];
    };
    switch (*type) {
        case ChoiceType::ITEM:
            choice->itemTexture = piece(3);
            choice->choiceText = piece(4);
            break;
        case ChoiceType::HERO:
            choice->character = piece(3);
            choice->layer = piece(4);
            choice->updatedLook = piece(5);
            choice->choiceText = piece(6);
            break;
        case ChoiceType::TEXT: choice->choiceText = piece(3); break;
    }
    choice->exitFrame = exitFrame;
    choice->isOnceChoice = isOnce;
    return choice;
}

std::string FormErrorText(const tokenEntry& token, size_t k, std::string_view description) {
    std::string text = "Строчка " + JoinText(token.parameters, " ") + "(примерный номер строки: " + std::to_string(k) +
                       ") ломает создание фреймов. \nПо причине ";
    text += description;
    return text;
}

}  // namespace lumen::forming
