// The demo's translation sheets read through the localization service: every text a player can
// see in English has a translation, and the sheets have the column layout the builder writes.
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demo_fixture.h"
#include "devtools/preview_texts.h"
#include "minigames/mini_game_scenes.h"
#include "platform/debug_log.h"
#include "platform/ui/resource_paths.h"
#include "startup/language_sheet.h"
#include "startup/localization_creator.h"
#include "startup/localization_service.h"
#include "startup/program_texts.h"
#include "startup/tsv_format.h"
#include "story/macros.h"
#include "story/text_utils.h"

namespace lumen::demo_test {
namespace {

namespace fs = std::filesystem;

class DemoSheets : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationService::ClearSheets();
        Add(GlobalDir() / "menu_loc_sheet.tsv", "menu");
        Add(GlobalDir() / "profile" / "profile_loc.tsv", "profile");
        Add(StoryDir() / "text" / "wardrobe.tsv", "wardrobe");
        LocalizationService::SetCurrentLanguage("en");
    }
    void TearDown() override {
        LocalizationService::ClearSheets();
        LocalizationService::SetCurrentLanguage("ru");
    }
    void Add(const fs::path& file, const std::string& id) {
        auto text = ReadFileIfAny(file);
        ASSERT_TRUE(text) << file;
        // The header the sheet builder writes: the key column, then the five translations.
        std::string header = TsvFormat::SplitLines(*text).at(0);
        EXPECT_EQ(TsvFormat::SplitCells(header), (std::vector<std::string>{"Key", "en", "de", "es", "tr", "pt"}))
            << file;
        LocalizationService::AddSheet(*text, id);
    }
    /// The English text, with a failure naming the key when there is none.
    void ExpectTranslated(const std::string& key) {
        if (key.empty()) return;
        LogCapture log;
        std::string text = LocalizationService::GetText(key);
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u) << key;
        if (key != "...") {
            EXPECT_NE(text, key);
        }
    }
};

TEST_F(DemoSheets, EveryTextOfTheEpisodesHasAnEnglishTranslation) {
    for (const std::string& tag : EpisodeTags()) {
        SCOPED_TRACE(tag);
        Add(StoryDir() / "text" / (ToLowerText(tag) + ".tsv"), "currentEpisode");
        // What the sheet builder collects: speakers, lines, notices and options.
        OrderedTextSet wardrobe;
        OrderedTextSet texts = LocalizationCreator::CollectTexts(SplitText(EpisodeScript(tag), '\n'), wardrobe);
        EXPECT_GT(texts.Size(), 40u);
        for (const std::string& text : texts.Items()) ExpectTranslated(text);
        for (const std::string& name : wardrobe.Items()) ExpectTranslated(name);
        // What it does not: the achievement notices and the titles, which are looked up when
        // the frames are built, so the sheet must be loaded first.
        StoryRuntime::TextLookupInstallation titles(LocalizationService::StoryTextLookup());
        for (const auto& frame : BuildEpisode(EpisodeScript(tag))) {
            for (const auto& macro : frame->macroses) {
                if (auto* a = dynamic_cast<AchievementMacros*>(macro.get()); a && a->achievementText)
                    ExpectTranslated(*a->achievementText);
                if (auto* title = dynamic_cast<TitleMacros*>(macro.get())) {
                    EXPECT_EQ(title->text.rfind("Episode ", 0), 0u) << title->text;
                }
            }
        }
        LocalizationService::RemoveSheet("currentEpisode");
    }
}

TEST_F(DemoSheets, EveryTextOfTheMiniGamesHasAnEnglishTranslation) {
    for (const std::string& text : MiniGameTexts()) ExpectTranslated(text);
}

