// One token of an episode script: a kind decided by the line's first character and its text pieces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumen {

enum class Tokens : int32_t {
    SECTION = 0,
    DIVERT = 1,
    CHOICE = 2,
    GATHER = 3,
    ONCE_CHOICE = 4,
    LOGICIF = 5,
    LOGICEND = 6,
    LOGICELSE = 7,
    MACROS = 8,
    SETVAR = 9,
    CREATEVAR = 10,
    PURETEXT = 11,
};

/// "SECTION", "DIVERT", ... "PURETEXT".
std::string_view TokensName(Tokens token);

struct tokenEntry {
    std::vector<std::string> parameters;
    Tokens token = Tokens::PURETEXT;
};

}  // namespace lumen
