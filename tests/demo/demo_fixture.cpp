/*
 * Gives the demo tests their folders, file readers, episode builder and request check. The path
 * functions chain from one configured content folder, and EpisodeTags and EpisodeScript read
 * through them, so a test can go from the menu to tags, from a tag to its script, and from the
 * script to frames. Unreadable input is recorded as a test failure and an empty value comes back.
 * Building an episode goes through state shared by the whole process, so each build begins by
 * clearing it.
 */
#include "demo_fixture.h"

#include <gtest/gtest.h>

#include "content/mjpeg_holder.h"
#include "content/wav_reader.h"
#include "platform/codec/image_decoder.h"
#include "platform/codec/jpeg_codec.h"
#include "platform/debug_log.h"
#include "story/text_utils.h"
#include "story/tokenization_service.h"

namespace lumen::demo_test {
namespace fs = std::filesystem;

namespace {

// Swaps the last four characters for the suffix and ".png": "a/b.png" with "_d512" becomes
// "a/b_d512.png". The extension is not looked at here, so the caller checks it first.
std::string Sized(const std::string& path, const char* suffix) {
    std::string out = path;
    out.replace(out.size() - 4, 4, std::string(suffix) + ".png");
    return out;
}

}  // namespace

// The ASSERT lines leave only this function, so a caller looping over requests goes on to the next
// one; the trace names the request that failed.
void ExpectServed(const fs::path& root, const AssetRequest& request) {
    SCOPED_TRACE(request.Path);
    EXPECT_EQ(request.Path, ToLowerText(request.Path));
    switch (request.Type) {
        case AssetType::Texture: {
            ASSERT_EQ(request.Path.substr(request.Path.size() - 4), ".png");
            auto big = ImageDecoder::Decode(testing::ReadBytes(root / Sized(request.Path, "_d1024")));
            auto small = ImageDecoder::Decode(testing::ReadBytes(root / Sized(request.Path, "_d512")));
            ASSERT_TRUE(big) << big.error();
            ASSERT_TRUE(small) << small.error();
            // Integer division, so an odd width of 1023 would expect 511.
            EXPECT_EQ(small->width, big->width / 2);
            EXPECT_EQ(small->height, big->height / 2);
            break;
        }
        case AssetType::Audio: {
            auto clip = WavReader::Read(testing::ReadBytes(root / request.Path), request.Path);
            ASSERT_TRUE(clip) << clip.error();
            EXPECT_EQ(clip->frequency, 44100);
            EXPECT_GT(clip->LengthSeconds(), 0.5);
            break;
        }
        case AssetType::FrameSequence: {
            MJPEGHolder holder(std::make_shared<const std::vector<uint8_t>>(testing::ReadBytes(root / request.Path)));
            int frames = 0;
            for (auto jpeg : holder.Frames()) {
                auto picture = JpegCodec::Decode(jpeg);
                // Not fatal, so one bad picture is reported by its index and the count below still
                // covers the whole stream.
                EXPECT_TRUE(picture) << "frame " << frames;
                ++frames;
            }
            // One stream frame goes by per displayed frame, sixty a second.
            EXPECT_GE(frames, 60) << "a video of at least a second";
            break;
        }
        case AssetType::Text: EXPECT_TRUE(fs::is_regular_file(root / request.Path)); break;
    }
}

namespace {
// The frame passes report every pruned frame; the checks read the log themselves.
const bool kQuietLog = [] {
    // Runs while the constant is initialised, so linking this file in is enough and no test has to
    // call it.
    DebugLog::SetStderrLevel(LogLevel::Error);
    return true;
}();
}  // namespace

fs::path ContentDir() { return LUMEN_DEMO_CONTENT_DIR; }
fs::path GlobalDir() { return ContentDir() / "release" / "lumenhall"; }
fs::path StoryDir() { return StoryDir("nightchime"); }
fs::path StoryDir(const std::string& folder) { return GlobalDir() / folder; }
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

// The name must match the menu exactly, capitals included, unlike the lower-case folder name
// StoryDir takes. No matching story gives an empty list without a failure, so loops over the
// result then check nothing.
std::vector<std::string> EpisodeTags(const std::string& storyPathName) {
    std::vector<std::string> tags;
    Json menu = ReadJson(GlobalDir() / "menu.json");
    for (const Json& story : menu.value("StoryData", Json::array())) {
        if (story.value("storyPathName", "") != storyPathName) continue;
        for (const Json& episode : story.value("StoryEpisodes", Json::array()))
            tags.push_back(episode.value("episodeTAG", ""));
    }
    return tags;
}

std::string EpisodeScript(const std::string& tag, const std::string& folder) {
    // Requests are lower-cased, so the server keeps "text/s1e1.ink" for "Text/S1E1.ink".
    auto text = ReadFileIfAny(StoryDir(folder) / "text" / (ToLowerText(tag) + ".ink"));
    if (!text) ADD_FAILURE() << "no script for " << tag;
    return text.value_or("");
}

// The former is handed nothing from the tokenizer, so the order of these steps is what connects
// them: clear, tokenize, construct, then run the passes. The result is taken from a static member
// that the next build clears.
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
