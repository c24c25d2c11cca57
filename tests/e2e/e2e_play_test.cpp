// The whole program in a real window: lumen-backend on loopback with the demo content, lumen
// under Xvfb (x11 video, silent audio) from its start-up scene through the menu to the demo
// story, S1E1 played to its end panel by a scripted input that presses the mouse through the
// window system's event queue, then back to the menu and on to S1E2 for a ticket. Afterwards
// the game server's balance, the save file on disk and four screenshots are checked.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../backend/backend_process.h"
#include "platform/codec/png_codec.h"
#include "platform/json_record.h"

namespace lumen {
namespace {
namespace fs = std::filesystem;
using testing::BackendOptions;
using testing::BackendProcess;
using testing::CommandResult;
using testing::RunCommand;
using testing::TempDir;

// The largest mean absolute difference per channel (0..255) between a screenshot and its
// reference, both halved. The software renderer draws the same frame alike every time, and the
// shots wait for calm moments, so runs of one build differ by less than 0.1 (a notice still
// sliding behind the end panel's dim). A missing option slot, dialogue box or picture layer
// moves the mean by 5 or more. Changes of the look (fonts, the demo's pictures) move it too:
// then store new references with LUMEN_E2E_UPDATE=1 and look at them.
constexpr double kMaxMeanDifference = 3.0;
constexpr const char* kStoryTag = "NIGHTCHIME";
constexpr int kPaidOptionPrice = 15;  // choice 101 in the demo's server/prices.json
constexpr int kStartingCoins = 100;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::optional<Image> LoadPng(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    auto image = PngCodec::Decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!image) return std::nullopt;
    return std::move(*image);
}

// Each 2 x 2 block averaged: what is compared is the picture, not single pixels of text edges.
Image Halve(const Image& image) {
    Image half;
    half.width = image.width / 2;
    half.height = image.height / 2;
    half.pixels.resize(size_t(half.width) * size_t(half.height) * 4);
    for (int y = 0; y < half.height; ++y) {
        for (int x = 0; x < half.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        sum += image.pixels[(size_t(2 * y + dy) * size_t(image.width) + size_t(2 * x + dx)) * 4 +
                                            size_t(c)];
                    }
                }
                half.pixels[(size_t(y) * size_t(half.width) + size_t(x)) * 4 + size_t(c)] = uint8_t((sum + 2) / 4);
            }
        }
    }
    return half;
}

/// Mean absolute difference per channel over red, green and blue; infinite for other sizes.
double MeanDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return INFINITY;
    double sum = 0.0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) sum += std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c]));
    }
    return sum / double(a.pixels.size() / 4 * 3);
}

int32_t VariableValue(const Json& save, const std::string& name) {
    int32_t value = -1;
    for (const Json& v : save.value("gameVariables", Json::array())) {
        if (v.value("name", "") == name) value = v.value("value", -1);  // the last one counts
    }
    return value;
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/bootstrap.sh installs it)";
        BackendOptions options;
        options.ownArguments = false;
        options.defaultContent = false;
        backend = std::make_unique<BackendProcess>(
            std::vector<std::string>{"--port", "0", "--db", (backendDir.path() / "backend.db").string(), "--content",
                                     LUMEN_DEMO_CONTENT_DIR, "--client-word", BackendProcess::kClientWord},
            options);
        ASSERT_TRUE(backend->Running()) << backend->ErrorOutput();
        const std::string link = backend->BaseUrl();
        config = data.path() / "config.json";
        std::ofstream(config) << R"({"possibleServerLinks": [")" << link << R"(", ")" << link << R"("], "syncMess": ")"
                              << BackendProcess::kClientWord << R"("})";
    }

    /// lumen under Xvfb with the script, bounded in time; its output kept for the report. In
    /// sanitizer builds the leak check is off for the program: the window system's libraries
    /// (D-Bus, modules loaded and unloaded at run time) keep allocations to the end.
    CommandResult Play(const fs::path& script) {
        return RunCommand({"/usr/bin/env",
                           "LSAN_OPTIONS=detect_leaks=0",
                           "SDL_VIDEODRIVER=x11",
                           "SDL_AUDIODRIVER=dummy",
                           "LC_ALL=ru_RU.UTF-8",
                           "timeout",
                           "-k",
                           "5",
                           "240",
                           "xvfb-run",
                           "-a",
                           "-s",
                           "-screen 0 720x1280x24",
                           std::string(LUMEN_BIN_DIR) + "/lumen",
                           "--scene",
                           "LMH_Start",
                           "--config",
                           config.string(),
                           "--data-dir",
                           (data.path() / "player").string(),
                           "--size",
                           "540x960",
                           "--renderer",
                           "software",
                           "--seed",
                           "7",
                           "--input-script",
                           script.string(),
                           "--screenshot-dir",
                           shots.string()});
    }

    Json ServerData(int32_t uid) {
        CommandResult shown = RunCommand({testing::BackendProgram(), "show", "--db",
                                          (backendDir.path() / "backend.db").string(), "--uid", std::to_string(uid)});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        return ParseJson(shown.out).value_or(Json::object());
    }

    TempDir backendDir;
    TempDir data;
    std::unique_ptr<BackendProcess> backend;
    fs::path config;
    fs::path shots = data.path() / "shots";
};

