// The built lumen-story program: exit codes, the JSON contract and check's line numbers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/json_record.h"
#include "tool_run.h"

namespace lumen {
namespace {

using test::RunTool;
using test::ToolRun;

std::string DataFile(const std::string& name) { return std::string(LUMEN_TEST_DATA_DIR) + "/" + name; }
std::string SampleFile() { return std::string(LUMEN_SOURCE_DIR) + "/samples/story/sample.ink"; }

// Gives an object's keys in the order the iterator visits them. The tests compare these with lists
// that are not alphabetical, such as id, type, actor, so Json has to keep document order, and
// moving a key in the output fails a test.
std::vector<std::string> Keys(const Json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}

// Cuts text at newlines without keeping them. Empty lines inside the text stay, but a final
// newline adds no extra entry: "a\n\nb\n" gives a, an empty string and b, and empty text gives an
// empty list.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

TEST(LumenStoryTool, GraphFollowsJsonContract) {
    ToolRun run = RunTool("graph " + SampleFile() + " --seed 5");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");         // the debug log stays off stderr
    Json j = Json::parse(run.out);  // stdout is only the JSON
    EXPECT_EQ(Keys(j), (std::vector<std::string>{"frames", "log"}));
    ASSERT_FALSE(j["frames"].empty());
    const Json& frame = j["frames"][0];
    EXPECT_EQ(Keys(frame),
              (std::vector<std::string>{"id", "type", "actor", "line", "sfvm", "section", "choices", "macroses",
                                        "variableChanges", "branchConditions", "negativeBranchFrame",
                                        "needsPositiveConnect", "exitSection", "exitFrame"}));
    EXPECT_EQ(Keys(frame["sfvm"]),
              (std::vector<std::string>{"background", "music", "sound", "addInfo", "postProcessLayer", "particles",
                                        "extraScreens", "isTimedChoice", "defaultTimerChoice", "timerDuration"}));
    // The checks in the loops below run just for what the sample contains, so a sample without
    // choices or branches would pass them unnoticed. These flags prove that the sample still holds
    // these four kinds.
    bool sawChoice = false, sawTitle = false, sawEnd = false, sawBranch = false;
    for (const Json& f : j["frames"]) {
        for (const Json& c : f["choices"]) {
            sawChoice = true;
            EXPECT_EQ(Keys(c), (std::vector<std::string>{"type", "choiceText", "exitFrame", "choiceVariableSave",
                                                         "isOnceChoice", "character", "layer", "updatedLook",
                                                         "pricedID", "price", "itemTexture", "statName", "statLevel"}));
        }
        for (const Json& s : f["sfvm"]["extraScreens"]) {
            EXPECT_EQ(Keys(s), (std::vector<std::string>{"type", "subType", "action"}));
            if (s["type"] == "TITLE") sawTitle = true;
            if (s["type"] == "END_PANEL") sawEnd = true;
        }
        if (f["type"] == "BRANCH") {
            sawBranch = true;
            EXPECT_TRUE(f["branchConditions"][0].is_string());
        }
        for (const Json& m : f["macroses"]) {
            auto keys = Keys(m);
            ASSERT_GE(keys.size(), 3u);
            // Each macro starts with the same three keys, and those of its own class follow them,
            // as hero, layer and newData do for EmotionMacros.
            EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 3),
                      (std::vector<std::string>{"class", "type", "referencedParams"}));
            if (m["class"] == "EmotionMacros") {
                EXPECT_EQ(keys,
                          (std::vector<std::string>{"class", "type", "referencedParams", "hero", "layer", "newData"}));
            }
            if (m["class"] == "AchievementMacros") {
                EXPECT_EQ(m["achievementText"], "Счастливчик");
            }
            if (m["class"] == "TimerMacros") {
                EXPECT_TRUE(m["duration"].is_number());
            }
        }
        for (const Json& v : f["variableChanges"]) {
            EXPECT_EQ(Keys(v), (std::vector<std::string>{"name", "value", "parameters"}));
        }
    }
    EXPECT_TRUE(sawChoice && sawTitle && sawEnd && sawBranch);
    EXPECT_EQ(Keys(j["log"][0]), (std::vector<std::string>{"level", "text"}));
    // The same seed gives the same draw.
    EXPECT_EQ(RunTool("graph " + SampleFile() + " --seed 5").out, run.out);
}

