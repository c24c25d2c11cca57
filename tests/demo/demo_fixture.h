// Shared pieces of the demo content tests: where the generated folder is, reading its files,
// and building an episode's frames the way episode loading does.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/asset_request.h"
#include "platform/json_record.h"
#include "story/frame_former_service.h"
#include "test_files.h"

namespace lumen::demo_test {

/// The folder the build generated (${PROJECT_BINARY_DIR}/content/demo).
std::filesystem::path ContentDir();
/// Its global asset root and the demo story's folder inside it.
std::filesystem::path GlobalDir();
std::filesystem::path StoryDir();
/// Another story's folder ("foxtrail").
std::filesystem::path StoryDir(const std::string& folder);
/// The committed text sources.
std::filesystem::path SourceDir();

using testing::ReadFileIfAny;
/// The file parsed as JSON; a test failure and null when it is missing or not JSON.
Json ReadJson(const std::filesystem::path& path);

/// The episode tags of the demo story (or of the story with that path name), in menu order.
std::vector<std::string> EpisodeTags(const std::string& storyPathName = "Nightchime");
/// The script of an episode from the generated folder (of the demo story, or of `folder`).
std::string EpisodeScript(const std::string& tag, const std::string& folder = "nightchime");

/// Checks one request against the folder it is relative to: pictures in both sizes, the small
/// one half the big one; sounds as WAV; videos as a stream of JPEG frames; texts present.
void ExpectServed(const std::filesystem::path& root, const AssetRequest& request);

/// Tokenizes the script and runs every frame pass, leaving the graph in FrameFormerService.
FrameList BuildEpisode(const std::string& script);

}  // namespace lumen::demo_test
