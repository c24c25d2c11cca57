// Migration of older save layouts (versions 0, 1, 2) and of old shared-list story slots.
#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "state/game_client_data.h"
#include "state/legacy_save_transfer_service.h"
#include "state/time_text.h"

namespace lumen {
namespace {

using Service = LegacySaveTransferService;

// Uses one text as both shown name and path, so a test can tell from the path which old category
// an item came from.
clothingCategoty Cat(const char* path) {
    clothingCategoty c;
    c.itemList.push_back({path, path});
    return c;
}

// A version 0 save: five layer values (body, face, clothes, hair, scar) per look.
SaveFile VersionZeroSave() {
    SaveFile s;
    s.version = 0;
    s.episodeName = "S1E3";
    s.currentFrame = 17;
    // Each value says which layer it stands for, so a value that lands in the wrong field is easy
    // to spot after the conversion.
    s.chars.push_back({"вивьен", {"body", "face", "clothes", "hair", "scar"}});
    s.chars.push_back({"феликс", {"b2", "f2", "c2", "h2", "s2"}});
    CharStateVariableLegacy official;
    official.name = "official";
    official.currentState = {"ob", "of", "oc", "oh", "os"};
    // An unknown look placed between two known ones: dropping it must not disturb the look that
    // follows.
    CharStateVariableLegacy unknown;
    unknown.name = "party";
    unknown.currentState = {"1", "2", "3", "4", "5"};
    CharStateVariableLegacy casual;
    casual.name = "casual";
    casual.currentState = {"cb", "cf", "cc", "ch", "cs"};
    s.savedCharStates = {official, unknown, casual};
    // The categories have no names of their own; their position gives the layer, in the same order
    // as the five values of a look.
    s.mainClothingData.layerCategories = {Cat("body"), Cat("face"), Cat("clothes"), Cat("hair"), Cat("scar")};
    return s;
}

TEST(LegacyVersions, VersionThreePassesUnchanged) {
    SaveFile s;
    s.version = 3;
    s.currentFrame = 99;
    s.chars.push_back({"x", {"only one"}});  // would fail any step
    // The JSON text is compared because it covers the whole record at once, where field checks
    // could miss one.
    const std::string before = RecordToJsonText(s);
    EXPECT_TRUE(Service::LegacyVersionsCheck(s, {}).ok());
    EXPECT_EQ(RecordToJsonText(s), before);
}

TEST(LegacyVersions, VersionZeroGoesThroughAllSteps) {
    SaveFile s = VersionZeroSave();
    Service::Context ctx;
    ctx.frameIds = {0};  // before the script is built the list holds only its first frame
    ASSERT_TRUE(Service::LegacyVersionsCheck(s, ctx).ok());
    EXPECT_EQ(s.version, 3);
    // The saved 17 is nearest to frame 0, which is also the last one in the list, so the episode
    // starts over.
    EXPECT_EQ(s.currentFrame, 0);

    ASSERT_EQ(s.charactersList.size(), 2u);
    // Five values become nine layers: make-up and trinkets are inserted empty, the body state is
    // added, and the old hair value goes to HairState while HairType stays empty. The old face
    // value is not kept; "Normal" takes its place.
    const Character& viv = s.charactersList[0];
    EXPECT_EQ(viv.name, "вивьен");
    EXPECT_EQ(viv.BodyType, "body");
    EXPECT_EQ(viv.BodyState, "default");
    EXPECT_EQ(viv.FaceState, "Normal");
    EXPECT_EQ(viv.MakeUp, "");
    EXPECT_EQ(viv.Trinkets, "");
    EXPECT_EQ(viv.Clothes, "clothes");
    EXPECT_EQ(viv.HairType, "");
    EXPECT_EQ(viv.HairState, "hair");
    EXPECT_EQ(viv.Scar, "scar");
    EXPECT_EQ(s.charactersList[1].BodyState, "") << "only three heroines had a body state";

    // "party" is not a known look and is dropped; "casual" stays because вивьен exists.
    ASSERT_EQ(s.savedCharStateVariables.size(), 2u);
    // The owner of a look is derived from the look's name. This save has no астория among its
    // characters, and the look is still given to her.
    const CharStateVariable& official = s.savedCharStateVariables[0];
    EXPECT_EQ(official.name, "official");
    EXPECT_EQ(official.character.name, "астория");
    EXPECT_EQ(official.character.path, "Main");
    EXPECT_EQ(official.character.BodyState, "default");
    EXPECT_EQ(official.character.BodyType, "ob");
    EXPECT_EQ(official.character.Clothes, "oc");
    EXPECT_EQ(official.character.FaceState, "Normal");
    EXPECT_EQ(s.savedCharStateVariables[1].character.name, "вивьен");

    // Old categories body, face, (make-up), (trinkets), clothes, hair, scar.
    EXPECT_EQ(s.mainSavedClothes.BodyType.itemList.at(0).path, "body");
    // The old face items are dropped here, matching the reset of the face layer to "Normal".
    EXPECT_TRUE(s.mainSavedClothes.FaceState.itemList.empty());
    EXPECT_TRUE(s.mainSavedClothes.MakeUp.itemList.empty());
    EXPECT_EQ(s.mainSavedClothes.Clothes.itemList.at(0).path, "clothes");
    EXPECT_EQ(s.mainSavedClothes.HairState.itemList.at(0).path, "hair");
    EXPECT_EQ(s.mainSavedClothes.Scar.itemList.at(0).path, "scar");
}

TEST(LegacyVersions, CasualLookNeedsVivien) {
    SaveFile s = VersionZeroSave();
    // Removes вивьен, the first character. "casual" goes with her, while "official" does not
    // depend on who is in the save.
    s.chars.erase(s.chars.begin());
    ASSERT_TRUE(Service::LegacyVersionsCheck(s, {}).ok());
    ASSERT_EQ(s.savedCharStateVariables.size(), 1u);
    EXPECT_EQ(s.savedCharStateVariables[0].name, "official");
}

TEST(LegacyVersions, LookTable) {
    struct Row {
        const char* look;
        const char* name;
        const char* path;
        const char* bodyState;
    };
    const Row rows[] = {
        {"new_clothes_olga", "ольга", "Main", "default"}, {"new_clothes_olga_2", "ольга", "Main", "default"},
        {"medform", "астория", "Main", "default"},        {"new_clothes_fel", "феликс", "Feliks", ""},
        {"new_clothes_leo", "леонард", "Leonard", ""},    {"new_clothes_alex", "александр", "Alex", ""},
    };
    for (const Row& row : rows) {
        SaveFile s;
        s.version = 1;
        CharStateVariableLegacy l;
        l.name = row.look;
        // Seven entries, with make-up and trinkets already in third and fourth place. Starting at
        // version 1 skips the step that would insert them, so "m" must come through unchanged.
        l.currentState = {"b", "f", "m", "t", "c", "h", "s"};
        s.savedCharStates = {l};
        ASSERT_TRUE(Service::LegacyVersionsCheck(s, {}).ok()) << row.look;
        ASSERT_EQ(s.savedCharStateVariables.size(), 1u) << row.look;
        const Character& c = s.savedCharStateVariables[0].character;
        EXPECT_EQ(c.name, row.name);
        EXPECT_EQ(c.path, row.path);
        EXPECT_EQ(c.BodyState, row.bodyState);
        EXPECT_EQ(c.MakeUp, "m") << "a version 1 look keeps its seven entries";
        EXPECT_EQ(c.HairState, "h");
    }
}

TEST(LegacyVersions, VersionTwoOnlyRenumbers) {
    struct Case {
        std::vector<int32_t> ids;
        int32_t saved;
        int32_t expected;
    };
    // The id is replaced by 0 when its nearest frame is the last in the list or the list is empty.
    // Otherwise the saved number stays as it is, even if no such frame exists: 4 is nearest to 5
    // and remains 4.
    const Case cases[] = {
        {{0}, 57, 0},        // the usual case: only the empty first frame exists
        {{0, 5, 10}, 4, 4},  // nearest is not the last frame: kept
        {{0, 5, 10}, 9, 0},  // nearest is the last frame: starts over
        {{0, 4, 8}, 6, 6},   // tie between 4 and 8: the earlier one, not last
        {{}, 12, 0},
    };
    for (const Case& c : cases) {
        SaveFile s;
        s.version = 2;
        s.currentFrame = c.saved;
        // A character is present so that a step that rebuilt the list from the old, empty chars
        // would be noticed.
        s.charactersList.push_back(Character{});
        Service::Context ctx;
        ctx.frameIds = c.ids;
        ASSERT_TRUE(Service::LegacyVersionsCheck(s, ctx).ok());
        EXPECT_EQ(s.version, 3);
        EXPECT_EQ(s.currentFrame, c.expected) << "saved " << c.saved;
        EXPECT_EQ(s.charactersList.size(), 1u) << "step 2→3 leaves the looks alone";
    }
}

TEST(LegacyVersions, TooFewEntriesFailAndLeaveTheSaveAsItWas) {
    SaveFile s = VersionZeroSave();
    // The second character is the short one, so the first converts without trouble before the
    // failure. The save must still come back whole, not half converted.
    s.chars[1].charState = {"b", "f", "c"};
    const std::string before = RecordToJsonText(s);
    Status result = Service::LegacyVersionsCheck(s, {});
    ASSERT_FALSE(result.ok());
    // The error names the character whose entries are too few, so a broken save can be traced.
    EXPECT_NE(result.error().find("феликс"), std::string::npos) << result.error();
    EXPECT_EQ(RecordToJsonText(s), before);
}

TEST(LegacyVersions, RestructuredFourthEpisodeMovesTheSharedSave) {
    GameClientData gcd;
    for (const char* e : {"S1E3", "S1E4", "S1E4"}) {
        SaveFile f;
        f.episodeName = e;
        f.currentFrame = 30;
        gcd.savesData.push_back(f);
    }
    UserSaveData other;
    // Same story but another variant, and first in the list: a search by tag alone would stop at
    // this entry.
    other.storyTAG = "lmh";
    other.storyVariantId = 1;
    UserSaveData slot;
    slot.storyTAG = "lmh";
    // Saves 1 and 2 are the previous and the current save of the episode. Save 0 belongs to
    // neither and has to stay untouched.
    slot.previousEpisodeSaveId = 1;
    slot.currentEpisodeSaveId = 2;
    gcd.savesIds = {other, slot};

    SaveFile s;
    s.version = 1;
    s.episodeName = "S1E4";
    s.currentModule = 2;
    // The order is the shared store, the story tag and the frame ids. The store is passed by
    // pointer because this step changes it as well as the save being converted.
    Service::Context ctx{&gcd, "lmh", {0}};
    ASSERT_TRUE(Service::LegacyVersionsCheck(s, ctx).ok());
    // The moved save is set to the beginning of the next episode: frame 0, started and not ended.
    const SaveFile& moved = gcd.savesData[2];
    EXPECT_EQ(moved.episodeName, "S1E5");
    EXPECT_EQ(moved.currentFrame, 0);
    EXPECT_EQ(moved.hasStartedEpisode, 1);
    EXPECT_EQ(moved.hasEndedEpisode, 0);
    // Both indexes of the slot get the same content, so previous and current save agree after the
    // move.
    EXPECT_EQ(RecordToJsonText(gcd.savesData[1]), RecordToJsonText(moved));
    EXPECT_EQ(gcd.savesData[0].episodeName, "S1E3");

    // Indexes outside the old store are skipped instead of crashing.
    gcd.savesIds[1].currentEpisodeSaveId = 40;
    // A new save is needed, as the first one has reached version 3 and would pass without any
    // step. The context points at the same store and so sees the changed index.
    SaveFile again;
    again.version = 1;
    again.episodeName = "S1E4";
    again.currentModule = 1;
    EXPECT_TRUE(Service::LegacyVersionsCheck(again, ctx).ok());
}

class SlotTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        // The position in this list is the id that the slots refer to: 0 is S1E1 and 3 is S1E4.
        for (const char* e : {"S1E1", "S1E2", "S1E3", "S1E4"}) {
            SaveFile f;
            f.episodeName = e;
            gcd_.savesData.push_back(f);
        }
    }
    // Keeps the clock fixed for as long as the fixture lives. Without it, a test running across
    // midnight could compare two different days.
    TimeText::PinnedClock pinned_{TimeText::Pin([] { return *TimeText::ParseTimeStamp("12_00_00_15_06_2024"); })};

