// The program on a story folder from disk (lumen --story-dir) in a real window under Xvfb, as a
// writer uses it: the demo story plays with no game server, and while it plays the test saves
// the episode's script the way an editor does. A changed line is shown again in place, a
// script with an error leaves the old version playing under a banner that names the line, and
// a removed line gives the nearest one with a notice; the story then plays on to a choice, and
// to the next, whose paid option costs what the content folder's price table says. Folders,
// episodes and saves that cannot be played are refused before any window opens.
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace lumen::e2e {
namespace {

using testing::TempFolder;

constexpr const char* kLine = "Рассказчик: Вера переехала в старый дом на краю города.";

// As editors save: the new text beside the file, then renamed over it.
void SaveLikeAnEditor(const fs::path& file, const std::string& text) {
    const fs::path temp = file.parent_path() / (".~" + file.filename().string());
    std::ofstream(temp, std::ios::binary) << text;
    fs::rename(temp, file);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Mean brightness over a rectangle of the picture: the error banner is dark over the room.
double Brightness(const fs::path& shot, int x0, int y0, int x1, int y1) {
    const std::optional<Image> image = LoadPng(shot);
    if (!image) return -1.0;
    double sum = 0.0;
    int count = 0;
    for (int y = y0; y < y1 && y < image->height; ++y) {
        for (int x = x0; x < x1 && x < image->width; ++x) {
            const uint8_t* p = &image->pixels[(size_t(y) * size_t(image->width) + size_t(x)) * 4];
            sum += (double(p[0]) + double(p[1]) + double(p[2])) / 3.0;
            ++count;
        }
    }
    return count ? sum / count : -1.0;
}

TEST(EndToEndStoryDir, AStoryFolderPlaysWithoutAServerAndWhatIsSavedIsShownAsItPlays) {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/bootstrap.sh installs it)";
    TempFolder dir;
    // The generated demo content as a writer's folder: the story beside its menu and sheet.
    const fs::path content = dir.path() / "content";
    fs::copy(LUMEN_DEMO_CONTENT_DIR, content, fs::copy_options::recursive);
    const fs::path story = content / "release" / "lumenhall" / "nightchime";
    const fs::path script = story / "text" / "s1e1.ink";
    const std::string original = ReadFile(script);
    ASSERT_NE(original.find(kLine), std::string::npos);
    const fs::path shots = dir.path() / "shots";
    dir.Write("story.script",
              "timeout 90\n"
              "wait title\n"
              "tap\n"
              "tap\n"
              "tap\n"
              "wait line Вера переехала в старый дом\n"
              "wait text Предпросмотр\n"
              "wait calm\n"
              "shot before\n"
              "wait line Вера переехала в новый дом\n"
              "wait calm\n"
              "shot edited\n"
              "wait text divert to a missing section 'nowhere'\n"
              "wait line Вера переехала в новый дом\n"
              "shot broken\n"
              "wait line Коробки ещё не разобраны\n"
              "wait text Этой реплики больше нет\n"
              "shot gone\n"
              "next until choice\n"
              "shot choice\n"
              "choose 1\n"
              "next\n"
              "next until choice\n"
              "choose 1\n"
              "quit\n");

    const fs::path errors = dir.path() / "lumen.err";
    const std::string command =
        "/usr/bin/env LSAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy LC_ALL=ru_RU.UTF-8 "
        "timeout -k 5 240 xvfb-run -a -s '-screen 0 720x1280x24' '" +
        std::string(LUMEN_BIN_DIR) + "/lumen' --story-dir '" + story.string() +
        "' --episode S1E1 --size 540x960 --renderer software --seed 7 --input-script '" +
        (dir.path() / "story.script").string() + "' --screenshot-dir '" + shots.string() + "' 2>'" + errors.string() +
        "'";
    FILE* run = ::popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string out;
    char buffer[4096];
    const std::string newer = Replaced(original, kLine, "Рассказчик: Вера переехала в новый дом на краю города.");
    while (std::fgets(buffer, sizeof buffer, run)) {
        const std::string line = buffer;
        out += line;
        // Each save follows the shot the program has just taken of the version before it.
        if (line.find("screenshot: ") != 0) continue;
        if (line.find("before.png") != std::string::npos) {
            SaveLikeAnEditor(script, newer);
        } else if (line.find("edited.png") != std::string::npos) {
            // A divert to a section that is not there, and words that must not reach the screen.
            SaveLikeAnEditor(script, Replaced(Replaced(newer, "в новый дом", "в ничей дом"),
                                              "Рассказчик: Вера переехала", "-> nowhere\nРассказчик: Вера переехала"));
        } else if (line.find("broken.png") != std::string::npos) {
            // The line on screen removed: the story goes on from the next one.
            SaveLikeAnEditor(script, Replaced(newer, "Рассказчик: Вера переехала в новый дом на краю города.\n", ""));
        }
    }
    const int status = ::pclose(run);
    const std::string err = ReadFile(errors);
    ASSERT_TRUE(WIFEXITED(status)) << out << err;
    ASSERT_EQ(WEXITSTATUS(status), 0) << out << "\n" << err;

    // The program's own account of the three saves.
    auto count = [&err](const std::string& text) {
        size_t n = 0;
        for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("live reload: text/s1e1.ink taken"), 2u) << err;
    EXPECT_EQ(count("live reload: text/s1e1.ink has errors"), 1u) << err;
    EXPECT_EQ(count("is gone; going on from line"), 1u) << err;
    EXPECT_EQ(err.find("Server can not be reached"), std::string::npos) << "no server is asked for anything";

    // The paid option costs what the content folder's price table says for 101, with no server.
    std::optional<Json> paid;
    for (size_t at = out.find("input: choice "); at != std::string::npos; at = out.find("input: choice ", at + 1)) {
        const size_t from = at + std::string("input: choice ").size();
        const Json report = ParseJson(out.substr(from, out.find('\n', from) - from)).value_or(Json::object());
        for (const Json& option : report.value("options", Json::array())) {
            if (option.value("text", "").find("Угостить Марка пирогом") != std::string::npos) paid = option;
        }
    }
    ASSERT_TRUE(paid) << out;
    EXPECT_TRUE(paid->value("priced", false)) << paid->dump();
    EXPECT_EQ(paid->value("price", ""), "15") << paid->dump();

    // The banner darkens the top of the story while the script has its error, and is gone after.
    const double edited = Brightness(shots / "edited.png", 20, 80, 520, 200);
    const double broken = Brightness(shots / "broken.png", 20, 80, 520, 200);
    const double gone = Brightness(shots / "gone.png", 20, 80, 520, 200);
    EXPECT_GT(edited, broken + 40.0) << edited << " " << broken;
    EXPECT_GT(gone, broken + 40.0) << gone << " " << broken;
}

TEST(StoryDirArguments, WhatCannotBePlayedIsSaidBeforeAnyWindowOpens) {
    // No Xvfb: each of these ends before the window would open.
    TempFolder dir;
    const std::string demo = (fs::path(LUMEN_DEMO_CONTENT_DIR) / "release" / "lumenhall" / "nightchime").string();
    dir.Write("empty/heroes.json", R"({"StoryHeroes":[]})");
    dir.Write("empty/text/notes.txt", "no script here");
    dir.Write("save.json", "not a save");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* said;
    };
    const Case cases[] = {
        {"a folder that is not there", {"--story-dir", (dir.path() / "missing").string()}, "not a folder"},
        {"a folder without scripts", {"--story-dir", (dir.path() / "empty").string()}, "holds no episode script"},
        {"an episode the folder lacks", {"--story-dir", demo, "--episode", "S9E9"}, "no episode S9E9 (text/s9e9.ink)"},
        {"a save that is not one",
         {"--story-dir", demo, "--slot-from", (dir.path() / "save.json").string()},
         "save.json: not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> command = {std::string(LUMEN_BIN_DIR) + "/lumen"};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const testing::CommandResult run = testing::RunCommand(command);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    // The preview's own options mean nothing without a folder.
    const testing::CommandResult alone =
        testing::RunCommand({std::string(LUMEN_BIN_DIR) + "/lumen", "--episode", "S1E2"});
    EXPECT_NE(alone.exitCode, 0);
    EXPECT_NE(alone.err.find("--story-dir"), std::string::npos) << alone.err;
}

}  // namespace
}  // namespace lumen::e2e
