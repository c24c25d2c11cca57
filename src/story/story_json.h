// JSON forms of the story engine's objects for tools: enumerations written as their names,
// keys in declared order, macros with their class name and own fields.
#pragma once

#include <vector>

#include "platform/debug_log.h"
#include "platform/json_record.h"
#include "story/frame_former_service.h"
#include "story/macros.h"
#include "story/story_frame.h"
#include "story/token_entry.h"

namespace lumen {

Json TokenEntryToJson(const tokenEntry& token);
Json ExtraScreenToJson(const ExtraScreen& screen);
Json ViewModelToJson(const StoryFrameViewModel& model);
Json ChoiceToJson(const StoryFrameChoice& choice);
Json MacrosToJson(const Macros& macro);
Json StoryFrameToJson(const StoryFrame& frame);
Json FramesToJson(const FrameList& frames);
Json LogLinesToJson(const std::vector<LogLine>& lines);

}  // namespace lumen
