// The demo's data files: each reads back whole into its record, and the files agree with each
// other and with the scripts (story names, prices, achievements, promotions, cut-scene moves).
#include <functional>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "content/version_data.h"
#include "demo_fixture.h"
#include "state/character_list.h"
#include "state/menu_data.h"
#include "story/macros.h"
#include "story/text_utils.h"

namespace lumen::demo_test {
namespace {

namespace fs = std::filesystem;

// Reads the demo's JSON files and checks them against their record types, each other and the
// episode scripts. RoundTrip turns JSON into a record and back, so a difference from the input
// shows a key or type the record does not share. The other tests collect names, ids and moves from
// one source and look them up in the next, such as priced choices from the scripts in the server's
// price list. Missing keys are mostly read with a default that a later check rejects.
template <class T>
Json RoundTrip(const Json& json) {
    T record{};
    from_json(json, record);
    return Json(record);
}

TEST(DemoData, RecordFilesReadBackWhole) {
    // Written back, the record gives the file again: no key misspelt, missing or of the wrong type.
    const struct {
        fs::path file;
        std::function<Json(const Json&)> roundTrip;
    } files[] = {
        {GlobalDir() / "menu.json", RoundTrip<MenuData>},
        {GlobalDir() / "version.json", RoundTrip<VersionData>},
        {StoryDir() / "heroes.json", RoundTrip<CharacterList>},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file.string());
        Json json = ReadJson(f.file);
        // Stops before from_json is given something that is not an object.
        ASSERT_TRUE(json.is_object());
        EXPECT_EQ(f.roundTrip(json), json);
    }
}

TEST(DemoData, StoryIsNamedAlikeEverywhere) {
    auto menu = RecordFromJsonText<MenuData>(ReadFileIfAny(GlobalDir() / "menu.json").value_or(""));
    auto versions = RecordFromJsonText<VersionData>(ReadFileIfAny(GlobalDir() / "version.json").value_or(""));
    auto heroes = RecordFromJsonText<CharacterList>(ReadFileIfAny(StoryDir() / "heroes.json").value_or(""));
    ASSERT_TRUE(menu && versions && heroes);
    const StoryData* story = menu->GetStoryData("Nightchime");
    ASSERT_NE(story, nullptr);
    // Compares addresses: looking up by name and by tag must lead to the same entry, not just an
    // equal one.
    EXPECT_EQ(menu->GetStoryData(story->storyTAG), story);
    EXPECT_EQ(heroes->storyTag, story->storyTAG);
    ASSERT_EQ(versions->StoryVersionData.size(), 1u);
    EXPECT_EQ(versions->StoryVersionData[0].path, story->storyPathName);
    // The folder on disk is the lower-case form of the path name in the menu.
    EXPECT_TRUE(fs::is_directory(GlobalDir() / ToLowerText(story->storyPathName)));
    ASSERT_EQ(story->StoryEpisodes.size(), 4u);
    EXPECT_EQ(story->StoryEpisodes[0].episodeTAG, "S1E1");
    EXPECT_EQ(story->StoryEpisodes[1].episodeTAG, "S1E2");
    EXPECT_EQ(story->StoryEpisodes[2].episodeTAG, "S1E3");
    EXPECT_EQ(story->StoryEpisodes[3].episodeTAG, "S1E4");
    // The result points into the story's own episode list, so it is compared with the address of
    // the next element.
    EXPECT_EQ(story->GetFollowingEpisodeData("S1E1"), &story->StoryEpisodes[1]);
    EXPECT_EQ(story->GetFollowingEpisodeData("S1E2"), &story->StoryEpisodes[2]);
    for (const auto& e : story->StoryEpisodes) EXPECT_EQ(e.isAvailable, 1) << e.episodeTAG;
    EXPECT_TRUE(story->passKeyword.empty()) << "a pass would lock the demo until one episode is played";

    // Every stat is a variable the scripts change, so the end panel has something to show.
    std::string scripts;
    // Joined into one text, because a stat may be changed in any one of the episodes.
    for (const auto& e : story->StoryEpisodes) scripts += EpisodeScript(e.episodeTAG);
    ASSERT_EQ(story->StoryStats.size(), 3u);
    for (const specialStatData& stat : story->StoryStats) {
        // A literal search, spaces included: a stat named x needs "~ x = x +" somewhere. A script
        // that only lowers it would not match.
        EXPECT_NE(scripts.find("~ " + stat.variableName + " = " + stat.variableName + " +"), std::string::npos)
            << stat.variableName;
    }
}

TEST(DemoData, PaidOptionsAndAchievementsAreKnownToTheServer) {
    // Filled from the scripts first, then held against the server's and the profile's files. Being
    // sets, they count an id used in several frames once.
    std::set<std::string> pricedIds;
    // The mini-games' own: tic-tac-toe, falling blocks, cans, target, talisman, popcorn, tea, digging.
    std::set<int32_t> achievementIds = {34, 20, 30, 420, 42, 17, 16, 31, 32, 33};
    std::set<std::string> moves;
    for (const std::string& tag : EpisodeTags()) {
        for (const auto& frame : BuildEpisode(EpisodeScript(tag))) {
            for (const auto& choice : frame->choices) {
                // Negative ids are left out as not priced. The rest become strings because the
                // keys of prices.json are strings.
                if (choice->pricedID >= 0) pricedIds.insert(std::to_string(choice->pricedID));
            }
            for (const auto& macro : frame->macroses) {
                if (auto* a = dynamic_cast<AchievementMacros*>(macro.get())) achievementIds.insert(a->achivID);
                // An achievement that is only proposed needs a catalogue entry as well.
                if (auto* ap = dynamic_cast<AchievementProposedMacros*>(macro.get()))
                    achievementIds.insert(ap->achivID);
                if (auto* k = dynamic_cast<CutSceneMacros*>(macro.get())) moves.insert(k->action);
            }
        }
    }
    EXPECT_EQ(pricedIds.size(), 2u);
    // Ten ids are there from the start, so the scripts must add exactly four new ones.
    EXPECT_EQ(achievementIds.size(), 14u);

    Json prices = ReadJson(ContentDir() / "server" / "prices.json")["choicePrices"];
    std::set<std::string> listed;
    for (const auto& [id, price] : prices.items()) {
        listed.insert(id);
        EXPECT_TRUE(price.is_number_integer() && price.get<int>() > 0) << id;
    }
    // Equality works both ways: it fails for a priced option the server does not list and for a
    // listed price no script uses.
    EXPECT_EQ(listed, pricedIds);

    std::map<int32_t, int32_t> rewards;
    Json profile = ReadJson(GlobalDir() / "profile" / "profile.json");
    for (const Json& category : profile.value("UserAchievements", Json::array())) {
        for (const Json& a : category.value("Achievements", Json::array())) {
            // emplace reports false for an id already present. Entries without an id all read as
            // -1, so two of those collide too.
            EXPECT_TRUE(rewards.emplace(a.value("AchievementId", -1), a.value("CostOfReward", 0)).second)
                << "two achievements with one id";
        }
    }
    for (int32_t id : achievementIds) {
        // Must come before rewards[id], which would insert a missing id with reward 0 and so make
        // the unlock check further down accept it.
        ASSERT_TRUE(rewards.count(id)) << id;
        EXPECT_GT(rewards[id], 0) << id;
    }
    for (const auto& list : {"Icons", "Borders", "Tickets"}) {
        for (const Json& element : profile.value(list, Json::array())) {
            int32_t unlock = element.value("AchievementToUnlock", -1);
            // Elements without the key read as -1 and need no achievement.
            if (unlock >= 0) {
                EXPECT_TRUE(rewards.count(unlock)) << element.value("path", "");
            }
        }
    }

    // One config per cut-scene move the scripts use, of the matching type.
    const std::map<std::string, int> typeIds = {{"zoom_in", 1}, {"zoom_out", 2}, {"from_left", 3}, {"from_right", 4}};
    // The scripts use three of the four moves; from_right still has its config checked below.
    EXPECT_EQ(moves, (std::set<std::string>{"from_left", "zoom_in", "zoom_out"}));
    for (const auto& [move, id] : typeIds) {
        Json config = ReadJson(ContentDir() / "Configs" / "Cutscenes" / (move + ".json"));
        EXPECT_EQ(config.value("CutsceneTypeId", 0), id) << move;
        // Added together because a move may use just one of them: 0 and 0.5 pass, 0 and 0 do not.
        EXPECT_GT(config.value("ZoomDuration", 0.0) + config.value("HorizontalDuration", 0.0), 0.0) << move;
    }
}

TEST(DemoData, PromotionsHaveTheShapeTheMenuNeeds) {
    Json newcomer = ReadJson(GlobalDir() / "promo" / "newcomer.json");
    const std::set<std::string> kinds = {"END_STORY", "FREE_CHOICE", "PAID_CHOICE"};
    int day = 0;
    for (const Json& d : newcomer.value("days", Json::array())) {
        // Days must be listed in order from 1. An entry without a day reads as 0 and never
        // matches.
        EXPECT_EQ(d.value("day", 0), ++day);
        EXPECT_TRUE(kinds.count(d.value("type", ""))) << d.dump();
        // Either reward alone is enough.
        EXPECT_GT(d.value("goldReward", 0) + d.value("ticketReward", 0), 0) << d.dump();
    }
    EXPECT_EQ(day, 7);

    // Tiers follow each other from day 0 without gaps.
    int next = 0;
    for (const Json& tier : ReadJson(GlobalDir() / "promo" / "daily_reward.json").value("tiers", Json::array())) {
        // A tier covering days 0 to 2 sets next to 3, so the following one must start at 3. A
        // later start would be a gap and an earlier one an overlap.
        EXPECT_EQ(tier.value("firstDay", -1), next);
        EXPECT_GE(tier.value("lastDay", -1), tier.value("firstDay", 0));
        EXPECT_GT(tier.value("reward", 0), 0);
        next = tier.value("lastDay", 0) + 1;
    }
    // The last tier has to reach day 7 or beyond. With no tiers next stays 0 and the test fails
    // here.
    EXPECT_GT(next, 7);

    Json codes = ReadJson(ContentDir() / "server" / "promocodes.json");
    // Fatal, because begin() below needs an element to point to.
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_GT(codes.begin()->value("coins", 0), 0);
}

}  // namespace
}  // namespace lumen::demo_test
