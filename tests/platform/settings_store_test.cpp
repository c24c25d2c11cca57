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

class StoresTest : public ::testing::Test {
protected:
    StoresTest() { Files::SetDataFolder(temp.path()); }
    ~StoresTest() override { Files::SetDataFolder(Files::DefaultDataFolder()); }
    TempFolder temp;
};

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
        EXPECT_EQ(s.GetInt("uid", -1), -1);
        EXPECT_EQ(s.GetString("uid"), "text now");
        s.DeleteKey("uid");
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
        s.SetInt("ticketRecoveryStartTime", -2147483647 - 1);
        s.SetString("language", "ру");
    }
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
    auto json = ParseJson(*Files::ReadText("settings.json"));
    ASSERT_TRUE(json && json->is_object());
    EXPECT_EQ((*json)["soundSetting"], 1);
    EXPECT_EQ((*json)["language"], "ру");
}

TEST_F(StoresTest, AnUnreadableSettingsFileStartsEmptyAndIsRepairedBySave) {
    ASSERT_TRUE(Files::WriteAtomic("settings.json", std::string_view("{not json")));
    {
        LogCapture log;
        FileSettingsStore s;
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "settings: settings.json is not a JSON object"));
        EXPECT_FALSE(s.HasKey("uid"));
        s.SetInt("uid", 5);
        ASSERT_TRUE(s.Save());
    }
    EXPECT_EQ(FileSettingsStore().GetInt("uid"), 5);
    // Values this store never writes are ignored, the rest is kept.
    ASSERT_TRUE(Files::WriteAtomic("settings.json",
                                   std::string_view(R"({"big": 4294967296, "f": 1.5, "b": true, "ok": 3, "t": "x"})")));
    FileSettingsStore odd;
    EXPECT_FALSE(odd.HasKey("big"));
    EXPECT_FALSE(odd.HasKey("f"));
    EXPECT_FALSE(odd.HasKey("b"));
    EXPECT_EQ(odd.GetInt("ok"), 3);
    EXPECT_EQ(odd.GetString("t"), "x");
}

TEST_F(StoresTest, SettingsMayBeUsedAndSavedFromSeveralThreads) {
    FileSettingsStore s;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&s, t] {
            for (int i = 0; i < 50; ++i) {
                s.SetInt("k" + std::to_string(t), i);
                (void)s.GetInt("k0");
                if (i % 10 == 0) {
                    EXPECT_TRUE(s.Save());
                }
            }
        });
    }
    for (auto& th : threads) th.join();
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
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    LogCapture log;
    FileCredentialStore s;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(
        log.Has(LogLevel::Warning, "credentials: credentials.json could be read by others; now only by the user"));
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
    fs::create_directory(temp.path() / "credentials.json");
    LogCapture log;
    Status failed = s.Set("password", "new-secret");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().rfind("credentials: cannot store \"password\": files: cannot write credentials.json", 0),
              0u)
        << failed.error();
    EXPECT_EQ(failed.error().find("new-secret"), std::string::npos);
    EXPECT_EQ(s.Get("password"), "old-secret");
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
    }
}

}  // namespace
}  // namespace lumen
