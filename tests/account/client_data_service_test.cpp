// The local user data file: round trip, atomic replacement, write order, deletion, and the
// handling of a file that does not parse.
#include <gtest/gtest.h>

#include <atomic>

#include "account/client_data_service.h"
#include "account_test_support.h"
#include "platform/debug_log.h"

namespace lumen {
namespace {

using testing_support::DataFolderTest;
using ClientDataFile = DataFolderTest;

TEST_F(ClientDataFile, PathIsUnderGameData) {
    EXPECT_EQ(ClientDataService::FilePath(), folder_ / "game_data" / "user_data.json");
}

TEST_F(ClientDataFile, WrittenDataReadBackTheSame) {
    EXPECT_FALSE(ClientDataService::HasClientData());
    EXPECT_EQ(ClientDataService::LoadSaveData().availableAds, 3) << "no file: defaults";

    GameClientData data;
    data.likedStories = {"b", "a"};
    data.syncVersion = 7;
    // Puts a value inside a nested save slot, so the round trip covers more than the top-level
    // fields.
    data.GetUserSaveData("tale", 0).savesData[0].currentFrame = 12;
    // This text is the reference for both checks below: the loaded record written out again, and
    // the raw content of the file.
    const std::string text = RecordToJsonText(data);
    ClientDataService::SaveDataAsync(text);
    // The save is only queued, so without this wait the checks could run before the file exists.
    ClientDataService::WaitForPendingWrites();

    ASSERT_TRUE(ClientDataService::HasClientData());
    EXPECT_EQ(RecordToJsonText(ClientDataService::LoadSaveData()), text);
    EXPECT_EQ(testing::ReadFile(ClientDataService::FilePath()), text);
    EXPECT_EQ(FilesInGameData(), std::vector<std::filesystem::path>{"user_data.json"})
        << "no temporary file is left behind";

    // Temporaries of writes cut short by a crash are cleared when the file is next looked at.
    testing::WriteFile(folder_ / "game_data" / ".user_data.json.tmp-123-4", "{\"torn");
    // The call must come before the folder is listed, because it is what clears the leftover file.
    EXPECT_TRUE(ClientDataService::HasClientData());
    EXPECT_EQ(FilesInGameData(), std::vector<std::filesystem::path>{"user_data.json"});
}

TEST_F(ClientDataFile, TheLastQueuedStateWins) {
    // Atomic because the callbacks may run on another thread. They capture these locals by
    // reference, so the wait below must also finish before the test returns.
    std::atomic<int> done{0};
    std::atomic<int> failed{0};
    for (int i = 0; i < 300; ++i) {
        GameClientData data;
        data.totalAdsWatched = i;
        ClientDataService::SaveDataAsync(RecordToJsonText(data), [&](const Status& s) {
            ++done;
            if (!s) ++failed;
        });
    }
    ClientDataService::WaitForPendingWrites();
    EXPECT_EQ(done.load(), 300) << "every caller hears of the write that carried its state";
    EXPECT_EQ(failed.load(), 0);
    // The loop counts from 0 to 299, so 299 is the state queued last; an older write landing after
    // it would show a smaller number.
    EXPECT_EQ(ClientDataService::LoadSaveData().totalAdsWatched, 299);
}

TEST_F(ClientDataFile, DeletionIsNotUndoneByAQueuedWrite) {
    // Whether a write is still waiting when the deletion comes depends on timing, so the sequence
    // is repeated to give a wrong order many chances to show.
    for (int i = 0; i < 40; ++i) {
        ClientDataService::SaveDataAsync(R"({"availableAds":1})");
        ClientDataService::SaveDataAsync(R"({"availableAds":2})");
        ClientDataService::DeleteLocalSave();
        ClientDataService::WaitForPendingWrites();
        // The whole folder must be gone, not just the file: a late write would have to make the
        // folder again.
        ASSERT_FALSE(std::filesystem::exists(folder_ / "game_data")) << "round " << i;
    }
    ClientDataService::SaveDataAsync(R"({"availableAds":5})");
    ClientDataService::WaitForPendingWrites();
    EXPECT_EQ(ClientDataService::LoadSaveData().availableAds, 5) << "later writes work again";
    ClientDataService::DeleteLocalSave();
    ClientDataService::DeleteLocalSave();  // nothing there: no error
    EXPECT_FALSE(ClientDataService::HasClientData());
}

TEST_F(ClientDataFile, ADamagedFileIsSetAsideAndCountsAsNoFile) {
    struct Damaged {
        std::string text;
        std::string reason;
    };
    // Each reason is matched as the beginning of the logged explanation, so an entry without a
    // byte position accepts whatever position is reported. The text of null bytes gives its length
    // explicitly, since a plain C string would end at the first null and repeat the empty case.
    const Damaged damaged[] = {
        {"", "json: not valid JSON (at byte 1)"},
        {"{\"savesIds\":[{\"storyTAG\":", "json: not valid JSON"},
        {"not json", "json: not valid JSON (at byte 2)"},
        {"[1,2,3]", "json: not an object"},
        {std::string("\0\0\0\0", 4), "json: not valid JSON"},
        {"\"text\"", "json: not an object"},
        // Written back, a value this deep would exhaust the stack.
        {"{\"savesIds\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
         "json: nested deeper than 64 levels"},
    };
    for (const auto& [text, reason] : damaged) {
        // Every round starts without the folder, so the single file expected below can only come
        // from this round.
        std::filesystem::remove_all(folder_);
        testing::WriteFile(ClientDataService::FilePath(), text);
        // Made anew for each round, so a message logged for an earlier text cannot satisfy this
        // round's check.
        LogCapture log;
        EXPECT_FALSE(ClientDataService::HasClientData());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "does not parse (" + reason)) << reason;
        EXPECT_FALSE(std::filesystem::exists(ClientDataService::FilePath()));
        auto files = FilesInGameData();
        ASSERT_EQ(files.size(), 1u);
        // A search from the end limited to position 0 is a prefix test; the rest of the name
        // varies and is left open.
        EXPECT_EQ(files[0].string().rfind("user_data.json.damaged-", 0), 0u) << files[0];
        EXPECT_EQ(testing::ReadFile(folder_ / "game_data" / files[0]), text) << "kept byte for byte";
    }
    // A second damaged file in the same second does not replace the first copy.
    testing::WriteFile(ClientDataService::FilePath(), "second");
    {
        LogCapture again;
        EXPECT_FALSE(ClientDataService::HasClientData());
    }
    // One copy remains from the last round of the table and the other comes from "second"; a
    // single file would mean that the first had been overwritten.
    EXPECT_EQ(FilesInGameData().size(), 2u);

