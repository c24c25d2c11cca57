/*
 * Checks what DeviceInfo learns about the machine: the language from the locale variables, and an
 * id stored in the data folder. The first case sets the variables for each row and reads the
 * language back. The second points the data folder at a temporary one, follows the id through
 * creation, reuse and replacement, and then expects Detect to report that same id.
 */
#include "platform/device_info.h"

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "platform/files.h"
#include "scoped_env.h"
#include "test_files.h"

namespace lumen {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

TEST(DeviceInfo, SystemLanguageComesFromTheFirstLocaleVariableSet) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* code;
    };
    // LC_ALL goes before LC_MESSAGES, and that before LANG. An empty value counts as not set, but
    // "C" does count: in the row with LC_ALL "C" the search ends there with no language, although
    // LANG names Russian.
    const Case cases[] = {
        {nullptr, nullptr, "ru_RU.UTF-8", "ru"}, {nullptr, "de_DE", "ru_RU.UTF-8", "de"},
        {"pt_BR.UTF-8", "de_DE", "ru_RU", "pt"}, {"", "", "tr_TR@euro", "tr"},
        {nullptr, nullptr, "C.UTF-8", ""},       {nullptr, nullptr, "POSIX", ""},
        {"C", nullptr, "ru_RU.UTF-8", ""},       {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "EN_us", "en"},
    };
    for (const Case& c : cases) {
        ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        EXPECT_EQ(DeviceInfo::SystemLanguageFromEnvironment(), c.code) << (c.lang ? c.lang : "(none)");
    }
    EXPECT_EQ(DeviceInfo::LanguageName("ru"), "Russian");
    EXPECT_EQ(DeviceInfo::LanguageName(""), "Unknown");
}

TEST(DeviceInfo, TheDeviceIdIsMadeOnceAndKept) {
    TempFolder temp;
    Files::SetDataFolder(temp.path());
    std::string first = DeviceInfo::LoadOrCreateDeviceId();
    EXPECT_TRUE(
        std::regex_match(first, std::regex("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")));
    EXPECT_EQ(DeviceInfo::LoadOrCreateDeviceId(), first);
    // Overwrites the stored id with text that is no GUID; a new id must replace it and be kept in
    // turn.
    ASSERT_TRUE(Files::WriteAtomic("device_id", std::string_view("garbage")));
    LogCapture log;
    std::string replaced = DeviceInfo::LoadOrCreateDeviceId();
    EXPECT_NE(replaced, first);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "device id is malformed"));
    EXPECT_EQ(DeviceInfo::LoadOrCreateDeviceId(), replaced);

    // The two stronger variables are cleared, since either would hide LANG on a machine that sets
    // it.
    ScopedEnv lang("LANG", "es_ES.UTF-8"), all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr);
    DeviceInfo info = DeviceInfo::Detect();
    EXPECT_EQ(info.deviceUniqueIdentifier, replaced);
    EXPECT_EQ(info.systemLanguage, "es");
    EXPECT_EQ(info.systemLanguageName, "Spanish");
    EXPECT_FALSE(info.deviceModel.empty());
    EXPECT_FALSE(info.deviceName.empty());
    EXPECT_FALSE(info.operatingSystem.empty());
    EXPECT_FALSE(info.appVersion.empty());
    EXPECT_EQ(info.network, NetworkReachability::LocalNetwork);
    // The data folder is shared by the whole process, so later tests would otherwise go on using
    // the temporary one.
    Files::SetDataFolder(Files::DefaultDataFolder());
}

}  // namespace
}  // namespace lumen
