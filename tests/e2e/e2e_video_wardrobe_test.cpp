// One program run as a player who has played S1E1 before (the user data file holds the slot at
// the start of S1E2): the story video is played to its end, the door's cut-scene is saved to the
// public profile and tapped away, the wardrobe is opened from the story and the dress put on and
// saved, and the story shows the new look; the wardrobe's in-story menu switches the sound off.
// Afterwards the video's length on the game clock, the profile as the game server keeps it, the
// save on disk, the settings and two screenshots are checked.
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/mjpeg_holder.h"
#include "e2e_support.h"
#include "platform/curl/curl_http_client.h"
#include "platform/main_thread_queue.h"

namespace lumen::e2e {
namespace {

constexpr const char* kStoryTag = "NIGHTCHIME";

// The slot as the end panel of S1E1 leaves it: its start, then the copy moved on to S1E2 with
// what the options set and the dress unlocked.
Json ReturningPlayer() {
    Json variables = Json::array();
    for (const auto& [name, value] : {std::pair{"courage", 3}, {"charm", 3}, {"trust", 1}, {"opened", 1}}) {
        variables.push_back({{"name", name}, {"value", value}, {"parameters", Json::array()}});
    }
    Json first = {{"episodeName", "S1E1"}, {"hasStartedEpisode", 0}};
    Json second = {
        {"episodeName", "S1E2"},
        {"hasStartedEpisode", 0},
        {"currentFrame", 0},
        {"gameVariables", variables},
        {"mainSavedClothes", {{"Clothes", {{"itemList", {{{"showName", "вечернее платье"}, {"path", "dress"}}}}}}}},
        {"reChoicesMade", {"Надеть платье"}}};
    Json slot = {{"storyTAG", kStoryTag}, {"slotID", 0}, {"savesData", {first, second}}};
    return {
        {"storyMetaInfos", {{{"storyTAG", kStoryTag}, {"selectedSlot", 0}}}}, {"savesIds", {slot}}, {"syncVersion", 1}};
}

int StreamFrames(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    MJPEGHolder holder(std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()));
    int frames = 0;
    for (auto frame : holder.Frames()) {
        (void)frame;
        ++frames;
    }
    return frames;
}

class VideoWardrobeTest : public ProgramRunTest {
protected:
    /// The account's public profile, asked of the game server as the program asks for it.
    Json PublicProfile() {
        const Json credentials = ParseJson(ReadFile(player / "credentials.json")).value_or(Json::object());
        MainThreadQueue queue;
        CurlHttpClient http(queue);
        HttpRequest request;
        request.method = HttpMethod::Post;
        request.url = backend->BaseUrl() + "/api/publicProfileData.php";
        request.form = {{"syncmess", testing::BackendProcess::kClientWord},
                        {"uid", std::to_string(Uid())},
                        {"password", credentials.value("password", "")}};
        request.timeout = std::chrono::seconds(10);
        const HttpResponse response = http.SendBlocking(request);
        const Json envelope = ParseJson(response.body).value_or(Json::object());
        return ParseJson(envelope.value("answer", "")).value_or(Json::object());
    }
};

TEST_F(VideoWardrobeTest, AReturningPlayerSeesTheVideoSavesACutsceneAndChangesClothesInTheWardrobe) {
    fs::create_directories(player / "game_data");
    std::ofstream(player / "game_data" / "user_data.json") << DumpJson(ReturningPlayer());
    const testing::CommandResult run = Play(fs::path(LUMEN_TEST_DATA_DIR) / "s1e2-video-wardrobe.script");
    ASSERT_EQ(run.exitCode, 0) << run.out << "\n" << run.err;

    // The video took one stream frame per displayed frame, at most sixty a second.
    const int frames =
        StreamFrames(fs::path(LUMEN_DEMO_CONTENT_DIR) / "release/lumenhall/nightchime/video/bell_below.mjpeg");
    ASSERT_GE(frames, 60);
    std::smatch report;
    const std::regex line(R"(input: video bell_below: (\d+) stream frames in ([0-9.]+) s of game time)");
    ASSERT_TRUE(std::regex_search(run.out, report, line)) << run.out;
    EXPECT_EQ(std::stoi(report[1]), frames);
    EXPECT_GE(std::stod(report[2]), frames / 60.0 - 0.1);

    // The cut-scene in the player's gallery on the game server.
    const Json profile = PublicProfile();
    ASSERT_EQ(Field(profile, "UserCutscenes").size(), 1u) << profile.dump();
    const Json& gallery = Element(Field(profile, "UserCutscenes"), 0);
    EXPECT_EQ(gallery.value("Category", ""), "Ночной звон");
    ASSERT_EQ(Field(gallery, "Cutscenes").size(), 1u);
    const Json& cutscene = Element(Field(gallery, "Cutscenes"), 0);
    EXPECT_EQ(cutscene.value("Name", ""), "tower_door");
    EXPECT_EQ(cutscene.value("Action", ""), "zoom_out");
    EXPECT_EQ(cutscene.value("storyPath", ""), "Nightchime");

    // The look saved in the slot, and none of the wardrobe's own entries stored with it.
    const Json client = ClientData();
    ASSERT_TRUE(Field(client, "savesIds").is_array()) << client.dump();
    const Json* slot = nullptr;
    for (const Json& s : Field(client, "savesIds")) {
        if (s.value("storyTAG", "") == kStoryTag) slot = &s;
    }
    ASSERT_NE(slot, nullptr) << client.dump();
    const Json& save = Last(Field(*slot, "savesData"));
    EXPECT_EQ(save.value("episodeName", ""), "S1E2");
    std::string clothes;
    for (const Json& character : Field(save, "charactersList")) {
        if (character.value("path", "") == "Main") clothes = character.value("Clothes", "");
    }
    EXPECT_EQ(clothes, "dress");
    for (const char* layer : {"BodyState", "FaceState", "MakeUp", "Trinkets"}) {
        for (const Json& item : Field(Field(Field(save, "mainSavedClothes"), layer), "itemList")) {
            const std::string path = item.value("path", "");
            EXPECT_FALSE(path.empty() || path == "default" || path == "normal" || path == "wide_smile")
                << layer << ": " << path;
        }
    }

    // The wardrobe's in-story menu switched sound and music off together, for the next start too.
    const Json settings = ParseJson(ReadFile(player / "settings.json")).value_or(Json::object());
    EXPECT_EQ(settings.value("soundSetting", 0), -1) << settings.dump();
    EXPECT_EQ(settings.value("musicSetting", 0), -1) << settings.dump();

    CompareWithReferences({"cutscene", "wardrobe"});
}

}  // namespace
}  // namespace lumen::e2e
