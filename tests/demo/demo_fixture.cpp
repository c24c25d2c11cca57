#include "demo_fixture.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "story/text_utils.h"
#include "story/tokenization_service.h"

namespace lumen::demo_test {
namespace fs = std::filesystem;

namespace {
// The frame passes report every pruned frame; the checks read the log themselves.
const bool kQuietLog = [] {
    DebugLog::SetStderrLevel(LogLevel::Error);
    return true;
}();
}  // namespace

fs::path ContentDir() { return LUMEN_DEMO_CONTENT_DIR; }
fs::path GlobalDir() { return ContentDir() / "release" / "lumenhall"; }
fs::path StoryDir() { return GlobalDir() / "nightchime"; }
fs::path SourceDir() { return fs::path(LUMEN_SOURCE_DIR) / "tools" / "demo-content" / "story"; }

Json ReadJson(const fs::path& path) {
    auto text = ReadFileIfAny(path);
    if (!text) {
        ADD_FAILURE() << "missing " << path;
        return Json();
    }
    auto json = ParseJson(*text);
    if (!json) {
        ADD_FAILURE() << "not JSON: " << path;
        return Json();
    }
    return *json;
}

std::vector<std::string> EpisodeTags() {
    std::vector<std::string> tags;
    Json menu = ReadJson(GlobalDir() / "menu.json");
    for (const Json& story : menu.value("StoryData", Json::array())) {
        if (story.value("storyPathName", "") != "Nightchime") continue;
        for (const Json& episode : story.value("StoryEpisodes", Json::array()))
            tags.push_back(episode.value("episodeTAG", ""));
    }
    return tags;
}

std::string EpisodeScript(const std::string& tag) {
    // Requests are lower-cased, so the server keeps "text/s1e1.ink" for "Text/S1E1.ink".
    auto text = ReadFileIfAny(StoryDir() / "text" / (ToLowerText(tag) + ".ink"));
    if (!text) ADD_FAILURE() << "no script for " << tag;
    return text.value_or("");
}

FrameList BuildEpisode(const std::string& script) {
    FrameFormerService::CleanAllData();
    TokenizationService tokens;
    tokens.strings = SplitText(script, '\n');
    tokens.Tokenization();
    FrameFormerService former;
    former.ConstructFrames();
    former.RunPasses();
    return FrameFormerService::frames;
}

}  // namespace lumen::demo_test