TEST_F(DemoSheets, EveryKeyOfTheMenuAndProfileHasAnEnglishTranslation) {
    Json menu = ReadJson(GlobalDir() / "menu.json");
    int keys = 0;
    for (const Json& story : menu["StoryData"]) {
        for (const char* field : {"storyShowName", "currentPromotionStatus", "storyGenre", "storyDescription"}) {
            ExpectTranslated(story.value(field, ""));
            ++keys;
        }
        for (const Json& stat : story["StoryStats"]) {
            ExpectTranslated(stat.value("showName", ""));
            ExpectTranslated(stat.value("descriptions", ""));
            keys += 2;
        }
        for (const Json& episode : story["StoryEpisodes"]) {
            for (const char* field : {"episodeName", "episodeStats", "episodeDescription"}) {
                ExpectTranslated(episode.value(field, ""));
                ++keys;
            }
        }
    }
    Json newcomer = ReadJson(GlobalDir() / "promo" / "newcomer.json");
    for (const Json& day : newcomer["days"]) {
        ExpectTranslated(day.value("description", ""));
        ++keys;
    }
    Json profile = ReadJson(GlobalDir() / "profile" / "profile.json");
    for (const char* list : {"Icons", "Borders", "Tickets"}) {
        for (const Json& element : profile[list]) {
            ExpectTranslated(element.value("showName", ""));
            ExpectTranslated(element.value("UnlockDescription", ""));
            keys += 2;
        }
    }
    for (const Json& category : profile["UserAchievements"]) {
        ExpectTranslated(category.value("Category", ""));
        for (const Json& a : category["Achievements"]) {
            ExpectTranslated(a.value("Name", ""));
            ExpectTranslated(a.value("Description", ""));
            keys += 2;
        }
    }
    EXPECT_GT(keys, 50);
}

TEST_F(DemoSheets, ThePreviewsOwnTextsHaveAnEnglishTranslation) {
    // lumen --story-dir shows them over the story, from the menu's sheet beside the folder.
    for (const char* key : preview_texts::kAll) ExpectTranslated(key);
}

/// The languages a sheet ships: the columns that translate anything.
std::vector<const LanguageData*> Shipped(const LanguageSheet& sheet) {
    std::vector<const LanguageData*> shipped;
    for (const LanguageData& language : sheet.languages) {
        bool any = false;
        for (const auto& [key, translation] : language.data) any = any || !translation.empty();
        if (any) shipped.push_back(&language);
    }
    return shipped;
}

void ExpectTranslatedInto(const std::vector<const LanguageData*>& languages, std::span<const std::string_view> keys,
                          const char* sheet) {
    for (const std::string_view key : keys) {
        const std::string lower = ToLowerText(std::string(key));
        for (const LanguageData* language : languages) {
            auto it = language->data.find(lower);
            EXPECT_TRUE(it != language->data.end() && !it->second.empty())
                << "no " << language->name << " row in " << sheet << " for \"" << key << "\"";
        }
    }
}

// Every text the program itself can show has a row in the demo's global sheet, translated into
// each language the demo ships; what start-up shows before the server has answered is also in
// the program's own sheet, in those languages.
TEST(DemoProgramTexts, EveryTextOfTheProgramIsTranslatedIntoEachLanguageTheDemoShips) {
    auto text = ReadFileIfAny(GlobalDir() / "menu_loc_sheet.tsv");
    ASSERT_TRUE(text);
    const LanguageSheet global = LanguageSheet::Parse(*text, "menu");
    const std::vector<const LanguageData*> shipped = Shipped(global);
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(shipped.front()->name, "en");
    ExpectTranslatedInto(shipped, ProgramTexts::All(), "the global sheet");

    auto builtIn = ReadFileIfAny(ResourcePaths::Path("Texts/menu_loc_sheet.tsv"));
    ASSERT_TRUE(builtIn);
    const LanguageSheet own = LanguageSheet::Parse(*builtIn, "menu");
    std::vector<const LanguageData*> ownLanguages;
    for (const LanguageData* language : shipped) {
        for (const LanguageData& candidate : own.languages) {
            if (candidate.name == language->name) ownLanguages.push_back(&candidate);
        }
    }
    ASSERT_EQ(ownLanguages.size(), shipped.size()) << "the program's sheet lacks a language the demo ships";
    ExpectTranslatedInto(ownLanguages, ProgramTexts::BeforeTheServer(), "the program's sheet");
}

}  // namespace
}  // namespace lumen::demo_test
