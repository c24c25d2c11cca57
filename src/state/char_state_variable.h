// A look saved under a name by the "S" tag and restored by "W".
#pragma once

#include <string>

#include "platform/json_record.h"
#include "state/character.h"

namespace lumen {

struct CharStateVariable {
    std::string name;
    Character character;
};

LUMEN_RECORD(CharStateVariable, name, character)

}  // namespace lumen
