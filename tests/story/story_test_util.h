// Helpers shared by the story tests: building a script from text and compact frame descriptions.
#pragma once

#include <string>
#include <vector>

#include "platform/debug_log.h"
#include "story/frame_former_service.h"
#include "story/token_entry.h"

namespace lumen::test {

std::vector<std::string> SplitLines(const std::string& text);

struct Built {
    std::vector<std::string> frames;  // Describe() of each frame, in list order
    std::vector<std::string> log;     // "E: text" / "W: text" / "I: text"
};

/// Clean state, tokenize, construct and run every pass, as episode loading does.
Built BuildScript(const std::string& text);
/// Tokenize and ConstructFrames only (no passes); the frames stay in FrameFormerService.
void ConstructOnly(const std::string& text);

/// "5 TEXT Alex:Hello ->6" plus, when present: " !->N" (negative exit), " @section",
/// " =>exitSection", " +pc", " [text->exit,...]", " {cond,...}", " ~name=value|params",
/// " #macro,..." with macros as tag:fields.
std::string Describe(const StoryFrame& frame);
std::string DescribeLog(const LogLine& line);
std::vector<std::string> DescribeLog(const std::vector<LogLine>& lines);

}  // namespace lumen::test