    // LoadSaveData sets a damaged file aside too, and gives the defaults.
    std::filesystem::remove_all(folder_);
    // HasClientData is not called first this time, so LoadSaveData has to find the damage by
    // itself.
    testing::WriteFile(ClientDataService::FilePath(), "{{{");
    LogCapture log;
    EXPECT_EQ(ClientDataService::LoadSaveData().availableAds, 3);
    EXPECT_FALSE(std::filesystem::exists(ClientDataService::FilePath()));
    // Start-up then writes the server's copy, which is a normal file again.
    ClientDataService::SaveDataAsync(R"({"syncVersion":3})");
    ClientDataService::WaitForPendingWrites();
    EXPECT_EQ(ClientDataService::LoadSaveData().syncVersion, 3);
}

TEST_F(ClientDataFile, ATextThatIsNotUtf8StillReachesTheFile) {
    // Choice texts and variable names come from downloaded scripts, whose bytes nobody checks.
    GameClientData data;
    // C3 opens a two-byte UTF-8 sequence, but the string ends there, which makes it malformed.
    data.likedStories = {"tale", std::string("bad\xC3")};
    data.syncVersion = 4;
    std::atomic<bool> ok{false};
    // Passes the record instead of ready text, so turning the malformed string into JSON is part
    // of what is tested.
    ClientDataService::SaveDataAsync(data, [&](const Status& s) { ok = s.ok(); });
    ClientDataService::WaitForPendingWrites();
    EXPECT_TRUE(ok.load());
    ASSERT_TRUE(ClientDataService::HasClientData());
    GameClientData back = ClientDataService::LoadSaveData();
    EXPECT_EQ(back.syncVersion, 4);
    ASSERT_EQ(back.likedStories.size(), 2u);
    EXPECT_EQ(back.likedStories[0], "tale");
    // Only the readable start is fixed; what the broken byte turns into is left open.
    EXPECT_EQ(back.likedStories[1].rfind("bad", 0), 0u);
}

TEST_F(ClientDataFile, AWriteThatCannotHappenIsReportedNotHidden) {
    // The data folder is a file: the game_data folder cannot be made.
    std::filesystem::create_directories(folder_.parent_path());
    // A plain file now sits at the data folder's own path, so no directory can be made beneath it.
    testing::WriteFile(folder_, "in the way");
    LogCapture log;
    Status result = ClientDataService::SaveDataNow("{}");
    EXPECT_FALSE(result.ok());
    // Counted before the queued save below, so the one error belongs to SaveDataNow alone. The
    // direct call reports failure through its return value, the queued one through its callback.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    std::atomic<bool> failed{false};
    ClientDataService::SaveDataAsync("{}", [&](const Status& s) { failed = !s.ok(); });
    ClientDataService::WaitForPendingWrites();
    EXPECT_TRUE(failed.load());
    std::filesystem::remove(folder_);
}

}  // namespace
}  // namespace lumen
