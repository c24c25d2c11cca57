#include "startup/localization_creator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "startup/language_sheet.h"
#include "test_files.h"

namespace lumen {
namespace {
namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

// A fresh copy of the fixture story for one test.
class StoryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(fs::path(LUMEN_TEST_DATA_DIR) / "loc_story" / "text", root / "text", fs::copy_options::recursive);
        text = root / "text";
    }

    // Runs the built tool; returns its exit status and fills its standard output.
    int RunTool(const std::string& arguments, std::string* output = nullptr) {
        fs::path out = root / "tool-output.txt";
        std::string command = std::string(LUMEN_BIN_DIR) + "/lumen-loc " + arguments + " > '" + out.string() + "' 2>&1";
        int status = std::system(command.c_str());
        if (output) *output = ReadFile(out);
        return WEXITSTATUS(status);
    }

    testing::TempFolder folder;
    fs::path root = folder.path();
    fs::path text;
};

constexpr const char* kHeader = "Key\ten\tde\tes\ttr\tpt\n";

TEST_F(StoryFolder, ToolBuildsEverySheetAndASecondRunChangesNothing) {
    std::string output;
    ASSERT_EQ(RunTool("'" + text.string() + "'", &output), 0) << output;
    EXPECT_NE(output.find("S1E1.tsv: 0 rows kept, 10 rows added"), std::string::npos) << output;
    EXPECT_NE(output.find("wardrobe.tsv: 0 rows kept, 3 rows added"), std::string::npos) << output;

    const std::string s1e1 = ReadFile(text / "S1E1.tsv");
    EXPECT_EQ(s1e1, std::string(kHeader) +
                        "Alex\t\t\t\t\t\n"
                        "Hello.\t\t\t\t\t\n"
                        "Mia\t\t\t\t\t\n"
                        "\"She said \"\"wait\"\"\tand left.\"\t\t\t\t\t\n"
                        "Choose.\t\t\t\t\t\n"
                        "Trust him\t\t\t\t\t\n"
                        "Put on the dress\t\t\t\t\t\n"
                        "Okay.\t\t\t\t\t\n"
                        "...\t\t\t\t\t\n"
                        "Конец\t\t\t\t\t\n");
    // Episodes in natural order (S1E2 before S1E10); within a frame, macros in frame order.
    EXPECT_EQ(ReadFile(text / "wardrobe.tsv"),
              std::string(kHeader) + "red dress\t\t\t\t\t\nold boots\t\t\t\t\t\nblue hat\t\t\t\t\t\n");
    EXPECT_FALSE(fs::exists(text / "notes.tsv"));

    ASSERT_EQ(RunTool("'" + text.string() + "'", &output), 0) << output;
    EXPECT_NE(output.find("S1E1.tsv: 10 rows kept, 0 rows added"), std::string::npos) << output;
    EXPECT_EQ(ReadFile(text / "S1E1.tsv"), s1e1);
}

TEST_F(StoryFolder, NewLinesAreAppendedAndTranslationsKept) {
    WriteFile(text / "S1E2.tsv", std::string(kHeader) +
                                     "Alex\tAlex\tAlex\tAlex\tAlex\tAlex\n"
                                     "Gone line\tstill here\r\n"
                                     "\"Quoted \"\"key\"\"\"\ten\tde\tes\ttr\tpt\n");
    OrderedTextSet wardrobe;
    Result<SheetUpdate> update = LocalizationCreator::LocalizeEpisode(text / "S1E2.ink", wardrobe);
    ASSERT_TRUE(update) << update.error();
    EXPECT_EQ(update->rowsKept, 3u);
    EXPECT_EQ(update->rowsAdded, 1u);  // "Two."; "Alex" is there already
    EXPECT_EQ(ReadFile(text / "S1E2.tsv"), std::string(kHeader) +
                                               "Alex\tAlex\tAlex\tAlex\tAlex\tAlex\n"
                                               "Gone line\tstill here\t\t\t\t\n"
                                               "\"Quoted \"\"key\"\"\"\ten\tde\tes\ttr\tpt\n"
                                               "Two.\t\t\t\t\t\n");
}

