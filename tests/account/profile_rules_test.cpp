// The profile's rules over known records: the card's figures, the previews and the lists'
// picks, how a card looks and what pressing it does, element states, the typed name, the
// catalogue's repeated entries; and the special achievements at their thresholds, proposed
// once.
#include <gtest/gtest.h>

#include "account/counted_achievements.h"
#include "account/profile_rules.h"
#include "account/user_data_manager.h"

namespace lumen {
namespace {

Achievement Make(int32_t id, std::string name, int32_t quality, int32_t progressMax = -1, int32_t hide = 0) {
    Achievement a;
    a.AchievementId = id;
    a.Name = std::move(name);
    a.Description = "desc " + std::to_string(id);
    a.Quality = quality;
    a.IconPath = "icon" + std::to_string(id);
    a.ProgressMax = progressMax;
    a.CostOfReward = id;
    a.HideState = hide;
    return a;
}

std::vector<int32_t> Ids(const std::vector<const Achievement*>& list) {
    std::vector<int32_t> ids;
    for (const Achievement* a : list) ids.push_back(a->AchievementId);
    return ids;
}

UserSaveData SlotWith(const std::string& story, size_t snapshots, int32_t id = 0) {
    UserSaveData slot;
    slot.storyTAG = story;
    slot.slotID = id;
    slot.savesData.resize(snapshots);
    return slot;
}

TEST(ProfileCard, FiguresFromKnownRecords) {
    GameClientData client;
    client.savesIds = {SlotWith("A", 4, 0), SlotWith("A", 6, 1), SlotWith("B", 3), SlotWith("C", 1)};
    EXPECT_EQ(EpisodesCompleted(client), 5);  // 4 from A's best slot, 1 from B
    EXPECT_EQ(EpisodesCompleted(GameClientData{}), 0);

    const std::pair<const char*, const char*> dates[] = {
        {"14_05_09_03_02_2025", "03.02.2025"},
        {"14_05_09_03_02", "14_05_09_03_02"},  // fewer than six parts: as it is
        {"", ""},
        {"  ", "  "},
    };
    for (const auto& [raw, shown] : dates) EXPECT_EQ(FormatRegistrationDate(raw), shown) << raw;

    GameServerData server;
    server.dailyRewardDay = 6;
    EXPECT_EQ(LoginDays(server), 6);
}

TEST(ProfileAchievements, ChainsPreviewsAndCards) {
    UserProfileModel model;
    model.UserAchievements = {
        {"Story",
         {Make(1, "Chain", 1), Make(2, "Chain", 2), Make(3, "Chain", 3), Make(10, "Solo", 1),
          Make(11, "Secret", 1, -1, 3), Make(12, "Named", 1, -1, 1)}},
        {"Other", {Make(20, "Far", 5), Make(21, "Chain", 4)}},
    };
    GameServerData server;
    server.achievements = {1, 20};
    server.proposedAchievements = {2};

    // Bronze taken, Silver open: Silver represents the chain, which counts as received (2).
    EXPECT_EQ(Ids(UniqueAchievements(model.UserAchievements[0], &server)), (std::vector<int32_t>{2, 10, 11, 12}));
    EXPECT_EQ(ReceivedChains(model.UserAchievements[0], &server), 1);
    EXPECT_EQ(AchievementsHeld(model, &server), 2);  // "Chain" (over both categories) and "Far"
    // The preview: the best received tier of each chain, received first by quality.
    EXPECT_EQ(Ids(PreviewAchievements(model, &server)), (std::vector<int32_t>{20, 2, 10, 11, 12}));
    EXPECT_EQ(Ids(PreviewAchievements(model, &server, 2)), (std::vector<int32_t>{20, 2}));
    EXPECT_TRUE(PreviewAchievements(model, nullptr).size() == 5);

    struct Case {
        int32_t id;
        bool blocked;
        std::string icon;
        bool dark;
        int32_t reward;
        AchievementPress press;
    };
    const Case cases[] = {
        {1, false, "icon1", false, -1, AchievementPress::ShowDescription},  // reward taken
        {2, false, "icon2", false, 2, AchievementPress::TakeReward},
        {2, true, "icon2", false, -1, AchievementPress::ShowDescription},  // the preview blocks it
        {3, false, "icon2", false, -1, AchievementPress::ShowCondition},   // Silver below shows the way
        {21, false, "icon21", true, -1, AchievementPress::ShowCondition},  // the tier below not received
        {10, false, "icon10", true, -1, AchievementPress::ShowCondition},
        {11, false, "", true, -1, AchievementPress::ShowCondition},  // hidden: no icon at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Achievement* a = nullptr;
        for (auto& category : model.UserAchievements)
            for (auto& x : category.Achievements)
                if (x.AchievementId == c.id) a = &x;
        ASSERT_NE(a, nullptr);
        AchievementCardLook look = CardLookOf(*a, model, &server, c.blocked);
        EXPECT_EQ(look.icon, c.icon);
        EXPECT_EQ(look.darkened, c.dark);
        EXPECT_EQ(look.reward, c.reward);
        EXPECT_EQ(PressOf(*a, &server, c.blocked), c.press);
    }
    EXPECT_EQ(ConditionKeyOf(Make(1, "N", 1, -1, 0)), "desc 1");
    EXPECT_EQ(ConditionKeyOf(Make(1, "N", 1, -1, 1)), "N");
    EXPECT_EQ(ConditionKeyOf(Make(1, "N", 1, -1, 2)), "Скрытое достижение");
}

TEST(ProfileElements, StatesFromTheServerData) {
    auto element = [](int32_t cost, int32_t achievement) {
        ProfileElement e;
        e.path = "p";
        e.CoinCost = cost;
        e.AchievementToUnlock = achievement;
        return e;
    };
    GameServerData none;
    GameServerData holds;
    holds.proposedAchievements = {1011};  // received, reward still open: unlocks already
    holds.ownedCosmetics = {"p"};
    struct Case {
        ProfileElement e;
        const GameServerData* server;
        ElementState state;
    };
    const Case cases[] = {
        {element(0, -1), &none, ElementState::Free},     {element(0, -1), nullptr, ElementState::Free},
        {element(0, 1011), &none, ElementState::Locked}, {element(0, 1011), &holds, ElementState::Unlocked},
        {element(50, -1), &none, ElementState::Priced},  {element(50, -1), &holds, ElementState::Bought},
        {element(-1, -1), &none, ElementState::Priced},  // no price given: never free
    };
    for (const Case& c : cases)
        EXPECT_EQ(StateOf(c.e, c.server), c.state) << c.e.CoinCost << " " << c.e.AchievementToUnlock;
    EXPECT_TRUE(IsOwned(ElementState::Unlocked));
    EXPECT_FALSE(IsOwned(ElementState::Priced));
    EXPECT_EQ(ProfileElementPicture(ProfileElementKind::Border, "border_gold"), "../profile/borders/border_gold.png");
}

TEST(ProfileName, TypedNamesAreCleaned) {
    struct Case {
        std::string typed, kept;
        bool changed;
    };
    const Case cases[] = {
        {"Вера", "Вера", false},
        {"  Вера \t", "Вера", true},
        {"Ve\x01r\na", "Vera", true},
        {"<sprite name=\"coins\">", "<sprite name=\"coins\">", false},  // kept, shown as plain text
        {std::string(10000, 'x'), std::string(kMaxProfileNameLength, 'x'), true},
        {"ЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁ", "ЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁЁ", true},  // characters, not bytes
        {"\xff\xfe", "", true},
    };
    for (const Case& c : cases) {
        bool changed = false;
        EXPECT_EQ(CleanProfileName(c.typed, changed), c.kept) << c.typed.substr(0, 30);
        EXPECT_EQ(changed, c.changed) << c.typed.substr(0, 30);
    }
}

TEST(ProfileCatalogue, RepeatedIdsAndPathsKeepTheirFirstEntry) {
    UserProfileModel model;
    model.UserAchievements = {{"A", {Make(1, "x", 1), Make(2, "y", 1)}}, {"B", {Make(1, "z", 1), Make(3, "w", 1)}}};
    ProfileElement a, b;
    a.path = b.path = "icon_cat";
    a.CoinCost = 50;
    b.CoinCost = 1;
    model.Icons = {a, b};
    model.Borders = {a};  // the same path in another kind is another element
    EXPECT_EQ(DropRepeatedCatalogueEntries(model), 2);
    EXPECT_EQ(model.UserAchievements[1].Achievements.size(), 1u);
    EXPECT_EQ(model.UserAchievements[0].Achievements[0].Name, "x");
    ASSERT_EQ(model.Icons.size(), 1u);
    EXPECT_EQ(model.Icons[0].CoinCost, 50);
    EXPECT_EQ(model.Borders.size(), 1u);
}

class SpecialAchievementsTest : public ::testing::Test {
protected:
    SpecialAchivements special{[this](int32_t id, std::function<void(bool)> done) {
        proposed.push_back(id);
        answers.push_back(std::move(done));
    }};
    UserDataManager owner;
    std::vector<int32_t> proposed;
    std::vector<std::function<void(bool)>> answers;
};

TEST_F(SpecialAchievementsTest, EachConditionAtItsThresholdIsProposedOnce) {
    struct Case {
        int32_t id;
        int32_t progressMax;
        std::function<void(UserDataManager&, int step)> reach;  // step 0: one short, 1: there
    };
    const Case cases[] = {
        {1011, 3, [](UserDataManager& o, int s) { o.gameServerData.dailyRewardDay = 2 + s; }},
        {1016, 2, [](UserDataManager& o, int s) { o.gameServerData.paidChoicesMade.assign(size_t(1 + s), 7); }},
        {1019, 5, [](UserDataManager& o, int s) { o.gameClientData.totalAdsWatched = 4 + s; }},
        {1022, 2,
         [](UserDataManager& o, int s) {
             o.profilePublicData.UserCutscenes = {{"A", {Cutscene{"a", "", "p"}}}};
             if (s) o.profilePublicData.UserCutscenes.push_back({"B", {Cutscene{"b", "", "q"}}});
         }},
        {1025, 3,
         [](UserDataManager& o, int s) {
             o.gameServerData.achievements = {1};
             o.gameServerData.proposedAchievements.assign(size_t(1 + s), 9);
         }},
        {1026, 2, [](UserDataManager& o, int s) { o.gameClientData.savesIds = {SlotWith("A", size_t(2 + s))}; }},
        {1028, 1, [](UserDataManager& o, int s) { o.profilePrivateData.gp_id = s ? "g-1" : ""; }},
        {1029, 1, [](UserDataManager& o, int s) { o.gameServerData.sharedSlotsCount = s; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        owner.gameServerData = {};
        owner.gameClientData = {};
        owner.profilePublicData = {};
        owner.profilePrivateData = {};
        proposed.clear();
        Achievement a = Make(c.id, "special", 1, c.progressMax);
        c.reach(owner, 0);
        special.UpdateAchievement(a, owner);
        EXPECT_TRUE(proposed.empty()) << "one short of the goal";
        c.reach(owner, 1);
        special.UpdateAchievement(a, owner);
        special.UpdateAchievement(a, owner);  // checked again before the server data hold it
        EXPECT_EQ(proposed, std::vector<int32_t>{c.id});
        EXPECT_GE(a.ProgressCurrent, a.ProgressMax);
    }
}

TEST_F(SpecialAchievementsTest, KeptProgressMaxMinusOneAndRefusals) {
    Achievement never = Make(1026, "first", 1, -1);
    owner.gameClientData.savesIds = {SlotWith("A", 5)};
    special.UpdateAchievement(never, owner);
    EXPECT_TRUE(proposed.empty());

    // Not a special id: the catalogue's progress stands; a goal of 0 is met at once.
    Achievement zero = Make(77, "zero", 1, 0);
    special.UpdateAchievement(zero, owner);
    EXPECT_EQ(proposed, std::vector<int32_t>{77});

    // The first episode keeps the catalogue's progress until a slot has three snapshots.
    Achievement episode = Make(1026, "episode", 1, 2);
    episode.ProgressCurrent = 1;
    owner.gameClientData.savesIds = {SlotWith("A", 2)};
    special.UpdateAchievement(episode, owner);
    EXPECT_EQ(episode.ProgressCurrent, 1);

    // Without a link the sign-in achievement shows -2 and is not proposed.
    Achievement linked = Make(1028, "linked", 1, 5);
    special.UpdateAchievement(linked, owner);
    EXPECT_EQ(linked.ProgressCurrent, -2);
    EXPECT_EQ(linked.ProgressMax, 5);

    // A refused proposal may go again at the next check; one taken never does.
    answers.back()(false);
    special.UpdateAchievement(zero, owner);
    EXPECT_EQ(proposed, (std::vector<int32_t>{77, 77}));
    answers.back()(true);
    special.UpdateAchievement(zero, owner);
    EXPECT_EQ(proposed.size(), 2u);
    // Held already: nothing to propose.
    Achievement held = Make(78, "held", 1, 0);
    owner.gameServerData.achievements = {78};
    special.UpdateAchievement(held, owner);
    EXPECT_EQ(proposed.size(), 2u);
}

}  // namespace
}  // namespace lumen
