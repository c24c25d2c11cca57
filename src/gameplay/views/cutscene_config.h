// The camera moves of cut-scenes: the script's move words, their ids, and the settings of each
// move read from the program's resource folder "Configs/Cutscenes" (one JSON file per move).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/json_record.h"

namespace lumen {

enum class CutsceneTypeId : int32_t {
    Unknown = 0,
    ZoomIn = 1,
    ZoomOut = 2,
    FromLeft = 3,
    FromRight = 4,
    Animation = 5
};

/// The move words of the script.
struct CutsceneActionNames {
    static constexpr const char* ZoomIn = "zoom_in";
    static constexpr const char* ZoomOut = "zoom_out";
    static constexpr const char* FromLeft = "from_left";
    static constexpr const char* FromRight = "from_right";
    static constexpr const char* Animation = "anim";
};

struct CutsceneConfig {
    ::lumen::CutsceneTypeId CutsceneTypeId = ::lumen::CutsceneTypeId::Unknown;
    /// How much taller than the screen-fitting size a zoomed picture is, in percent.
    float Percent = 0.0f;
    float ZoomDuration = 0.0f;
    float HorizontalDuration = 0.0f;
};

LUMEN_RECORD(CutsceneConfig, CutsceneTypeId, Percent, ZoomDuration, HorizontalDuration)

/// "ZoomIn" for ZoomIn, and so on.
const char* CutsceneTypeName(CutsceneTypeId id);
/// The move of a script word (exact comparison); Unknown for any other word.
CutsceneTypeId CutsceneTypeOf(const std::string& action);

using CutsceneConfigs = std::map<CutsceneTypeId, CutsceneConfig>;

/// Every "*.json" file of the folder that holds a config; a file that cannot be read is logged
/// and left out. The default folder is the resource folder's "Configs/Cutscenes".
CutsceneConfigs LoadCutsceneConfigs(const std::string& folder = {});

}  // namespace lumen