TEST_F(EndToEndTest, StartUpHandsOverToTheStoryAndS1E1IsPlayedToItsEndPanel) {
    // The player's settings file was cut short; its last good copy remembers a server link that
    // is a number. The copy is used, the link is measured again, the damaged file kept aside.
    const fs::path player = data.path() / "player";
    fs::create_directories(player);
    const std::string damaged = R"({"SERVER_LINK_v2": "http://127.0.0.1:1)";
    std::ofstream(player / "settings.json") << damaged;
    std::ofstream(player / "settings.json.last-good") << R"({"SERVER_LINK_v2": 42, "e2e-marker": 7})";

    const CommandResult run = Play(fs::path(LUMEN_TEST_DATA_DIR) / "s1e1.script");
    ASSERT_EQ(run.exitCode, 0) << run.out << "\n" << run.err;

    // What the script saw offered: the stat options open thanks to the courage the earlier
    // choices gave, and the paid option at its server price.
    std::vector<Json> choices;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("input: choice ", 0) == 0) choices.push_back(ParseJson(line.substr(14)).value_or(Json()));
    }
    ASSERT_EQ(choices.size(), 5u) << run.out;
    const Json& mark = choices[1]["options"];
    ASSERT_EQ(mark.size(), 3u);
    EXPECT_EQ(mark[1]["text"], "Сначала расскажите про звон");
    EXPECT_TRUE(mark[1]["enabled"].get<bool>()) << "the stat option needs courage 1, which the first choice gave";
    EXPECT_EQ(mark[1]["stat"], "<sprite name=\"courage\"> 1");
    EXPECT_TRUE(mark[2]["priced"].get<bool>());
    EXPECT_EQ(mark[2]["price"], std::to_string(kPaidOptionPrice));
    EXPECT_EQ(choices[2]["options"][0]["type"], "HERO");
    EXPECT_EQ(choices[3]["options"][1]["type"], "ITEM");
    const Json& roof = choices[4]["options"];
    ASSERT_EQ(roof.size(), 2u);
    EXPECT_EQ(roof[0]["text"], "Забраться по пожарной лестнице");
    EXPECT_EQ(roof[0]["stat"], "<sprite name=\"courage\"> 2");
    EXPECT_TRUE(roof[0]["enabled"].get<bool>()) << "courage 2: the door and the lantern";

    // The account start-up registered, as the game server keeps it: the paid option bought
    // once, its price taken; coins come back only as achievement rewards.
    const Json settings = ParseJson(ReadFile(data.path() / "player" / "settings.json")).value_or(Json::object());
    const int32_t uid = settings.value("uid", -1);
    ASSERT_GT(uid, 0) << settings.dump();
    EXPECT_EQ(settings.value("e2e-marker", -1), 7) << settings.dump();
    EXPECT_EQ(settings.value("SERVER_LINK_v2", ""), backend->BaseUrl()) << settings.dump();
    int keptAside = 0;
    for (const auto& entry : fs::directory_iterator(player)) {
        if (entry.path().filename().string().rfind("settings.json.damaged-", 0) == 0) {
            EXPECT_EQ(ReadFile(entry.path()), damaged);
            ++keptAside;
        }
    }
    EXPECT_EQ(keptAside, 1);
    const Json server = ServerData(uid);
    const Json profile =
        ParseJson(ReadFile(fs::path(LUMEN_DEMO_CONTENT_DIR) / "release/lumenhall/profile/profile.json"))
            .value_or(Json());
    int rewards = 0;
    for (const Json& id : server.value("achievements", Json::array())) {
        for (const Json& group : profile["UserAchievements"]) {
            for (const Json& a : group["Achievements"]) {
                if (a["AchievementId"] == id) rewards += a.value("CostOfReward", 0);
            }
        }
    }
    EXPECT_EQ(server.value("moneyOnAccount", -1), kStartingCoins - kPaidOptionPrice + rewards) << server.dump();
    EXPECT_EQ(server["paidChoicesMade"], Json::array({101})) << server.dump();
    EXPECT_EQ(server.value("ticketsOnAccount", -1), 3 - 1) << "S1E1 is free, S1E2 costs a ticket";

    // The save file on disk: the slot's not-started S1E1, the played copy, which the end panel
    // moved on to S1E2 with what the options set, and the started copy of S1E2.
    const Json client =
        ParseJson(ReadFile(data.path() / "player" / "game_data" / "user_data.json")).value_or(Json::object());
    ASSERT_TRUE(client.contains("savesIds") && client["savesIds"].is_array()) << client.dump();
    const Json* slot = nullptr;
    for (const Json& s : client["savesIds"]) {
        if (s.value("storyTAG", "") == kStoryTag) slot = &s;
    }
    ASSERT_NE(slot, nullptr) << client.dump();
    const Json& saves = (*slot)["savesData"];
    ASSERT_EQ(saves.size(), 3u) << slot->dump();
    EXPECT_EQ(saves[0].value("episodeName", ""), "S1E1");
    EXPECT_EQ(saves[0].value("hasStartedEpisode", -1), 0);
    const Json& played = saves[1];
    EXPECT_EQ(played.value("episodeName", ""), "S1E2");
    EXPECT_EQ(played.value("hasStartedEpisode", -1), 0);
    EXPECT_EQ(played.value("hasEndedEpisode", -1), 0);
    EXPECT_EQ(played.value("currentFrame", -1), 0);
    EXPECT_EQ(VariableValue(played, "opened"), 1);   // the timed choice answered in time
    EXPECT_EQ(VariableValue(played, "courage"), 3);  // the door, the lantern, the fire escape
    EXPECT_EQ(VariableValue(played, "charm"), 3);    // the pie (2) and the dress (1)
    EXPECT_EQ(VariableValue(played, "trust"), 1);    // the pie
    EXPECT_EQ(played["reChoicesMade"], Json::array({"Надеть платье"}));
    EXPECT_EQ(played["mainSavedClothes"]["Clothes"]["itemList"][0]["path"], "dress");
    EXPECT_EQ(saves[2].value("episodeName", ""), "S1E2");
    EXPECT_EQ(saves[2].value("hasStartedEpisode", 0), 1);
    EXPECT_EQ(VariableValue(saves[2], "courage"), 3);

    // The pictures at four calm moments against the stored ones. LUMEN_E2E_UPDATE=1 stores
    // the new ones instead (look at them before committing).
    const bool update = std::getenv("LUMEN_E2E_UPDATE") != nullptr;
    for (const char* name : {"dialogue", "choice", "end-panel", "menu"}) {
        SCOPED_TRACE(name);
        std::optional<Image> shot = LoadPng(shots / (std::string(name) + ".png"));
        ASSERT_TRUE(shot) << "no screenshot " << name;
        ASSERT_EQ(shot->width, 540);
        ASSERT_EQ(shot->height, 960);
        const Image half = Halve(*shot);
        const fs::path reference = fs::path(LUMEN_TEST_DATA_DIR) / (std::string("reference-") + name + ".png");
        if (update) {
            auto bytes = PngCodec::Encode(half);
            ASSERT_TRUE(bytes);
            std::ofstream(reference, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
            continue;
        }
        std::optional<Image> expected = LoadPng(reference);
        ASSERT_TRUE(expected) << "no reference " << reference;
        const double difference = MeanDifference(half, *expected);
        RecordProperty(std::string("difference-") + name, std::to_string(difference));
        std::printf("e2e: %s differs from its reference by %.3f per channel\n", name, difference);
        if (difference >= kMaxMeanDifference) {
            // The temporary folder goes with the test: the picture is kept beside it.
            const fs::path kept = fs::current_path() / (std::string("e2e-") + name + ".png");
            std::error_code ec;
            fs::copy_file(shots / (std::string(name) + ".png"), kept, fs::copy_options::overwrite_existing, ec);
            ADD_FAILURE() << "mean difference " << difference << " from " << reference << "; the screenshot is "
                          << kept;
        }
    }
}

TEST(EndToEndScriptTest, AFaultyInputScriptIsRefusedBeforeAWindowOpens) {
    TempDir dir;
    dir.Write("bad.script", "wait title\ntap\nwait sometimes\n");
    const CommandResult run =
        RunCommand({std::string(LUMEN_BIN_DIR) + "/lumen", "--input-script", (dir.path() / "bad.script").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("bad.script:3: no such condition: sometimes"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace lumen
