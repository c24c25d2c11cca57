#include "story/story_enums.h"

#include "story/token_entry.h"

namespace lumen {

std::string_view TokensName(Tokens token) {
    switch (token) {
        case Tokens::SECTION: return "SECTION";
        case Tokens::DIVERT: return "DIVERT";
        case Tokens::CHOICE: return "CHOICE";
        case Tokens::GATHER: return "GATHER";
        case Tokens::ONCE_CHOICE: return "ONCE_CHOICE";
        case Tokens::LOGICIF: return "LOGICIF";
        case Tokens::LOGICEND: return "LOGICEND";
        case Tokens::LOGICELSE: return "LOGICELSE";
        case Tokens::MACROS: return "MACROS";
        case Tokens::SETVAR: return "SETVAR";
        case Tokens::CREATEVAR: return "CREATEVAR";
        case Tokens::PURETEXT: return "PURETEXT";
    }
    return "PURETEXT";
}

std::string_view FrameTypeName(FrameType type) {
    switch (type) {
        case FrameType::NON_CONTSRUCTED: return "NON_CONTSRUCTED";
        case FrameType::TEXT: return "TEXT";
        case FrameType::CHOICE: return "CHOICE";
        case FrameType::BRANCH: return "BRANCH";
    }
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

std::optional<ChoiceType> ChoiceTypeFromName(std::string_view name) {
    if (name == "TEXT") return ChoiceType::TEXT;
    if (name == "HERO") return ChoiceType::HERO;
    if (name == "ITEM") return ChoiceType::ITEM;
    return std::nullopt;
}

}  // namespace lumen