    std::vector<std::string> Episodes(const UserSaveData& slot) {
        std::vector<std::string> out;
        for (const SaveFile& f : slot.savesData) out.push_back(f.episodeName);
        return out;
    }
    GameClientData gcd_;
};

// A slot that was not found can be passed straight in; null comes back as null.
TEST_F(SlotTransfer, NoSlotGivesNone) { EXPECT_EQ(Service::LegacySlotSaveDataTransfer(nullptr, gcd_), nullptr); }

TEST_F(SlotTransfer, SeasonIdsBecomeAClassicSlotWithTheCurrentSaveLast) {
    UserSaveData slot;
    slot.slotName = "whatever";
    // Index 0 gives S1E1, the previous save S1E2 and the current one S1E3, which closes the list.
    // Index 3 stands last among the season ids, and its S1E4 does not appear in the result.
    slot.seasonSavesIds = {0, 3};
    slot.previousEpisodeSaveId = 1;
    slot.currentEpisodeSaveId = 2;
    // The slot is converted in place and the same pointer is returned, so callers can go on using
    // the one they have.
    EXPECT_EQ(Service::LegacySlotSaveDataTransfer(&slot, gcd_), &slot);
    EXPECT_EQ(slot.slotName, "Classic");
    EXPECT_EQ(slot.slotLastActiveDate, TimeText::Today());
    // Emptying the old ids is part of the transfer: the slot then holds its own saves and no
    // longer depends on the shared list.
    EXPECT_TRUE(slot.seasonSavesIds.empty());
    EXPECT_EQ(Episodes(slot), (std::vector<std::string>{"S1E1", "S1E2", "S1E3"}));
    // A second look-up changes nothing more.
    slot.slotLastActiveDate = "01.01.2000";
    Service::LegacySlotSaveDataTransfer(&slot, gcd_);
    EXPECT_EQ(slot.slotLastActiveDate, "01.01.2000");
    EXPECT_EQ(slot.savesData.size(), 3u);
}

