// The enumerations of the frame graph: frame kinds, option kinds and extra-screen kinds.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumen {

enum class FrameType : int32_t {
    NON_CONTSRUCTED = 0,
    TEXT = 1,
    CHOICE = 2,
    BRANCH = 3,
};

enum class ChoiceType : int32_t {
    TEXT = 0,
    HERO = 1,
    ITEM = 2,
};

enum class ScreenType : int32_t {
    NONE = 0,
    CUT_SCENE = 1,
    MINI_GAME = 2,
    TITLE = 3,
    VIDEO = 4,
    END_PANEL = 5,
};

std::string_view FrameTypeName(FrameType type);
std::string_view ChoiceTypeName(ChoiceType type);
std::string_view ScreenTypeName(ScreenType type);
/// The kind whose name is exactly `name`, or nullopt.
std::optional<ChoiceType> ChoiceTypeFromName(std::string_view name);

}  // namespace lumen