TEST(LocalizationCreatorTest, SameTextOnceAndQuotesAndTabsRoundTrip) {
    const std::string tricky = "She said \"wait\"\tand left.";
    OrderedTextSet wardrobe;
    OrderedTextSet texts = LocalizationCreator::CollectTexts(
        {"Alex: Hi.", "Alex: Hi.", "Mia: " + tricky, "Mia: \"Quoted\"", "* [Hi.]", "  Alex: Hi.", "-"}, wardrobe);
    EXPECT_EQ(texts.Items(), (std::vector<std::string>{"Alex", "Hi.", "Mia", tricky, "\"Quoted\""}));

    std::string sheet = LocalizationCreator::BuildSheet("", texts);
    LanguageSheet read = LanguageSheet::Parse(sheet, "currentEpisode");
    ASSERT_EQ(read.languages.size(), 5u);
    for (const std::string& key : texts.Items()) {
        std::string lower = key;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(read.languages[0].data.count(lower), 1u) << key;
    }
    // Read back by the builder, the quoted keys match their texts: nothing is added twice.
    size_t kept = 0, added = 0;
    EXPECT_EQ(LocalizationCreator::BuildSheet(sheet, texts, &kept, &added), sheet);
    EXPECT_EQ(kept, 5u);
    EXPECT_EQ(added, 0u);
}

TEST(LocalizationCreatorTest, FuzzFindsBuildOnceAndStayTheSame) {
    // Sheets the fuzzer found that a second run of the builder changed (or whose columns it
    // lost), with the sheet the builder now writes for them.
    struct Find {
        const char* file;
        std::vector<std::string> texts;
        std::string built;
    };
    const Find finds[] = {
        // A row whose key is blank and whose only cell lies past the header: no row at all.
        {"blank_key_row.tsv", {}, kHeader},
        // A header wider than the five languages keeps its extra column, new rows fill it.
        {"extra_column_header.tsv", {"\xd0", "\t"}, "Key\ten\tde\tes\ttr\tpt\t\n\xd0\t\t\t\t\t\t\n"},
        // A carriage return at the end of a cell would be cut as a line end: it is quoted.
        {"carriage_return_cell.tsv", {}, std::string(kHeader) + "-\t\t\t\t\t\"\r\"\n"},
        // What a translator's notes column looks like: kept with its heading.
        {"translator_notes.tsv",
         {"Привет", "Пока"},
         "Key\ten\tde\tes\ttr\tpt\tnotes\nПривет\tHello\t\t\t\t\tsaid at the door\nПока\t\t\t\t\t\t\n"},
    };
    for (const Find& find : finds) {
        SCOPED_TRACE(find.file);
        OrderedTextSet texts;
        for (const std::string& text : find.texts) texts.Add(text);
        const std::string sheet = ReadFile(fs::path(LUMEN_TEST_DATA_DIR) / "fuzz_finds" / find.file);
        const std::string built = LocalizationCreator::BuildSheet(sheet, texts);
        EXPECT_EQ(built, find.built);
        EXPECT_EQ(LocalizationCreator::BuildSheet(built, texts), built);
    }
}

TEST_F(StoryFolder, ToolShowsScriptErrorsAtTheirLinesAndStillWritesTheSheet) {
    // Line 4 of the file; the engine's own count (blank and comment lines dropped) would say 1.
    WriteFile(text / "S1E3.ink", "// a note\n\nAlex: fine\nbroken line without a colon\n");
    std::string output;
    EXPECT_EQ(RunTool("'" + text.string() + "'", &output), 1);
    EXPECT_NE(output.find((text / "S1E3.ink").string() + ":4: error: Строчка 'broken line without a colon' ломает "
                                                         "токенизацию"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("примерный номер"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(text / "S1E3.tsv"));
}

TEST_F(StoryFolder, ToolReportsBadFoldersAndHelps) {
    std::string output;
    EXPECT_EQ(RunTool("'" + (root / "missing").string() + "'", &output), 2);
    EXPECT_NE(output.find("missing: not a folder"), std::string::npos) << output;
    EXPECT_EQ(RunTool("", &output), 2);
    EXPECT_EQ(RunTool("--help", &output), 0);
    EXPECT_NE(output.find("STORY_TEXT_FOLDER"), std::string::npos);
    EXPECT_EQ(LocalizationCreator::SheetPathFor("/a/my.ink.stories/S1E1.ink"), fs::path("/a/my.ink.stories/S1E1.tsv"));
}

}  // namespace
}  // namespace lumen
