// Operations on the player's records that need no owner.
#include <gtest/gtest.h>

#include <chrono>

#include "state/game_client_data.h"
#include "state/game_server_data.h"
#include "state/profile_public_data.h"
#include "state/time_text.h"

namespace lumen {
namespace {

// Works on record objects directly and reads results back through the same lookups the game uses.
// Lookups that create what they do not find are checked by writing through the returned reference
// and asking again, which shows that the stored entry was handed out. Tests that create slots run
// on this fixture, because a new slot stamps itself with the current date; the others build plain
// local records. The last tests cover the two text forms of time and the registration age, which
// depends on the strict parser.
class PinnedClock : public ::testing::Test {
protected:
    // Hour, minute, second, day, month, year: noon on 15 June 2024. Declared before pinned_, so it
    // is set before the clock can read it and still exists when the pin is released.
    TimeText::TimePoint now_ = *TimeText::ParseTimeStamp("12_00_00_15_06_2024");
    // The lambda reads now_ through this on each call, so assigning now_ in a test moves the clock
    // without pinning again.
    TimeText::PinnedClock pinned_{TimeText::Pin([this] { return now_; })};
};

// Fills in just the tag and the episode names, with one save per name in the given order; the
// remaining fields keep their defaults.
UserSaveData SlotWith(std::initializer_list<const char*> episodes) {
    UserSaveData slot;
    slot.storyTAG = "s";
    for (const char* e : episodes) {
        SaveFile f;
        f.episodeName = e;
        slot.savesData.push_back(f);
    }
    return slot;
}

using GameClientDataOps = PinnedClock;

TEST_F(GameClientDataOps, StoryMetaInfoIsCreatedOnceAndMatchedExactly) {
    GameClientData gcd;
    StoryMetaInfo& first = gcd.GetStoryMetaInfo("Tale");
    EXPECT_EQ(first.selectedSlot, 0);
    first.selectedSlot = 2;
    EXPECT_EQ(gcd.GetStoryMetaInfo("Tale").selectedSlot, 2);
    EXPECT_EQ(gcd.storyMetaInfos.size(), 1u);
    gcd.GetStoryMetaInfo("tale");  // tags are case-sensitive
    EXPECT_EQ(gcd.storyMetaInfos.size(), 2u);
}

TEST_F(GameClientDataOps, MissingSlotIsCreatedWithOneNotStartedFirstEpisode) {
    GameClientData gcd;
    UserSaveData& slot = gcd.GetUserSaveData("Tale", 1);
    EXPECT_EQ(slot.storyTAG, "Tale");
    EXPECT_EQ(slot.slotID, 1);
    EXPECT_EQ(slot.slotName, "Default");
    // Exact equality holds because both sides read the pinned clock; with the real one, a run
    // across midnight could differ.
    EXPECT_EQ(slot.slotLastActiveDate, TimeText::FormatDate(now_));
    ASSERT_EQ(slot.savesData.size(), 1u);
    EXPECT_EQ(slot.savesData[0].episodeName, "S1E1");
    EXPECT_EQ(slot.savesData[0].hasStartedEpisode, 0);
    slot.slotName = "Renamed";
    EXPECT_EQ(gcd.GetUserSaveData("Tale", 1).slotName, "Renamed");
    // Asking for slot 1 first adds that slot alone and does not fill in slot 0. Slots are found by
    // slotID, not by position, so the request for slot 0 below adds a second entry.
    EXPECT_EQ(gcd.savesIds.size(), 1u);
    gcd.GetUserSaveData("Tale", 0);
    EXPECT_EQ(gcd.savesIds.size(), 2u);
}

// The rows fit one rule for each slot: it counts when it holds S1E2 or at least three saves. S1E1
// with S1E3 is two saves without S1E2, so false; three times S1E1 is true. One such slot among
// several is enough.
TEST(GameClientDataPlayed, PlayedOneEpisodeTable) {
    struct Case {
        std::vector<UserSaveData> slots;
        bool expected;
    };
    const Case cases[] = {
        {{}, false},
        {{SlotWith({"S1E1"})}, false},
        {{SlotWith({"S1E1", "S1E1"})}, false},
        {{SlotWith({"S1E1", "S1E2"})}, true},
        {{SlotWith({"S1E1", "S1E3"})}, false},
        {{SlotWith({"S1E1", "S1E1", "S1E1"})}, true},
        {{SlotWith({"S1E1"}), SlotWith({"S1E1", "S1E2"})}, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        GameClientData gcd;
        gcd.savesIds = cases[i].slots;
        EXPECT_EQ(gcd.PlayedOneEpisode(), cases[i].expected) << "case " << i;
    }
}

TEST(GameClientDataQuests, StartFinishGetAndComplete) {
    GameClientData gcd;
    EXPECT_FALSE(gcd.NewComerPromoReceiveCompletion("END_STORY")) << "no quests: nothing to write";
    EXPECT_EQ(gcd.NewComerPromoGetQuest(1), nullptr);
    EXPECT_FALSE(gcd.NewComerPromoFinishQuest(1));

    gcd.NewComerPromoStartNewQuest(1, "END_STORY");
    gcd.NewComerPromoStartNewQuest(2, "WATCH_AD");
    gcd.NewComerPromoStartNewQuest(3, "END_STORY");
    // Finishing goes by quest id and sets collected; receiving a completion goes by type and
    // raises progress. One END_STORY therefore moves quests 1 and 3 together and leaves quest 2 at
    // 0.
    EXPECT_TRUE(gcd.NewComerPromoFinishQuest(1));
    ASSERT_NE(gcd.NewComerPromoGetQuest(1), nullptr);
    EXPECT_EQ(gcd.NewComerPromoGetQuest(1)->collected, 1);
    EXPECT_EQ(gcd.NewComerPromoGetQuest(3)->collected, 0);

    EXPECT_TRUE(gcd.NewComerPromoReceiveCompletion("END_STORY"));
    EXPECT_EQ(gcd.NewComerPromoGetQuest(1)->progress, 1) << "collected quests count too";
    EXPECT_EQ(gcd.NewComerPromoGetQuest(2)->progress, 0);
    EXPECT_EQ(gcd.NewComerPromoGetQuest(3)->progress, 1);
}

TEST(GameServerDataOps, SlotsAchievementsCosmetics) {
    GameServerData d;
    EXPECT_EQ(d.GetStorySlotCount("a"), 0);
    d.sharedSlotsCount = 2;
    // The second "a" must be ignored: shared 2 plus dedicated 3 gives 5, where adding both entries
    // would give 14. A story without an entry has the shared 2 alone.
    d.storySlotsInfo = {{"a", 3}, {"a", 9}, {"b", 1}};
    EXPECT_EQ(d.GetStorySlotCountDedicated("a"), 3) << "first entry wins";
    EXPECT_EQ(d.GetStorySlotCount("a"), 5);
    EXPECT_EQ(d.GetStorySlotCount("none"), 2);

    d.achievements = {1};
    // Achievement 4 is in the proposed list only, yet counts as held, because both lists are
    // searched.
    d.proposedAchievements = {4};
    EXPECT_TRUE(d.HasAchievement(1));
    EXPECT_TRUE(d.HasAchievement(4));
    EXPECT_FALSE(d.HasAchievement(2));

    EXPECT_FALSE(d.HasCosmetic("icon"));
    d.ownedCosmetics = {"icon"};
    EXPECT_TRUE(d.HasCosmetic("icon"));
    EXPECT_FALSE(d.HasCosmetic("Icon"));
}

TEST(TimeTexts, FormsAndStrictParsing) {
    using namespace std::chrono;
    auto t = sys_days{2024y / 1 / 2} + hours{8} + minutes{5} + seconds{3};
    EXPECT_EQ(TimeText::FormatTimeStamp(t), "08_05_03_02_01_2024");
    EXPECT_EQ(TimeText::ParseTimeStamp("08_05_03_02_01_2024"), TimeText::TimePoint(t));
    for (const char* bad :
         {"", "8_05_03_02_01_2024", "08-05-03-02-01-2024", "24_00_00_01_01_2024", "08_05_03_30_02_2024",
          "08_05_03_02_13_2024", "08_05_03_02_01_24", "ab_05_03_02_01_2024", "08_05_03_02_01_2024 ",
          // Found by fuzzing the public profile: years the clock cannot hold overflowed it.
          "08_05_03_02_01_8683", "00_00_00_01_01_2263", "00_00_00_01_01_0001"}) {
        EXPECT_FALSE(TimeText::ParseTimeStamp(bad).has_value()) << bad;
    }
    // 1678 and 2261 are the first and last whole years that a signed 64-bit count of nanoseconds
    // around 1970 can hold.
    EXPECT_TRUE(TimeText::ParseTimeStamp("23_59_59_31_12_2261").has_value());
    EXPECT_TRUE(TimeText::ParseTimeStamp("00_00_00_01_01_1678").has_value());
    // The date form follows the local calendar; check the shape, not the zone.
    std::string date = TimeText::FormatDate(t);
    ASSERT_EQ(date.size(), 10u);
    EXPECT_EQ(date[2], '.');
    // The year is the same in any zone: 08:05 UTC on 2 January is still 1 January 2024 at twelve
    // hours behind.
    EXPECT_EQ(date.substr(5), ".2024");
}

TEST(ProfileOps, SinceRegistration) {
    using namespace std::chrono;
    auto now = *TimeText::ParseTimeStamp("12_00_00_02_01_2024");
    ProfilePublicData p;
    p.registrationDate = "11_00_00_01_01_2024";
    EXPECT_EQ(p.SinceRegistration(now), hours{25});
    // A date that does not parse gives an age of zero, including the dashed form with a T, which
    // is not the stamp form.
    for (const char* bad : {"", "garbage", "2024-01-01T11:00:00"}) {
        p.registrationDate = bad;
        EXPECT_EQ(p.SinceRegistration(now), seconds{0}) << bad;
    }
}

}  // namespace
}  // namespace lumen
