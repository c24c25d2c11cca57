/*
 * Translates the enumerations to and from names through fixed comparisons. The returned views
 * point at string literals, so they stay valid for the whole run.
 */
#include "story/story_enums.h"

namespace lumen {

std::string_view FrameTypeName(FrameType type) {
    switch (type) {
        case FrameType::NON_CONTSRUCTED: return "NON_CONTSRUCTED";
        case FrameType::TEXT: return "TEXT";
        case FrameType::CHOICE: return "CHOICE";
        case FrameType::BRANCH: return "BRANCH";
    }
    // Reached by a number cast to the type that matches no kind; it gets the name of value 0, as
    // in the two functions below.
    return "NON_CONTSRUCTED";
}

std::string_view ChoiceTypeName(ChoiceType type) {
    switch (type) {
        case ChoiceType::TEXT: return "TEXT";
        case ChoiceType::HERO: return "HERO";
        case ChoiceType::ITEM: return "ITEM";
    }
    return "TEXT";
}

std::string_view ScreenTypeName(ScreenType type) {
    switch (type) {
        case ScreenType::NONE: return "NONE";
        case ScreenType::CUT_SCENE: return "CUT_SCENE";
        case ScreenType::MINI_GAME: return "MINI_GAME";
        case ScreenType::TITLE: return "TITLE";
        case ScreenType::VIDEO: return "VIDEO";
        case ScreenType::END_PANEL: return "END_PANEL";
    }
    return "NONE";
}

// Case matters: "HERO" gives a kind and "hero" gives nullopt, so unknown text is not mistaken for
// TEXT.
std::optional<ChoiceType> ChoiceTypeFromName(std::string_view name) {
    if (name == "TEXT") return ChoiceType::TEXT;
    if (name == "HERO") return ChoiceType::HERO;
    if (name == "ITEM") return ChoiceType::ITEM;
    return std::nullopt;
}

}  // namespace lumen
