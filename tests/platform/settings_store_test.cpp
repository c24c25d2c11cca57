/*
 * Runs the settings stores and the credential stores, in memory and on disk, against a throwaway
 * data folder. A store is filled, its file is then damaged, deleted or opened up to other users,
 * and a newly made store shows what survives on disk. Settings reach the disk through Save, while
 * credentials are written by Set itself. Opening a file store already does work: it sets a damaged
 * file aside, restores the last good copy and logs what it did. A LogCapture must therefore exist
 * before the store whose messages it checks.
 */
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "platform/file_credential_store.h"
#include "platform/file_settings_store.h"
#include "platform/files.h"
#include "platform/json_record.h"
#include "platform/memory_credential_store.h"
#include "platform/memory_settings_store.h"
#include "test_files.h"

namespace lumen {
namespace {

using testing::TempFolder;

namespace fs = std::filesystem;

// The data folder is process-wide state, so it is redirected here and put back afterwards. The
// member temp is built before the constructor body runs and destroyed after the destructor body,
// so the redirected folder exists for as long as it is in use.
class StoresTest : public ::testing::Test {
protected:
    StoresTest() { Files::SetDataFolder(temp.path()); }
    ~StoresTest() override { Files::SetDataFolder(Files::DefaultDataFolder()); }
    TempFolder temp;
};

// The same steps run through the base interface on both stores, so the memory store can stand in
// for the file store in other tests.
TEST_F(StoresTest, BothSettingsStoresKeepIntegersAndTextsApart) {
    std::vector<std::unique_ptr<SettingsStore>> stores;
    stores.push_back(std::make_unique<MemorySettingsStore>());
    stores.push_back(std::make_unique<FileSettingsStore>());
    for (auto& store : stores) {
        SettingsStore& s = *store;
        EXPECT_FALSE(s.HasKey("uid"));
        EXPECT_EQ(s.GetInt("uid", -1), -1);
        s.SetInt("uid", 12345);
        s.SetString("language", "ru");
        s.SetString("SERVER_LINK_v2", "http://127.0.0.1:8080");
        EXPECT_TRUE(s.HasKey("uid"));
        EXPECT_EQ(s.GetInt("uid", -1), 12345);
        EXPECT_EQ(s.GetString("language"), "ru");
        // A key of the other kind gives the default.
        EXPECT_EQ(s.GetInt("language", 7), 7);
        EXPECT_EQ(s.GetString("uid", "none"), "none");
        // Setting a key of the other kind replaces it.
        s.SetString("uid", "text now");
        // The old number 12345 must be gone, not merely hidden behind the text, so the integer
        // read falls back to its default.
        EXPECT_EQ(s.GetInt("uid", -1), -1);
        EXPECT_EQ(s.GetString("uid"), "text now");
        s.DeleteKey("uid");
        // Deleting a missing key is allowed and must not disturb the keys that exist.
        s.DeleteKey("never there");
        EXPECT_FALSE(s.HasKey("uid"));
        EXPECT_TRUE(s.Save());
        s.DeleteAll();
        EXPECT_FALSE(s.HasKey("language"));
    }
}

TEST_F(StoresTest, FileSettingsSurviveARestartOnlyAfterSave) {
    {
        FileSettingsStore s;
        s.SetInt("soundSetting", 1);
        // The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit
        // an int, so its negation would have a wider type.
        s.SetInt("ticketRecoveryStartTime", -2147483647 - 1);
        s.SetString("language", "ру");
    }
    // The first store went out of scope without Save, so its destructor must not have written
    // anything.
    EXPECT_FALSE(FileSettingsStore().HasKey("soundSetting"));
    {
        FileSettingsStore s;
        s.SetInt("soundSetting", 1);
        s.SetInt("ticketRecoveryStartTime", -2147483647 - 1);
        s.SetString("language", "ру");
        ASSERT_TRUE(s.Save());
        s.SetInt("soundSetting", 0);  // not saved
    }
    FileSettingsStore reopened;
    EXPECT_EQ(reopened.GetInt("soundSetting"), 1);
    EXPECT_EQ(reopened.GetInt("ticketRecoveryStartTime"), -2147483647 - 1);
    EXPECT_EQ(reopened.GetString("language"), "ру");
    // Reading the raw file pins its layout: one flat object with numbers and texts as plain JSON
    // values. Other tests here write such files by hand and depend on it.
    auto json = ParseJson(*Files::ReadText("settings.json"));
    ASSERT_TRUE(json && json->is_object());
    EXPECT_EQ((*json)["soundSetting"], 1);
    EXPECT_EQ((*json)["language"], "ру");
}

TEST_F(StoresTest, AnUnreadableSettingsFileWithoutACopyStartsEmptyAndIsRepairedBySave) {
    ASSERT_TRUE(Files::WriteAtomic("settings.json", std::string_view("{not json")));
    {
        // The load happens in the constructor, so the capture has to start first. The name of the
        // kept file ends in a changing part, which is why just the beginning of that message is
        // compared.
        LogCapture log;
        FileSettingsStore s;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "settings: settings.json is not a JSON object; kept as "));
        EXPECT_TRUE(log.Has(LogLevel::Warning, "settings: no usable last good copy of settings.json; starting empty"));
        EXPECT_FALSE(s.HasKey("uid"));
        s.SetInt("uid", 5);
        ASSERT_TRUE(s.Save());
    }
    EXPECT_EQ(FileSettingsStore().GetInt("uid"), 5);
    // Values this store never writes are ignored, the rest is kept.
    ASSERT_TRUE(Files::WriteAtomic(
        "settings.json",
        std::string_view(
            R"({"big": 4294967296, "huge": 18446744073709551615, "f": 1.5, "b": true, "ok": 3, "t": "x"})")));
    // Whole numbers outside the int range are dropped rather than cut down. 4294967296 is 2 to the
    // power 32 and would become 0 in 32 bits; fractions and booleans are dropped too, without the
    // file counting as damaged.
    FileSettingsStore odd;
    EXPECT_FALSE(odd.HasKey("big"));
    EXPECT_FALSE(odd.HasKey("huge"));  // found by fuzzing: it was read as -1
    EXPECT_FALSE(odd.HasKey("f"));
    EXPECT_FALSE(odd.HasKey("b"));
    EXPECT_EQ(odd.GetInt("ok"), 3);
    EXPECT_EQ(odd.GetString("t"), "x");
}

