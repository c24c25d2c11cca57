// JSON forms of the player's records and the save file: round trips, defaults for missing
// keys, unknown keys ignored, keys in declared order.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "state/character_list.h"
#include "state/game_client_data.h"
#include "state/game_server_data.h"
#include "state/profile_private_data.h"
#include "state/profile_public_data.h"
#include "state/special_notification.h"

namespace lumen {
namespace {

// Passes records through RecordFromJsonText and RecordToJsonText and judges the result by exact
// text, by parsed value or by single fields. Fixture files supply complete input, while short
// inline texts supply partial or unfamiliar input. The round-trip helper runs the path twice, so a
// loss in reading or in writing shows up as a difference. The last two tests turn to how records
// come into being: as deep copies of a save, and as the starting records of a new account.
std::string ReadFixture(const std::string& name) {
    // Binary mode keeps the bytes as stored, without newline translation. A file that cannot be
    // opened gives an empty string here, not an error, so the failure appears later in the test
    // that uses the text.
    std::ifstream in(std::string(LUMEN_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// T appears in no parameter, so the caller must name the record type. A failed ASSERT returns from
// this helper only; the calling test goes on to its next fixture.
template <class T>
void ExpectRoundTrip(const std::string& text) {
    auto first = RecordFromJsonText<T>(text);
    ASSERT_TRUE(first.has_value());
    const std::string written = RecordToJsonText(*first);
    auto second = RecordFromJsonText<T>(written);
    ASSERT_TRUE(second.has_value());
    // Compares text with text, so key order and number format must be stable from one write to the
    // next. The check against the fixture compares parsed values instead, because its whitespace
    // may differ.
    EXPECT_EQ(RecordToJsonText(*second), written);
    // Every key of the fixture survives with its value (the fixtures hold every field).
    EXPECT_EQ(Json::parse(written), Json::parse(text));
}

TEST(Records, FullFixturesRoundTripUnchanged) {
    ExpectRoundTrip<GameClientData>(ReadFixture("game_client_data_full.json"));
    ExpectRoundTrip<GameServerData>(ReadFixture("game_server_data_full.json"));
    ExpectRoundTrip<ProfilePublicData>(ReadFixture("profile_public_data_full.json"));
    ExpectRoundTrip<CharacterList>(ReadFixture("heroes.json"));
}

TEST(Records, FixtureValuesLandInTheirFields) {
    auto gcd = RecordFromJsonText<GameClientData>(ReadFixture("game_client_data_full.json"));
    ASSERT_TRUE(gcd);
    // The size is asserted before indexing, since operator[] past the end of a vector is
    // undefined. Where at() is used below, a missing element throws and fails the test by itself.
    ASSERT_EQ(gcd->savesIds.size(), 1u);
    const UserSaveData& slot = gcd->savesIds[0];
    EXPECT_EQ(slot.slotName, "Мой слот");
    ASSERT_EQ(slot.savesData.size(), 2u);
    const SaveFile& save = slot.savesData[1];
    EXPECT_EQ(save.episodeName, "S1E2");
    EXPECT_EQ(save.currentFrame, 42);
    ASSERT_EQ(save.gameVariables.size(), 1u);
    EXPECT_EQ(save.gameVariables[0].name, "trust");
    EXPECT_EQ(save.gameVariables[0].value, -3);
    ASSERT_EQ(save.charactersList.size(), 1u);
    EXPECT_TRUE(save.charactersList[0].overideShowOnLeft);
    EXPECT_EQ(save.mainSavedClothes.Clothes.itemList.at(0).path, "dress");
    // "b" before "a" shows that the list keeps its stored order and is not sorted.
    EXPECT_EQ(gcd->likedStories, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(gcd->NewComerPromoProgress.at(0).type, "END_STORY");

    auto heroes = RecordFromJsonText<CharacterList>(ReadFixture("heroes.json"));
    ASSERT_TRUE(heroes);
    ASSERT_EQ(heroes->StoryHeroes.size(), 3u);
    EXPECT_EQ(heroes->StoryHeroes[0].aliases, (std::vector<std::string>{"Sasha", "Саша"}));
}

TEST(Records, MissingKeysKeepDefaults) {
    auto gcd = RecordFromJsonText<GameClientData>(R"({"savesIds":[{"storyTAG":"x"}]})");
    ASSERT_TRUE(gcd);
    // The default is 3, so this tells a kept default from a field that was merely zeroed.
    EXPECT_EQ(gcd->availableAds, 3);
    EXPECT_EQ(gcd->syncVersion, 0);
    EXPECT_TRUE(gcd->likedStories.empty());
    ASSERT_EQ(gcd->savesIds.size(), 1u);
    EXPECT_EQ(gcd->savesIds[0].slotID, 0);
    // Reading adds nothing: a slot without savesData stays empty, unlike one created by
    // GetUserSaveData, which starts with S1E1.
    EXPECT_TRUE(gcd->savesIds[0].savesData.empty());

    auto save = RecordFromJsonText<SaveFile>(R"({"episodeName":"S2E1"})");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->version, 0);
    // The seven layer categories come from constructing the record, not from the JSON.
    EXPECT_EQ(save->mainClothingData.layerCategories.size(), 7u);
    EXPECT_TRUE(save->charactersList.empty());

    auto hero = RecordFromJsonText<Character>(R"({"name":"Alex"})");
    ASSERT_TRUE(hero);
    EXPECT_FALSE(hero->overideShowOnLeft);
    EXPECT_EQ(hero->path, "");
    EXPECT_TRUE(hero->aliases.empty());
}

TEST(Records, UnknownKeysAreIgnoredAndNotWrittenBack) {
    // The unknown key holds a nested object and stands between two known ones, so skipping it must
    // not disturb the key that follows.
    auto server = RecordFromJsonText<GameServerData>(
        R"({"moneyOnAccount":7,"somethingNew":{"deep":[1,2]},"ticketsOnAccount":2})");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->moneyOnAccount, 7);
    EXPECT_EQ(server->ticketsOnAccount, 2);
    EXPECT_EQ(RecordToJsonText(*server).find("somethingNew"), std::string::npos);
}

TEST(Records, KeysAreWrittenInDeclaredOrderWithEveryField) {
    Json j = GameClientData{};
    std::vector<std::string> keys;
    // Iteration follows the order in which dump writes the keys. This needs a Json object that
    // keeps insertion order; one sorted by key would begin with NewComerPromoProgress.
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // The whole list is compared, so adding, renaming or moving a field in the record means
    // changing this list too.
    EXPECT_EQ(keys, (std::vector<std::string>{"storyMetaInfos", "savesIds", "likedStories", "availableAds",
                                              "totalAdsWatched", "adRecoveryTime", "lastSaveDate", "syncVersion",
                                              "NewComerPromoProgress", "savesData"}));
    // Untouched fields are still written, as an empty list or a string and not as null.
    EXPECT_TRUE(j["likedStories"].is_array());
    EXPECT_TRUE(j["adRecoveryTime"].is_string());

    Json p = ProfilePrivateData{};
    EXPECT_EQ(p.dump(),
              R"({"mailToRedeem":"","phoneToRedeem":"","socialToRedeem":"","vk_id":"","gp_id":"","apple_id":""})");
    Json n = SpecialNotification{};
    EXPECT_EQ(n.dump(), R"({"isActive":0,"prefsID":"","title":"","description":""})");
}

TEST(Records, DeepCopySharesNothing) {
    SaveFile save;
    save.episodeName = "S1E1";
    Character c;
    c.name = "Alex";
    c.aliases = {"Al"};
    save.charactersList.push_back(c);
    save.gameVariables.push_back(GameVariable("x", 5));
    SaveFile copy = save.DeepCopy();
    // The change is made two levels down, in a list inside an element of a list, where a copy of
    // the outer list alone would still share data.
    copy.charactersList[0].aliases.push_back("Lex");
    copy.gameVariables[0].value = 9;
    EXPECT_EQ(save.charactersList[0].aliases.size(), 1u);
    EXPECT_EQ(save.gameVariables[0].value, 5);
    EXPECT_EQ(RecordToJsonText(save.DeepCopy()), RecordToJsonText(save));

    // A once-option text from a script with a stray byte must not stop entering an episode.
    save.reChoicesMade = {"Уйти", std::string("bad\xC3")};
    SaveFile odd = save.DeepCopy();
    ASSERT_EQ(odd.reChoicesMade.size(), 2u);
    EXPECT_EQ(odd.reChoicesMade[0], "Уйти");
    EXPECT_EQ(odd.episodeName, "S1E1");
}

TEST(Records, NewAccountRecords) {
    auto now = *TimeText::ParseTimeStamp("08_05_03_02_01_2024");
    // The moment is passed in, so the expected stamp is exact without pinning the clock. It is the
    // same form that SinceRegistration parses.
    ProfilePublicData profile = ProfilePublicData::ForNewAccount(now);
    EXPECT_EQ(profile.username, "LumenFan");
    EXPECT_EQ(profile.registrationDate, "08_05_03_02_01_2024");
    GameServerData server = GameServerData::ForNewAccount();
    EXPECT_EQ(server.moneyOnAccount, 100);
    EXPECT_EQ(server.ticketsOnAccount, 3);
}

}  // namespace
}  // namespace lumen
