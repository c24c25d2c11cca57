// Cached story folders removed when their content version changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/version_data.h"
#include "platform/debug_log.h"
#include "test_support.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

// Runs ClearDataWithWrongLocalVersion on a real folder tree and checks on disk what is left.
// Before each test the fixture fills two stories with seven folders of one file each, and the
// tests then pass a local and a remote version record with chosen differences. Has looks paths up
// relative to the cache root.
class VersionDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = temp.path() / "game_cache";
        for (const char* story : {"Alpha", "Beta"}) {
            for (const char* folder : {"background", "characters", "items", "music", "sound", "text", "video"}) {
                fs::create_directories(root / story / folder);
                std::ofstream(root / story / folder / "f.bin") << "data";
            }
        }
        // A file beside the story folders, to show that clearing a story leaves the cache's own
        // files alone.
        std::ofstream(root / "menu.json") << "{}";
    }
    bool Has(const std::string& rel) const { return fs::exists(root / rel); }

    test::TempFolder temp;
    fs::path root;
};

VersionData Parse(const char* json) {
    auto data = RecordFromJsonText<VersionData>(json);
    EXPECT_TRUE(data);
    return *data;
}

TEST_F(VersionDataTest, ChangedFolderOfOneStoryIsTheOnlyOneDeleted) {
    auto local = Parse(R"({"StoryVersionData":[{"path":"Alpha","characters":1,"music":2},
                                              {"path":"Beta","characters":1}]})");
    // Only Alpha's characters differ (1 against 2). Its music is 2 on both sides, Beta is
    // unchanged, and Gamma has no local entry to compare with.
    auto remote = Parse(R"({"StoryVersionData":[{"path":"Alpha","characters":2,"music":2},
                                               {"path":"Beta","characters":1},
                                               {"path":"Gamma","characters":9}]})");
    VersionData::ClearDataWithWrongLocalVersion(local, remote, root);
    EXPECT_FALSE(Has("Alpha/characters"));
    for (const char* kept :
         {"Alpha/background", "Alpha/music", "Alpha/text", "Alpha/video", "Beta/characters", "menu.json"}) {
        EXPECT_TRUE(Has(kept)) << kept;
    }
}

TEST_F(VersionDataTest, EveryFolderWhoseNumberDiffersGoesMissingKeysReadAsZero) {
    // With only a path given, the local numbers are all 0, so the remote 1, 3, 1 and 2 differ,
    // while characters, music and text are 0 on both sides and stay.
    auto local = Parse(R"({"StoryVersionData":[{"path":"Beta"}]})");
    auto remote = Parse(R"({"StoryVersionData":[{"path":"Beta","background":1,"items":3,"sound":1,"video":2}]})");
    VersionData::ClearDataWithWrongLocalVersion(local, remote, root);
    for (const char* gone : {"Beta/background", "Beta/items", "Beta/sound", "Beta/video"}) EXPECT_FALSE(Has(gone));
    for (const char* kept : {"Beta/characters", "Beta/music", "Beta/text", "Alpha/items"}) EXPECT_TRUE(Has(kept));
}

TEST_F(VersionDataTest, NothingHappensWithoutBothSidesOrForStoriesOnOneSide) {
    auto remote = Parse(R"({"StoryVersionData":[{"path":"Alpha","text":5}]})");
    VersionData::ClearDataWithWrongLocalVersion(std::nullopt, remote, root);
    VersionData::ClearDataWithWrongLocalVersion(remote, std::nullopt, root);
    // "alpha" differs from "Alpha": paths compare exactly.
    VersionData::ClearDataWithWrongLocalVersion(Parse(R"({"StoryVersionData":[{"path":"alpha"}]})"), remote, root);
    EXPECT_TRUE(Has("Alpha/text"));
}

TEST_F(VersionDataTest, StoryPathsLeadingOutOfTheCacheAreRefused) {
    // A folder outside the cache that ".." and "Alpha/../.." would reach as root/../text, so a
    // wrong deletion would be noticed.
    fs::create_directories(temp.path() / "text");
    LogCapture log;
    // The empty path would mean the cache root itself, and joining "/" to a path replaces it with
    // the file system root.
    for (const char* path : {"..", "Alpha/../..", "", "/"}) {
        VersionData local, remote;
        local.StoryVersionData.push_back({path});
        // The single 1 makes the two records differ; with equal records nothing would be due for
        // deletion and the test would prove nothing.
        remote.StoryVersionData.push_back({path, 0, 0, 0, 0, 0, 1, 0});
        VersionData::ClearDataWithWrongLocalVersion(local, remote, root);
    }
    EXPECT_TRUE(fs::exists(temp.path() / "text"));
    EXPECT_TRUE(Has("Alpha/text"));
    // One error for each of the four refused paths.
    EXPECT_EQ(log.Count(LogLevel::Error), 4u);
}

}  // namespace
}  // namespace lumen