// The forms a settings or credential file takes when a disk, a crash of the file system or a
// hand edit damages it.
struct DamagedForm {
    const char* name;
    // Gets the full path of a file that already exists and leaves something there that is not a
    // usable JSON object.
    std::function<void(const fs::path&)> damage;
};

std::vector<DamagedForm> DamagedForms() {
    // Builds a damage step that replaces the file with fixed bytes. The inner lambda holds its own
    // copy of them, because the parameter is gone once write returns.
    auto write = [](std::string bytes) {
        return [bytes](const fs::path& file) {
            fs::remove(file);
            ASSERT_TRUE(Files::WriteAtomic(file.string(), std::string_view(bytes)));
        };
    };
    // An array, a text, a number and null are valid JSON, so a successful parse is not enough; the
    // store must also ask for an object. The 64 zero bytes need the counting constructor, since a
    // plain literal would end at its first zero. In the UTF-8 case, c3 opens a two-byte character
    // but 28 cannot continue one.
    return {
        {"truncated", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
        {"empty", write("")},
        {"zero bytes", write(std::string(64, '\0'))},
        {"garbage", write("\x89PNG\r\n\x1a\n\xff\xfe garbage")},
        {"invalid UTF-8 in a text", write("{\"uid\": 7, \"language\": \"\xc3\x28\"}")},
        {"an array", write("[1, 2, 3]")},
        {"a text", write("\"uid\"")},
        {"a number", write("4711")},
        {"null", write("null")},
        {"a folder in its place",
         [](const fs::path& file) {
             fs::remove(file);
             // The inner folder makes the place non-empty, so a plain remove fails on it, and it
             // later shows that the contents were moved along.
             fs::create_directories(file / "inside");
         }},
    };
}

// Finds what a store put aside for the given file name. Directory order is unspecified, so callers
// use the count, or the entry when there is exactly one.
std::vector<fs::path> SetAside(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Searching backwards from position 0 can match just at the start, which makes this a
        // prefix test. The last good copy has a different ending and is not counted.
        if (entry.path().filename().string().rfind(name + ".damaged-", 0) == 0) found.push_back(entry.path());
    }
    return found;
}

