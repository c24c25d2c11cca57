// The plays' reads of the records the game server and the program leave behind: a missing key,
// index or last element fails the play at its own line, naming what was missing, and the play
// goes on with null instead of reading past the record.
#include "json_fields.h"

#include <functional>
#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace lumen::testing {
namespace {

TEST(JsonFieldsTest, PresentValuesAreTheRecordsOwn) {
    const Json record = Json::parse(R"({"savesIds": [{"savesData": [1, 2, 3]}], "economy": {"adsAvailable": 2}})");
    EXPECT_EQ(&Field(record, "economy"), &record.at("economy"));
    EXPECT_EQ(Field(Field(record, "economy"), "adsAvailable"), 2);
    const Json& saves = Field(Element(Field(record, "savesIds"), 0), "savesData");
    EXPECT_EQ(Element(saves, 2), 3);
    EXPECT_EQ(Last(saves), 3);
}

TEST(JsonFieldsTest, WhatIsMissingFailsNamingItAndReadsAsNull) {
    const Json unread = Json::object();  // what a failed read of a record gives
    const Json notARecord = Json::array({1});
    const Json empty = Json::array();
    struct Case {
        const char* what;
        std::function<const Json&()> read;
        const char* message;
    };
    const Case cases[] = {
        {"missing key", [&]() -> const Json& { return Field(unread, "passKeywords"); },
         "no key \"passKeywords\" in the record {}"},
        {"not an object", [&]() -> const Json& { return Field(notARecord, "savesIds"); },
         "no key \"savesIds\" in the record [1]"},
        {"past the end", [&]() -> const Json& { return Element(notARecord, 1); }, "no element 1 in the list [1]"},
        {"index of an object", [&]() -> const Json& { return Element(unread, 0); }, "no element 0 in the list {}"},
        {"last of none", [&]() -> const Json& { return Last(empty); }, "no last element in the list []"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json* read = nullptr;
        EXPECT_NONFATAL_FAILURE(read = &c.read(), c.message);
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->is_null());
        EXPECT_EQ(read->size(), 0u);
    }
}

TEST(JsonFieldsTest, AFailureIsReportedAtTheCallersLine) {
    const Json unread = Json::object();
    ::testing::TestPartResultArray failures;
    int line = 0;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // A chain through a missing record fails once per step, and nothing is read past it.
        line = __LINE__ + 1;
        const Json& ads = Field(Field(unread, "economy"), "adsAvailable");
        EXPECT_TRUE(ads.is_null());
    }
    ASSERT_EQ(failures.size(), 2);
    for (int i = 0; i < failures.size(); ++i) {
        EXPECT_TRUE(failures.GetTestPartResult(i).nonfatally_failed());
        EXPECT_STREQ(failures.GetTestPartResult(i).file_name(), __FILE__);
        EXPECT_EQ(failures.GetTestPartResult(i).line_number(), line);
    }
    EXPECT_NE(std::string(failures.GetTestPartResult(1).message()).find("\"adsAvailable\""), std::string::npos);
}

}  // namespace
}  // namespace lumen::testing
