// lumen-story play as writers run it: every script of the story-engine tests plays to an end,
// and a route with given options prints the frames, options, changes and the save.
#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/json_record.h"

namespace lumen {
namespace {

// The exit code stays -1 when the tool could not be started; `lines` holds what parsed as JSON, in
// printed order.
struct Output {
    int exitCode = -1;
    std::vector<Json> lines;
};

// Runs the tool through the shell, so spaces in `arguments` separate them, and collects its
// standard output; error output is not captured.
Output Play(const std::string& arguments) {
    // `timeout` keeps a hanging play from hanging the suite; it exits 124 then.
    const std::string command = "timeout 60 " + std::string(LUMEN_BIN_DIR) + "/lumen-story play " + arguments;
    Output out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::string text;
    std::array<char, 4096> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) text.append(buffer.data(), n);
    // The pipe is read to its end first: closing waits for the child, and a child blocked on a
    // full pipe would not end.
    const int status = ::pclose(pipe);
    // An end by signal carries no exit code and is reported as -1.
    out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline still counts: for "a\nb" the second round starts at 2,
        // ends at 3 and leaves start at 4, past the text.
        if (end == std::string::npos) end = text.size();
        // Text that is not JSON is dropped, so the indices the tests use count parsed lines, not
        // printed ones.
        if (auto j = ParseJson(text.substr(start, end - start))) out.lines.push_back(*j);
        start = end + 1;
    }
    return out;
}

TEST(PlayTool, EveryStoryTestScriptPlaysToAnEnd) {
    std::vector<std::filesystem::path> scripts;
    for (const char* dir : {"/tests/story/data", "/tests/gameplay/data"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::string(LUMEN_SOURCE_DIR) + dir)) {
            if (entry.path().extension() == ".ink") scripts.push_back(entry.path());
        }
    }
    // Without this, folders with no scripts would pass with nothing played.
    ASSERT_FALSE(scripts.empty());
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.string());
        Output out = Play(script.string());
        // back() needs at least one line, so an empty output has to end the test here.
        ASSERT_FALSE(out.lines.empty());
        const Json& last = out.lines.back();
        ASSERT_TRUE(last.contains("end"));
        EXPECT_NE(last["end"], "time limit");
        // Only an end panel is the episode's end; a story that runs out of frames stops early.
        EXPECT_EQ(out.exitCode, last["end"] == "end panel" ? 0 : 1) << last["end"];
        EXPECT_TRUE(last["save"].is_object());
    }
}

TEST(PlayTool, ARouteWithGivenOptions) {
    const std::string data = std::string(LUMEN_TEST_DATA_DIR);
    // With "1" the list is used up by the first choice, so the timed one runs out and reports
    // "timer"; with "2,1" the second number answers it and it reports 1. The saved trust, 2 or 0,
    // tells the routes apart.
    for (auto [choose, trust] : {std::pair{"1", 2}, std::pair{"2,1", 0}}) {
        SCOPED_TRACE(choose);
        Output out = Play(data + "/route.ink --heroes " + data + "/route_heroes.json --choose " + choose);
        ASSERT_EQ(out.exitCode, 0);
        ASSERT_GE(out.lines.size(), 3u);
        const Json& first = out.lines[0];
        EXPECT_EQ(first["type"], "TEXT");
        EXPECT_EQ(first["speaker"], "Alex");
        EXPECT_EQ(first["line"], "Hello there.");
        const Json& choice = out.lines[1];
        EXPECT_EQ(choice["type"], "CHOICE");
        ASSERT_EQ(choice["options"].size(), 2u);
        EXPECT_EQ(choice["options"][0]["text"], "Be kind");
        EXPECT_EQ(choice["options"][0]["enabled"], true);

        const Json& last = out.lines.back();
        EXPECT_EQ(last["end"], "end panel");
        // Neither route expects -1, so a save without the variable fails the comparison.
        int32_t saved = -1;
        for (const Json& v : last["save"]["gameVariables"]) {
            if (v["name"] == "trust") saved = v["value"].get<int32_t>();
        }
        EXPECT_EQ(saved, trust);
        // The timed choice was left to its default (the second option) or took the given one.
        bool sawTimer = false, sawTitle = false;
        for (const Json& line : out.lines) {
            if (line.contains("timer")) {
                sawTimer = true;
                EXPECT_EQ(line["chosen"], std::string(choose) == "1" ? Json("timer") : Json(1));
            }
            for (const Json& s : line.value("screens", Json::array())) sawTitle = sawTitle || s["type"] == "TITLE";
        }
        EXPECT_TRUE(sawTimer);
        EXPECT_TRUE(sawTitle);
    }
}

TEST(PlayTool, StoppingEarlyExitsWithOneAndTheLogPointsAtSourceLines) {
    // Two lines, then the story runs out: no end panel. The broken tag is line 5 of the file.
    const auto path =
        std::filesystem::temp_directory_path() / ("lumen_play_early_" + std::to_string(::getpid()) + ".ink");
    {
        // The inner scope closes the stream, so the whole script is on disk before the tool reads
        // it. The process id in the name keeps parallel runs apart.
        std::ofstream out(path);
        out << "// an unfinished draft\n\nAlex: One.\n\n#Fon, room\nBob: Two.\n";
    }
    Output out = Play(path.string());
    // Removed before the checks, since a failing ASSERT leaves the test at once.
    std::filesystem::remove(path);
    EXPECT_EQ(out.exitCode, 1);
    ASSERT_GE(out.lines.size(), 3u);
    EXPECT_EQ(out.lines.back()["end"], "end of graph");
    // Source lines count from 1 and include comments and blanks: Alex is on 3, the tag on 5, Bob
    // on 6.
    EXPECT_EQ(out.lines[0]["sourceLine"], 3);
    EXPECT_EQ(out.lines[1]["sourceLine"], 6);
    bool sawTag = false;
    for (const Json& line : out.lines) {
        for (const Json& entry : line.value("log", Json::array())) {
            const std::string text = entry.value("text", "");
            // Other log entries are passed over; sawTag then proves that this one appeared at all.
            if (text.find("несуществующий макрос") == std::string::npos) continue;
            sawTag = true;
            EXPECT_EQ(entry.value("line", 0), 5) << text;
            EXPECT_EQ(entry.value("meaning", ""), "no tag of that name: the line does nothing");
        }
    }
    EXPECT_TRUE(sawTag);
}

TEST(PlayTool, BadArgumentsExitWithTwo) {
    // Code 2 keeps a call that cannot run apart from a play that stopped early, which gives 1.
    EXPECT_EQ(Play("/no/such/file.ink").exitCode, 2);
    EXPECT_EQ(Play(std::string(LUMEN_TEST_DATA_DIR) + "/route.ink --choose x").exitCode, 2);
}

}  // namespace
}  // namespace lumen
