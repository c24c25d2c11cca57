/*
 * Checks where the settings come from: built-in defaults, a JSON file that sets them, a file that
 * is only partly usable, and files that cannot be loaded. Load gives either a configuration or an
 * error text. Gaps are filled from the defaults and reported as warnings in the log, while
 * Problems lists what is still wrong with the finished configuration. Messages are compared word
 * for word, so a change of wording must be made here too.
 */
#include "platform/app_configuration.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/debug_log.h"

namespace lumen {
namespace {

const std::string kData = LUMEN_TEST_DATA_DIR;

TEST(AppConfiguration, DefaultsPointAtLoopbackAndHoldNoSecret) {
    AppConfiguration config;
    ASSERT_EQ(config.possibleServerLinks.size(), 2u);
    // rfind with position 0 can match only at the very start, so this tests a prefix and leaves
    // the port open.
    EXPECT_EQ(config.possibleServerLinks[0].rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(config.possibleServerLinks[1].rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(config.assetPathRoot, "/release/lumenhall/");
    EXPECT_TRUE(config.syncMess.empty());
    auto problems = config.Problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "config: no shared client word (syncMess) is set; the game server will refuse requests");
}

TEST(AppConfiguration, ReadsEverySettingFromTheFile) {
    auto config = AppConfiguration::Load(kData + "/config_full.json");
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->possibleServerLinks,
              (std::vector<std::string>{"https://primary.example", "https://global.example"}));
    EXPECT_EQ(config->syncMess, "abcd");
    EXPECT_EQ(config->adAppKey, "123456789");
    EXPECT_EQ(config->adUnitId, "abcdefghijklmnop");
    EXPECT_EQ(config->supportMail, "help@example.org");
    EXPECT_EQ(config->appStoreUrl, "https://store.example/app/lumen");
    EXPECT_TRUE(config->Problems().empty());
}

TEST(AppConfiguration, AShortLinkListIsCompletedAndBadValuesAreReported) {
    LogCapture log;
    auto config = AppConfiguration::Load(kData + "/config_partial.json");
    ASSERT_TRUE(config) << config.error();
    EXPECT_TRUE(log.Has(LogLevel::Warning,
                        "config: possibleServerLinks needs a primary and a global server; 1 taken from the defaults"));
    const AppConfiguration defaults;
    EXPECT_EQ(config->possibleServerLinks,
              (std::vector<std::string>{"ftp://one.example", defaults.possibleServerLinks[1]}));
    EXPECT_EQ(config->supportMail, defaults.supportMail);  // mistyped: default kept
    auto problems = config->Problems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[1], "config: possibleServerLinks[0] is not a web address: ftp://one.example");

    // An empty list gets both default links back but yields one message, not one for each missing
    // link.
    AppConfiguration none;
    none.possibleServerLinks.clear();
    auto mended = none.Normalize();
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_EQ(none.possibleServerLinks, defaults.possibleServerLinks);
}

TEST(AppConfiguration, UnreadableFilesFail) {
    auto missing = AppConfiguration::Load(kData + "/no_such_config.json");
    ASSERT_FALSE(missing);
    // The text of the file layer is passed on behind the "config: " prefix; the path that follows
    // depends on the machine, so it is not compared.
    EXPECT_EQ(missing.error().rfind("config: files: cannot read ", 0), 0u) << missing.error();
    // Climbs out of the data folder to this very source file: it exists and can be read, so the
    // failure must come from its content.
    auto notObject = AppConfiguration::Load(kData + "/../app_configuration_test.cpp");
    ASSERT_FALSE(notObject);
    EXPECT_NE(notObject.error().find("is not a JSON object"), std::string::npos);
}

}  // namespace
}  // namespace lumen
