// Shared pieces of the demo content tests: where the generated folder is, reading its files,
// and building an episode's frames the way episode loading does.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/json_record.h"
#include "story/frame_former_service.h"
#include "test_files.h"

namespace lumen::demo_test {

/// The folder the build generated (${PROJECT_BINARY_DIR}/content/demo).
std::filesystem::path ContentDir();
/// Its global asset root and the demo story's folder inside it.
std::filesystem::path GlobalDir();
std::filesystem::path StoryDir();
/// The committed text sources.
std::filesystem::path SourceDir();

using testing::ReadFileIfAny;
/// The file parsed as JSON; a test failure and null when it is missing or not JSON.
Json ReadJson(const std::filesystem::path& path);

/// The episode tags of the demo story, in menu order.
std::vector<std::string> EpisodeTags();
/// The script of an episode from the generated folder.
std::string EpisodeScript(const std::string& tag);

/// Tokenizes the script and runs every frame pass, leaving the graph in FrameFormerService.
FrameList BuildEpisode(const std::string& script);

}  // namespace lumen::demo_test
