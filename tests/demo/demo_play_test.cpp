// The demo episodes played by the real controller and loader (lumen-story play) on several
// routes: each reaches its end panel, every file it loads is there, and every condition reads
// variables that exist by then.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend_process.h"
#include "demo_fixture.h"
#include "story/text_utils.h"

namespace lumen::demo_test {
namespace {

struct Route {
    std::string episode;
    std::string choose;  // 1-based options in order; empty: timers run out, else the first open option
};

struct Played {
    std::vector<Json> frames;
    Json end;
};

Played Play(const Route& route) {
    const std::string story = StoryDir().string();
    std::vector<std::string> args = {std::string(LUMEN_BIN_DIR) + "/lumen-story",
                                     "play",
                                     story + "/text/" + ToLowerText(route.episode) + ".ink",
                                     "--heroes",
                                     story + "/heroes.json",
                                     "--content",
                                     story,
                                     "--story",
                                     "NIGHTCHIME",
                                     "--episode",
                                     route.episode,
                                     "--max-seconds",
                                     "600"};
    if (!route.choose.empty()) args.insert(args.end(), {"--choose", route.choose});
    testing::CommandResult result = testing::RunCommand(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    Played played;
    for (const std::string& line : SplitText(result.out, '\n')) {
        auto json = ParseJson(line);
        if (!json) continue;
        if (json->contains("frame")) {
            played.frames.push_back(*json);
        } else {
            played.end = *json;
        }
    }
    return played;
}

/// Variables the first episode declares; the later ones read them from the save they are played
/// with, which a single episode played alone does not have.
const std::set<std::string> kCarriedOver = {"courage", "charm", "trust", "opened"};

TEST(DemoPlay, EveryRouteReachesTheEndPanelWithEverythingLoaded) {
    const Route routes[] = {
        {"S1E1", ""},        {"S1E1", "1,2,2,2"}, {"S1E1", "1,3,1,2"}, {"S1E2", ""},
        {"S1E2", "1,2,1,2"}, {"S1E2", "3,1,1"},   {"S1E3", ""},        {"S1E3", "2,2"},
    };
    std::set<std::string> screens;
    std::set<std::string> lines;
    for (const Route& route : routes) {
        SCOPED_TRACE(route.episode + " choosing " + (route.choose.empty() ? "nothing" : route.choose));
        Played played = Play(route);
        ASSERT_FALSE(played.frames.empty());
        EXPECT_EQ(played.end.value("end", ""), "end panel");
        for (const Json& frame : played.frames) {
            lines.insert(frame.value("line", ""));
            for (const Json& screen : frame.value("screens", Json::array())) screens.insert(screen.value("type", ""));
            for (const Json& log : frame.value("log", Json::array())) {
                const std::string text = log.value("text", "");
                // Only the optional animated backgrounds and the "nothing said" sound are absent.
                if (text.find("asset returned null") != std::string::npos) {
                    bool animated =
                        text.find("/video/") != std::string::npos && text.find(".mjpeg") != std::string::npos;
                    EXPECT_TRUE(animated || text.find("/sound/none.wav") != std::string::npos) << text;
                }
                EXPECT_EQ(text.find("Проблемы с файлом"), std::string::npos) << text;
                const std::string missing = "На данном этапе переменная ";
                if (text.rfind(missing, 0) == 0) {
                    std::string name = text.substr(missing.size(), text.find(' ', missing.size()) - missing.size());
                    EXPECT_TRUE(route.episode != "S1E1" && kCarriedOver.count(name)) << text;
                }
                if (log.value("level", "") != "error") continue;
                // The tool plays one episode without the story's menu, so it knows no next one.
                if (text == "No next story") continue;
                std::string changed = text.substr(0, text.find(','));
                EXPECT_TRUE(route.episode != "S1E1" && kCarriedOver.count(changed) &&
                            text.find(" - эта строчка вызвала проблему") != std::string::npos)
                    << text;
            }
        }
    }
    EXPECT_EQ(screens, (std::set<std::string>{"TITLE", "CUT_SCENE", "MINI_GAME", "VIDEO", "END_PANEL"}));
    // The routes reach both sides of the nested conditions.
    for (const char* line : {"Тогда я пойду с вами.", "Будьте осторожны. Башня совсем старая.",
                             "Пожалуй, на сегодня хватит приключений."}) {
        EXPECT_TRUE(lines.count(line)) << line;
    }
}

}  // namespace
}  // namespace lumen::demo_test
