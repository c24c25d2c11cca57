/*
 * Spells out token kinds through a switch; a number outside the enumeration, possible by a cast,
 * falls through to "PURETEXT". The views point at string literals, so they stay valid for the
 * whole run.
 */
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

}  // namespace lumen