TEST(LumenStoryTool, TokensKeepCarriageReturnsOutOfTrimmedLines) {
    auto path = std::filesystem::temp_directory_path() / ("lumen_story_crlf_" + std::to_string(::getpid()) + ".ink");
    {
        // The inner scope closes the stream, so the bytes are written out before the tool starts.
        // Binary mode keeps \r\n as it stands on platforms that would translate newlines.
        std::ofstream out(path, std::ios::binary);
        // The byte order mark is a literal of its own because a hex escape takes in the hex digits
        // that follow: joined to the text, \xBF would swallow the A of Alex.
        out << "\xEF\xBB\xBF"
            << "Alex: hi\r\n\r\n#A, 3\r\nno colon\r\n";  // with a byte order mark
    }
    ToolRun run = RunTool("tokens " + path.string());
    std::filesystem::remove(path);
    ASSERT_EQ(run.code, 0);
    Json j = Json::parse(run.out);
    EXPECT_EQ(Keys(j), (std::vector<std::string>{"strings", "tokens", "log"}));
    // The byte order mark and the carriage returns are gone, while the empty second line keeps its
    // place. Four strings give just two tokens: the empty one makes none, and the one without a
    // colon goes to the log.
    EXPECT_EQ(j["strings"], Json::parse(R"(["Alex: hi", "", "#A, 3", "no colon"])"));
    EXPECT_EQ(j["tokens"], Json::parse(R"([{"token": "PURETEXT", "parameters": ["Alex", "hi"]},
                                         {"token": "MACROS", "parameters": ["A", "3"]}])"));
    ASSERT_EQ(j["log"].size(), 1u);
    EXPECT_EQ(j["log"][0]["level"], "error");
    // rfind with position 0 matches only at the start, so this fixes the prefix and leaves the
    // reason after it open. The 3 in the message is the string's index in the list above, counted
    // from 0.
    EXPECT_EQ(j["log"][0]["text"].get<std::string>().rfind(
                  "Строчка no colon(примерный номер строки: 3) ломает токенизацию. \nПо причине ", 0),
              0u);
}

TEST(LumenStoryTool, EvalAsBranchCondition) {
    // args goes through the shell, so the single quotes keep >, && and ! from being read as shell
    // syntax. An empty log means the run must log nothing. A name may carry a prefix:
    // chapter.trust finds the variable trust.
    struct Case {
        std::string args;
        bool result;
        std::string log;
    } cases[] = {
        {"'trust>2&&met' trust=3 met=1", true, ""},
        {"'trust>2&&met' trust=3 met=0", false, ""},  // inside a longer expression a name gives its value
        {"'!met' met=0", false, ""},
        {"'chapter.trust>2' trust=5", true, ""},
        {"'a=1' a=1", false, "Что то страшное с условиями 'a=1': Unexpected char at 1: '='"},
        {"'ghost>1'", false, "На данном этапе переменная ghost не сущетсвует - обнуляем"},
        {"'x==2' x=1 x=2", false, ""},  // the first variable of a name wins
    };
    for (const auto& c : cases) {
        ToolRun run = RunTool("eval " + c.args);
        // Conditions that cannot be parsed and unknown variables still end with code 0: the result
        // is false and the problem stands in the log.
        ASSERT_EQ(run.code, 0) << c.args;
        Json j = Json::parse(run.out);
        EXPECT_EQ(Keys(j), (std::vector<std::string>{"result", "log"}));
        EXPECT_EQ(j["result"], c.result) << c.args;
        if (c.log.empty()) {
            EXPECT_TRUE(j["log"].empty()) << c.args;
        } else {
            ASSERT_EQ(j["log"].size(), 1u) << c.args;
            EXPECT_EQ(j["log"][0]["text"], c.log);
        }
    }
}

// Pins the meaning of the codes: 0 for a run that did its work, 1 when check finds errors in a
// script, and 2 for arguments or input the tool cannot use. One missing file is enough for 2, even
// next to a good one.
TEST(LumenStoryTool, ExitCodes) {
    const std::string missing = DataFile("no_such_file.ink");
    struct Case {
        std::string args;
        int code;
    } cases[] = {
        {"", 2},
        {"frobnicate", 2},
        {"tokens " + missing, 2},
        {"graph " + missing, 2},
        {"dot " + missing, 2},
        {"check " + missing, 2},
        {"check " + std::string(LUMEN_TEST_DATA_DIR), 2},  // a folder is no script
        {"graph " + std::string(LUMEN_TEST_DATA_DIR), 2},
        {"check " + SampleFile() + " " + missing, 2},
        {"graph", 2},
        {"graph " + SampleFile() + " --seed nope", 2},
        {"eval 'a>1' a=x", 2},
        {"eval 'a>1' a", 2},
        {"graph " + DataFile("check_errors.ink"), 0},  // content errors go to the log
        {"check " + SampleFile(), 0},
        {"check " + DataFile("check_errors.ink"), 1},
        {"--help", 0},
        {"assets " + SampleFile(), 2},  // --content is needed
        {"assets " + SampleFile() + " --content " + missing, 2},
        {"routes " + missing, 2},
        {"routes " + SampleFile() + " --set x", 2},
        {"saves " + SampleFile() + " " + missing, 2},
        {"saves " + SampleFile() + " " + SampleFile(), 0},
        {"check " + SampleFile() + " --heroes " + missing, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(RunTool(c.args).code, c.code) << c.args;
}

// Checks a script full of errors and a clean one in a single run. The exit code is 1 although the
// second file is clean, and each file ends with its own summary line.
TEST(LumenStoryTool, CheckPointsAtSourceLines) {
    const std::string file = DataFile("check_errors.ink");
    ToolRun run = RunTool("check " + file + " " + SampleFile());
    EXPECT_EQ(run.code, 1);
    std::vector<std::string> expected = {
        file +
            ":3: error: Внимание, вы пытаетесь создать несуществующий макрос Fon,room. (Возможно он написан русской "
            "буквой) (no tag of that name: the line does nothing)",
        file +
            ":4: error: F - ошибка с количеством аргументов в этой строке (the tag has the wrong number of parameters)",
        file +
            ":4: error: Строчка '#F' ломает создание фреймов. По причине parameter 1 of 'F' is missing (the line is "
            "skipped)",
        file +
            ":5: error: divert to a missing section 'nowhere': the story falls through to what follows (logged as "
            "\"Unconnected Frame\")",
        file + ":6: error: unparsable condition 'a=1': Unexpected char at 1: '='",
        file + ":9: warning: '}' without an open conditional block is ignored",
        file +
            ":10: error: Строчка '- else:' ломает создание фреймов. По причине no open conditional block for the else "
            "line (the line is skipped)",
        file +
            ":11: error: Строчка 'Just words' ломает токенизацию. По причине no ':' between speaker and text (the "
            "line cannot be read and is skipped)",
        file +
            ":14: error: jump loop: the diverts lead round in a circle with no line, option or condition between "
            "(logged as \"Jump loop at frame\")",
        file + ":15: warning: unreachable: no line, option or divert leads here",
        file + ":17: error: the conditional block is never closed with '}'",
        file + ":17: warning: 'x' is not set in this episode: it counts as 0 unless an earlier episode set it",
        file + ": 9 errors, 3 warnings",
        SampleFile() + ": 0 errors, 0 warnings",  // a clean file says so
    };
    EXPECT_EQ(Lines(run.out), expected);
    // No frame numbers, which a writer cannot find in the file.
    EXPECT_EQ(run.out.find("Frame 4"), std::string::npos);
    EXPECT_EQ(run.out.find("frame 10"), std::string::npos);
}

// Looks for pieces of the dot text rather than comparing it whole, so layout details may change.
// true and false have to appear as labels, an option by its text and a spoken line with its
// speaker.
TEST(LumenStoryTool, DotShowsBranchesAndOptions) {
    ToolRun run = RunTool("dot " + SampleFile() + " --seed 1");
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(run.out.rfind("digraph story {", 0), 0u);
    EXPECT_NE(run.out.find("[label=\"true\"]"), std::string::npos);
    EXPECT_NE(run.out.find("[label=\"false\"]"), std::string::npos);
    EXPECT_NE(run.out.find("[label=\"Сказать правду\"]"), std::string::npos);
    EXPECT_NE(run.out.find("Мира: Кто здесь?"), std::string::npos);
}

TEST(LumenStoryTool, HelpNamesEverySubcommand) {
    ToolRun run = RunTool("--help");
    // The names are listed by hand, so a new subcommand is covered once it is added here.
    for (const char* sub : {"tokens", "graph", "eval", "check", "dot", "play", "assets", "routes", "saves"})
        EXPECT_NE(run.out.find(sub), std::string::npos) << sub;
    // graph without a file is an error with code 2 in ExitCodes; --help after it has to win over
    // the missing file and end with 0.
    ToolRun graphHelp = RunTool("graph --help");
    EXPECT_EQ(graphHelp.code, 0);
    EXPECT_NE(graphHelp.out.find("--seed"), std::string::npos);
}

}  // namespace
}  // namespace lumen