TEST_F(SlotTransfer, EmptyClassicSlotIsRestored) {
    UserSaveData slot;
    // The name is already "Classic" but there are no saves in the slot. A transferred slot that
    // has its saves is left alone, as the second call in the test above shows.
    slot.slotName = "Classic";
    slot.previousEpisodeSaveId = 1;
    slot.currentEpisodeSaveId = 3;
    Service::LegacySlotSaveDataTransfer(&slot, gcd_);
    EXPECT_EQ(slot.slotName, "Restore");
    // S1E2 and S1E4 come from the ids 1 and 3. S1E3, which neither of the two names, is placed
    // before them, and the current save is last again.
    EXPECT_EQ(Episodes(slot), (std::vector<std::string>{"S1E3", "S1E2", "S1E4"}));
}

TEST_F(SlotTransfer, MissingOldSavesAreSkippedAndTheSlotKeepsASnapshot) {
    LogCapture log;
    UserSaveData slot;
    // 9 lies past the end of the store and -4 before its start. Each is skipped with one logged
    // error, and the valid current save is still taken over.
    slot.seasonSavesIds = {9};
    slot.previousEpisodeSaveId = -4;
    slot.currentEpisodeSaveId = 1;
    Service::LegacySlotSaveDataTransfer(&slot, gcd_);
    EXPECT_EQ(Episodes(slot), (std::vector<std::string>{"S1E2"}));
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);

    // Not a single old save can be found here, yet the slot ends up with one entry, so code that
    // reads its last save has something to read.
    GameClientData empty;
    UserSaveData lost;
    lost.seasonSavesIds = {0};
    Service::LegacySlotSaveDataTransfer(&lost, empty);
    EXPECT_EQ(Episodes(lost), (std::vector<std::string>{"S1E1"}));
}

