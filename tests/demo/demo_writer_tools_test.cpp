// The writers' tools over whatever the demo content folder holds (every story folder, every
// episode in it): no file missing, broken or unused, and every way through each episode explored.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend_process.h"
#include "demo_fixture.h"
#include "devtools/story_folder.h"

namespace lumen::demo_test {
namespace {

namespace fs = std::filesystem;

std::string Tool() { return (fs::path(LUMEN_BIN_DIR) / "lumen-story").string(); }

// Story folders (those holding heroes.json) with their episode scripts, sorted.
std::vector<std::pair<fs::path, std::vector<std::string>>> Stories() {
    std::vector<std::pair<fs::path, std::vector<std::string>>> out;
    for (const auto& entry : fs::directory_iterator(GlobalDir())) {
        if (!entry.is_directory() || !fs::is_regular_file(entry.path() / "heroes.json")) continue;
        std::vector<std::string> scripts;
        // A story folder has to hold text/ as well as heroes.json: this iterator throws when the
        // folder does not exist.
        for (const auto& file : fs::directory_iterator(entry.path() / "text")) {
            if (file.path().extension() == ".ink") scripts.push_back(file.path().string());
        }
        // Directory order is unspecified, so both the scripts and the stories are sorted to make
        // runs and their messages repeat in the same order.
        std::sort(scripts.begin(), scripts.end());
        out.emplace_back(entry.path(), std::move(scripts));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Runs the tool's "assets" command once per story with the scripts of that story together, so a
// file used by just one episode still counts as used.
TEST(DemoWriterTools, EveryFileTheEpisodesNeedIsThereAndNothingElse) {
    const auto stories = Stories();
    // With no stories the loop would pass without having checked anything; the same goes for the
    // scripts of each story below.
    ASSERT_FALSE(stories.empty());
    for (const auto& [story, scripts] : stories) {
        SCOPED_TRACE(story.string());
        ASSERT_FALSE(scripts.empty());
        std::vector<std::string> args = {Tool(), "assets"};
        args.insert(args.end(), scripts.begin(), scripts.end());
        // The scripts come first and the options after them. The story is named by its folder name
        // alone, since --content already gives the root.
        args.insert(args.end(), {"--content", ContentDir().string(), "--story", story.filename().string()});
        testing::CommandResult result = testing::RunCommand(args);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        // The printed totals are checked besides the exit code, so that a warning fails the test
        // too.
        EXPECT_NE(result.out.find("0 errors, 0 warnings"), std::string::npos) << result.out;
    }
}

TEST(DemoWriterTools, EveryRouteOfEveryEpisodeIsExploredToAnEnd) {
    for (const auto& [story, scripts] : Stories()) {
        for (const std::string& script : scripts) {
            SCOPED_TRACE(script);
            // Each script is explored in a run of its own, so a failure is traced to one episode.
            testing::CommandResult result = testing::RunCommand(
                {Tool(), "routes", script, "--prices", (ContentDir() / "server" / "prices.json").string()});
            // Findings (variables an earlier episode sets) are allowed; an unexplored route is not.
            EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 1) << result.err;
            // These three checks match the tool's printed words, so changing the wording of its
            // report means changing them too.
            EXPECT_NE(result.out.find("every route explored"), std::string::npos) << result.out;
            EXPECT_NE(result.out.find(": note: ending reached by"), std::string::npos) << result.out;
            EXPECT_EQ(result.out.find("dead end"), std::string::npos) << result.out;
        }
    }
}

TEST(DemoWriterTools, EveryStoryFolderOpensForAPreviewWithItsMenuEntryAndPrices) {
    const Json menu = ReadJson(GlobalDir() / "menu.json");
    for (const auto& [story, scripts] : Stories()) {
        SCOPED_TRACE(story.string());
        Result<StoryFolder> folder = StoryFolder::Open(story);
        ASSERT_TRUE(folder) << folder.error();
        EXPECT_EQ(folder->menuFile, GlobalDir() / "menu.json") << "the entry comes from the menu";
        EXPECT_TRUE(folder->menuSheet) << "the program's own texts come with it";
        // Each script on disk must be taken as an episode. One the folder does not accept, for
        // example for a capital letter in its name, would make the counts differ.
        EXPECT_EQ(folder->Episodes().size(), scripts.size());
        EXPECT_EQ(folder->pricesFile, ContentDir() / "server" / "prices.json");
        EXPECT_FALSE(folder->prices.empty());
        // The message is evaluated only when the check fails, that is when there is at least one
        // note, so front() has something to return.
        EXPECT_TRUE(folder->notes.empty()) << folder->notes.front();
    }
}

}  // namespace
}  // namespace lumen::demo_test
