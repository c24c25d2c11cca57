// A node of the frame graph: a line of dialogue, a set of options or a hidden conditional jump,
// with the macros run on entering it and the variable changes applied on leaving it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "story/branch_conditions.h"
#include "story/game_variable.h"
#include "story/story_enums.h"
#include "story/story_frame_choice.h"
#include "story/story_frame_view_model.h"

namespace lumen {

class Macros;

class StoryFrame {
public:
    int32_t id = 0;
    FrameType type = FrameType::NON_CONTSRUCTED;
    std::string actor;
    std::string line;
    StoryFrameViewModel sfvm;
    std::string section = "NoSection";
    // Entries are shared: after AddFrame the same objects belong to two frames.
    std::vector<std::shared_ptr<StoryFrameChoice>> choices;
    std::vector<std::shared_ptr<Macros>> macroses;
    std::vector<std::shared_ptr<GameVariable>> variableChanges;
    std::vector<std::shared_ptr<BranchConditions>> branchConditions;
    int32_t negativeBranchFrame = -1;
    bool needsPositiveConnect = false;
    std::string exitSection = "NoExitSection";
    int32_t exitFrame = -1;

    /// Appends the added frame's macros and variable changes after this frame's own.
    void AddFrameData(const StoryFrame& addFrame);
    /// AddFrameData, then takes the added frame's kind, text, options, conditions and exits;
    /// `id`, `section` and `sfvm` stay this frame's own.
    void AddFrame(const StoryFrame& addFrame);
};

}  // namespace lumen