TEST_F(SlotTransfer, CurrentSlotsPassUnchangedAndLookUpUsesTheTransfer) {
    UserSaveData current;
    current.storyTAG = "lmh";
    current.slotID = 2;
    current.slotName = "Default";
    // A slot that holds saves and has no old ids needs no transfer. Even its last active date
    // stays, since the whole record is compared.
    current.savesData.resize(2);
    const std::string before = RecordToJsonText(current);
    Service::LegacySlotSaveDataTransfer(&current, gcd_);
    EXPECT_EQ(RecordToJsonText(current), before);

    UserSaveData old;
    old.storyTAG = "lmh";
    old.slotID = 1;
    old.seasonSavesIds = {0};
    old.previousEpisodeSaveId = 1;
    old.currentEpisodeSaveId = 2;
    // The list stores copies, so the result has to be checked through the returned reference and
    // not through the local "old".
    gcd_.savesIds = {current, old};
    UserSaveData& found = gcd_.GetUserSaveData("lmh", 1);
    EXPECT_EQ(found.slotName, "Classic");
    // The size shows that the slot was found by its tag and slot id, past the first entry with the
    // same tag, and converted where it stood instead of being added anew.
    EXPECT_EQ(gcd_.savesIds.size(), 2u);
}

}  // namespace
}  // namespace lumen
