// The content of a story's "heroes.json".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_record.h"
#include "state/character.h"

namespace lumen {

struct CharacterList {
    int32_t version = 0;
    std::string storyTag;
    std::vector<Character> StoryHeroes;
};

LUMEN_RECORD(CharacterList, version, storyTag, StoryHeroes)

}  // namespace lumen