TEST_F(StoresTest, EachDamagedFormOfTheSettingsFileKeepsTheAccount) {
    for (const DamagedForm& form : DamagedForms()) {
        SCOPED_TRACE(form.name);
        // Every round starts from an empty folder; otherwise a copy or a set-aside file of the
        // round before would blur the result.
        fs::remove_all(temp.path());
        fs::create_directories(temp.path());
        {
            FileSettingsStore s;
            s.SetInt("uid", 4711);
            s.SetString("SERVER_LINK_v2", "http://127.0.0.1:8080");
            ASSERT_TRUE(s.Save());
        }
        const fs::path file = temp.path() / "settings.json";
        form.damage(file);
        // The damaged state is recorded before the store is opened, because opening moves the file
        // away.
        const bool isFolder = fs::is_directory(file);
        const std::string damagedBytes = isFolder ? "" : *Files::ReadText("settings.json");

        LogCapture log;
        FileSettingsStore reopened;
        EXPECT_EQ(reopened.GetInt("uid", -1), 4711);
        EXPECT_EQ(reopened.GetString("SERVER_LINK_v2"), "http://127.0.0.1:8080");
        EXPECT_TRUE(log.Contains(LogLevel::Error,
                                 "settings: settings.json is not a JSON object; kept as settings.json.damaged-"));
        EXPECT_TRUE(log.Has(LogLevel::Warning,
                            "settings: settings.json restored from its last good copy settings.json.last-good"));
        // The damaged file is kept as it was, and the file itself is whole again.
        auto aside = SetAside(temp.path(), "settings.json");
        // Must stop here on a mismatch, as the lines below use the first entry.
        ASSERT_EQ(aside.size(), 1u);
        if (isFolder) {
            EXPECT_TRUE(fs::is_directory(aside[0] / "inside"));
        } else {
            EXPECT_EQ(*Files::ReadText(aside[0].string()), damagedBytes);
        }
        // No Save was called on the reopened store, so a whole file here was written by the
        // opening itself.
        auto repaired = ParseJson(*Files::ReadText("settings.json"));
        ASSERT_TRUE(repaired && repaired->is_object());
        EXPECT_EQ((*repaired)["uid"], 4711);
        EXPECT_EQ(FileSettingsStore().GetInt("uid", -1), 4711);
    }
}

TEST_F(StoresTest, EachDamagedFormOfTheCredentialFileKeepsThePassword) {
    const fs::path file = temp.path() / "credentials.json";
    for (const DamagedForm& form : DamagedForms()) {
        SCOPED_TRACE(form.name);
        fs::remove_all(temp.path());
        fs::create_directories(temp.path());
        // A temporary store is enough, since Set writes the file and its last good copy without a
        // separate Save.
        ASSERT_TRUE(FileCredentialStore().Set("password", "482913"));
        form.damage(file);
        LogCapture log;
        FileCredentialStore reopened;
        EXPECT_EQ(reopened.Get("password"), "482913");
        EXPECT_TRUE(log.Contains(LogLevel::Error, "credentials: credentials.json is not a JSON object; kept as "));
        EXPECT_EQ(SetAside(temp.path(), "credentials.json").size(), 1u);
        // The restored file and the copy both hold the password, so both need the narrow mode.
        for (const fs::path& secret : {file, temp.path() / "credentials.json.last-good"}) {
            struct stat st {};
            ASSERT_EQ(::stat(secret.c_str(), &st), 0) << secret;
            // The mask removes the file type bits from the mode: 0100600 for a regular file
            // becomes 0600.
            EXPECT_EQ(st.st_mode & 0777, 0600u) << secret;
        }
        // A message about a damaged file must not quote the contents, which may still include the
        // password.
        for (const auto& line : log.Lines()) {
            EXPECT_EQ(line.text.find("482913"), std::string::npos) << line.text;
        }
    }
}

TEST_F(StoresTest, TheLastGoodCopyFollowsEverySaveAndIsMadeForOlderFiles) {
    // A file from before the copies existed gets its copy when it is read.
    ASSERT_TRUE(Files::WriteAtomic("settings.json", std::string_view(R"({"uid": 12})")));
    // Opening is enough to make the copy; no Save takes place before it is read below.
    EXPECT_EQ(FileSettingsStore().GetInt("uid"), 12);
    auto copy = ParseJson(*Files::ReadText("settings.json.last-good"));
    ASSERT_TRUE(copy && copy->is_object());
    EXPECT_EQ((*copy)["uid"], 12);
    {
        FileSettingsStore s;
        s.SetInt("uid", -1);  // the account deleted: the copy must not bring it back
        ASSERT_TRUE(s.Save());
    }
    ASSERT_TRUE(Files::WriteAtomic("settings.json", std::string_view("{\"uid\": 1")));
    LogCapture log;
    // The number tells where it came from: 1 would be the broken text read halfway, 12 a copy that
    // missed the last save, and -1 is the copy as that save left it.
    EXPECT_EQ(FileSettingsStore().GetInt("uid"), -1);
    // With the file gone but its copy there, the copy is used as well.
    ASSERT_TRUE(Files::DeleteFile("settings.json"));
    EXPECT_EQ(FileSettingsStore().GetInt("uid"), -1);
    // Opening from the copy alone also writes the missing file back.
    EXPECT_TRUE(Files::Exists("settings.json"));
    // A damaged copy beside a damaged file: nothing usable, an empty store, the file kept.
    ASSERT_TRUE(Files::WriteAtomic("settings.json", std::string_view("{")));
    ASSERT_TRUE(Files::WriteAtomic("settings.json.last-good", std::string_view("}")));
    EXPECT_FALSE(FileSettingsStore().HasKey("uid"));
    // One was set aside for the cut-off text earlier and one for the single brace now; the deleted
    // file in between left nothing to keep. The two names must differ, or the second would replace
    // the first.
    EXPECT_EQ(SetAside(temp.path(), "settings.json").size(), 2u);
}

TEST_F(StoresTest, SettingsMayBeUsedAndSavedFromSeveralThreads) {
    FileSettingsStore s;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The store is shared by reference, but t is copied, because the loop changes it while the
        // threads run.
        threads.emplace_back([&s, t] {
            for (int i = 0; i < 50; ++i) {
                // Each thread writes its own key, so the final values do not depend on scheduling,
                // while k0 is read by the others as thread 0 changes it.
                s.SetInt("k" + std::to_string(t), i);
                (void)s.GetInt("k0");
                if (i % 10 == 0) {
                    EXPECT_TRUE(s.Save());
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    // The threads last save at i = 40, so this save after the joins is what puts the final 49 on
    // disk for certain.
    ASSERT_TRUE(s.Save());
    FileSettingsStore reopened;
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(reopened.GetInt("k" + std::to_string(t)), 49);
    }
}

TEST_F(StoresTest, CredentialsAreStoredAtOnceReadableByTheUserOnly) {
    std::vector<std::unique_ptr<CredentialStore>> stores;
    stores.push_back(std::make_unique<MemoryCredentialStore>());
    stores.push_back(std::make_unique<FileCredentialStore>());
    for (auto& store : stores) {
        EXPECT_FALSE(store->Get("password"));
        ASSERT_TRUE(store->Set("password", "482913"));
        EXPECT_EQ(store->Get("password"), "482913");
        ASSERT_TRUE(store->Delete("password"));
        EXPECT_FALSE(store->Get("password"));
        // A second delete finds nothing and still counts as success, so callers need not check
        // first.
        EXPECT_TRUE(store->Delete("password"));
    }
    {
        FileCredentialStore s;
        ASSERT_TRUE(s.Set("password", "482913"));
    }
    EXPECT_EQ(FileCredentialStore().Get("password"), "482913");
    struct stat st {};
    ASSERT_EQ(::stat((temp.path() / "credentials.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StoresTest, ACredentialFileOthersCouldReadIsNarrowedOnOpen) {
    ASSERT_TRUE(Files::WriteAtomic("credentials.json", std::string_view(R"({"password": "111"})")));
    const fs::path file = temp.path() / "credentials.json";
    // The mode is set explicitly, so the test does not depend on the umask or on the mode
    // WriteAtomic gives.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    LogCapture log;
    FileCredentialStore s;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(
        log.Has(LogLevel::Warning, "credentials: credentials.json could be read by others; now only by the user"));
    // Narrowing changes the permissions and must leave the stored password readable.
    EXPECT_EQ(s.Get("password"), "111");
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find("111"), std::string::npos) << line.text;
    }
}

TEST_F(StoresTest, AFailedCredentialWriteKeepsTheOldSecretAndNeverShowsTheNewOne) {
    FileCredentialStore s;
    ASSERT_TRUE(s.Set("password", "old-secret"));
    // Make the file's place unusable: a folder where the file should be.
    fs::remove(temp.path() / "credentials.json");
    // A file cannot be renamed over a folder, even by root, whereas removed write permission would
    // not stop root.
    fs::create_directory(temp.path() / "credentials.json");
    LogCapture log;
    Status failed = s.Set("password", "new-secret");
    ASSERT_FALSE(failed);
    // Just the start is compared, which leaves room for the system's reason at the end.
    EXPECT_EQ(failed.error().rfind("credentials: cannot store \"password\": files: cannot write credentials.json", 0),
              0u)
        << failed.error();
    EXPECT_EQ(failed.error().find("new-secret"), std::string::npos);
    // The open store must not keep a value it failed to write; it would look stored and be lost at
    // the next start.
    EXPECT_EQ(s.Get("password"), "old-secret");
    for (const auto& line : log.Lines()) {
        // The word is part of both the old and the new value, so one search covers the two.
        EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
    }
}

}  // namespace
}  // namespace lumen
