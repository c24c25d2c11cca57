/*
 * Checks how interface text is translated: tab-separated sheets are parsed into one key table per
 * language, and a lookup walks the loaded sheets in order for the current language, falling back
 * to the trimmed key. Sheets and language are static state, so the fixture resets both around each
 * test that uses it. Other tests cover the cell quoting beneath the sheets, the choice of language
 * from the system locale, and the hook through which story code reaches the same lookup.
 */
#include "startup/localization_service.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "scoped_env.h"
#include "startup/tsv_format.h"
#include "story/macros.h"
#include "story/story_runtime.h"

namespace lumen {
namespace {

class LocalizationServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationService::ClearSheets();
        LocalizationService::SetCurrentLanguage("en");
    }
    void TearDown() override {
        LocalizationService::ClearSheets();
        LocalizationService::SetCurrentLanguage("ru");
    }
};

// The rows differ on purpose: padded cells, an empty English cell, lines that stop before the last
// column, and a final line ending in LF alone.
constexpr const char* kMenuSheet =
    "Key\ten\tde\tes\ttr\tpt\r\n"
    "Играть\tPlay\tSpielen\tJugar\tOyna\tJogar\r\n"
    "  Настройки \t Settings \t\t\t\t\r\n"
    "Пусто\t\tLeer\r\n"
    "Только англ\tOnly English\n";

TEST_F(LocalizationServiceTest, LooksUpTrimmedLowerCaseKeysPerLanguage) {
    LocalizationService::AddSheet(kMenuSheet, "menu");
    struct Case {
        const char* language;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"en", "Играть", "Play"},
        {"de", "Играть", "Spielen"},
        {"PT", "Играть", "Jogar"},       // language codes compare without case
        {"en", "  играть\r\n", "Play"},  // key trimmed, then lower-cased
        {"en", "ИГРАТЬ", "Play"},
        {"en", "Настройки", "Settings"},       // cells trimmed too, CR LF lines read the same
        {"de", "Только англ", "Только англ"},  // a short line leaves the other languages without it
        {"en", "", ""},
        {"en", " \t ", ""},
    };
    for (const Case& c : cases) {
        LocalizationService::SetCurrentLanguage(c.language);
        // A miss gives back the key itself, so the German case for the short line expects the
        // Russian text.
        EXPECT_EQ(LocalizationService::GetText(c.key), c.expected) << c.language << " " << c.key;
    }
}

TEST_F(LocalizationServiceTest, EmptyAndMissingTranslationsWarnVerbatim) {
    LocalizationService::AddSheet(kMenuSheet, "menu");
    LogCapture log;
    // Two kinds of miss have their own warnings: a row whose cell is empty, and no row at all.
    // Both return the trimmed key, though only the second call passes spaces to show it.
    EXPECT_EQ(LocalizationService::GetText("Пусто"), "Пусто");
    EXPECT_TRUE(log.Has(LogLevel::Warning, "Язык en имеет пустой ключ Пусто"));
    EXPECT_EQ(LocalizationService::GetText(" Нет такого "), "Нет такого");
    EXPECT_TRUE(log.Has(LogLevel::Warning, "Потерян ключ Нет такого"));

    log.Clear();
    // The keys are themselves the Russian text, so falling back to them in Russian is the normal
    // result and must not warn, in either letter case.
    for (const char* ru : {"ru", "RU"}) {
        LocalizationService::SetCurrentLanguage(ru);
        EXPECT_EQ(LocalizationService::GetText("Нет такого"), "Нет такого");
        EXPECT_EQ(LocalizationService::GetText("Играть"), "Играть");  // no "ru" column: the key
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(LocalizationServiceTest, ScreensAskingEveryFrameWarnOncePerKeyUntilSomethingChanges) {
    LocalizationService::AddSheet(kMenuSheet, "menu");
    LogCapture log;
    for (int frame = 0; frame < 60; ++frame) {
        LocalizationService::GetText("Нет такого");
        LocalizationService::GetText("Пусто");
    }
    // 120 lookups of two bad keys give two warnings, one for each key.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
    LocalizationService::SetCurrentLanguage("de");  // another language: worth its own warning
    LocalizationService::GetText("Нет такого");
    LocalizationService::ReplaceSheet(kMenuSheet, "menu");  // new sheets: maybe fixed, maybe not
    LocalizationService::GetText("Нет такого");
    // Two from the frames, one after the language change and one after the sheet replacement make
    // 4. Each of those events must make the service forget what it has warned about.
    EXPECT_EQ(log.Count(LogLevel::Warning), 4u);
}

TEST_F(LocalizationServiceTest, ReplacingASheetKeepsItsPlaceInTheSearchOrder) {
    LocalizationService::AddSheet("Key\ten\nДа\told menu\n", "menu");
    LocalizationService::AddSheet("Key\ten\nДа\tprofile\n", "profile");
    LocalizationService::ReplaceSheet("Key\ten\nДа\tnew menu\n", "menu");
    ASSERT_EQ(LocalizationService::sheets.size(), 2u);
    // Both sheets hold this key, so the answer shows the order: had the replacement moved to the
    // end, "profile" would win.
    EXPECT_EQ(LocalizationService::GetText("Да"), "new menu");
    LocalizationService::ReplaceSheet("Key\ten\nНет\tNo\n", "wardrobe");  // none yet: appended
    EXPECT_EQ(LocalizationService::sheets.back().id, "wardrobe");
}

TEST_F(LocalizationServiceTest, SheetsAreSearchedInOrderAndRemovedOldestFirst) {
    LocalizationService::AddSheet("Key\ten\nДа\tYes (menu)\n", "menu");
    LocalizationService::AddSheet("Key\ten\nДа\tYes (episode)\nНет\tNo\n", "currentEpisode");
    // Ids need not be unique, so two episodes can be loaded under the same one.
    LocalizationService::AddSheet("Key\ten\nДа\tYes (second episode)\n", "currentEpisode");
    EXPECT_EQ(LocalizationService::GetText("Да"), "Yes (menu)");
    EXPECT_EQ(LocalizationService::GetText("Нет"), "No");  // falls through to the later sheet

    // One call takes out one sheet, the oldest with this id. Three sheets become two, and the
    // second episode moves up to index 1.
    LocalizationService::RemoveSheet("currentEpisode");
    ASSERT_EQ(LocalizationService::sheets.size(), 2u);
    // Reading the table directly needs the lower-case key, since keys are stored that way; GetText
    // lowers its argument itself.
    EXPECT_EQ(LocalizationService::sheets[1].languages[0].data.at("да"), "Yes (second episode)");
    // Only the removed first episode had this key, so the lookup now falls back to it.
    EXPECT_EQ(LocalizationService::GetText("Нет"), "Нет");
    LocalizationService::RemoveSheet("menu");
    EXPECT_EQ(LocalizationService::GetText("Да"), "Yes (second episode)");
    LocalizationService::RemoveSheet("nothing");  // no such id: nothing happens
    EXPECT_EQ(LocalizationService::sheets.size(), 1u);
}

TEST_F(LocalizationServiceTest, ReadsSheetRowsLikeTheBuilderWritesThem) {
    // A later line replaces the earlier one whole; cells past the header are ignored; a byte
    // order mark does not hide the header; the builder's quoting is undone.
    LanguageSheet sheet = LanguageSheet::Parse(
        "\xEF\xBB\xBFKey\ten\tde\n"
        "Ключ\tfirst\tzuerst\n"
        "ключ\tsecond\n"
        "Лишнее\ta\tb\tc\td\n"
        "\"Он сказал \"\"да\"\"\tи ушёл\"\t\"He said \"\"yes\"\"\tand left\"\tx\n"
        "\"не закрыта\tbroken\n"
        "\n",
        "test");
    // The key column is not a language, so three header cells give two.
    ASSERT_EQ(sheet.languages.size(), 2u);
    EXPECT_EQ(sheet.languages[0].name, "en");
    const auto& en = sheet.languages[0].data;
    const auto& de = sheet.languages[1].data;
    EXPECT_EQ(en.at("ключ"), "second");
    // The later row has no German cell, and "zuerst" from the earlier row must not survive beside
    // the new English text.
    EXPECT_EQ(de.count("ключ"), 0u);
    // The row has four cells after its key but the header names two languages: "a" and "b" are
    // kept, "c" and "d" dropped.
    EXPECT_EQ(de.at("лишнее"), "b");
    EXPECT_EQ(en.at("он сказал \"да\"\tи ушёл"), "He said \"yes\"\tand left");
    EXPECT_EQ(en.at("\"не закрыта"), "broken");  // not well formed: taken as written
    // Six lines follow the header: two share one key and the blank one adds nothing, which leaves
    // 4.
    EXPECT_EQ(en.size(), 4u);
}

TEST(TsvFormatTest, EscapedFieldsSplitBackToTheirText) {
    const std::string texts[] = {"plain", "",   "a\tb",     "\"quoted\"", "say \"\"twice\"\"",
                                 "\"",    "\t", "trail \"", "cr\r"};
    for (const std::string& text : texts) {
        // Each text is written twice, to stand both before a tab and at the end of a CR LF line.
        std::string line = TsvFormat::EscapeField(text) + "\t" + TsvFormat::EscapeField(text) + "\r";
        auto cells = TsvFormat::SplitCells(line);
        ASSERT_EQ(cells.size(), 2u) << text;
        EXPECT_EQ(cells[0], text);
        // The line's closing CR sits against this cell, so it is compared after trimming, while
        // the first cell must match exactly.
        EXPECT_EQ(TsvFormat::TrimCell(cells[1]), TsvFormat::TrimCell(text));
    }
    // A quote inside forces quoting: the cell is wrapped and each inner quote doubled, so 5
    // characters become 9.
    EXPECT_EQ(TsvFormat::EscapeField("a \"b\""), "\"a \"\"b\"\"\"");
    EXPECT_EQ(TsvFormat::EscapeField("cr\r"), "\"cr\r\"");
    // Trimming also covers spaces outside ASCII, here a no-break and an ideographic one, and
    // leaves the inner space alone.
    EXPECT_EQ(TsvFormat::TrimCell("\xC2\xA0 x y\xE3\x80\x80\r\n"), "x y");
}

TEST(SystemLanguageTest, LocaleNamesGiveTheSixCodes) {
    struct Case {
        const char* locale;
        const char* code;
    };
    // The region, encoding and modifier are dropped whichever separator comes first, and letter
    // case is ignored. A language outside the six, such as French, gives "en", as do "C", "POSIX"
    // and an empty name.
    const Case cases[] = {
        {"ru_RU.UTF-8", "ru"}, {"en_GB", "en"}, {"de_DE@euro", "de"}, {"es", "es"},
        {"tr_TR.UTF-8", "tr"}, {"pt-BR", "pt"}, {"PT_pt", "pt"},      {"fr_FR.UTF-8", "en"},
        {"C", "en"},           {"POSIX", "en"}, {"", "en"},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalizationService::LanguageFromLocale(c.locale), c.code) << c.locale;
}

TEST(SystemLanguageTest, EnvironmentOrderIsLcAllThenLcMessagesThenLang) {
    using testing::ScopedEnv;
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* code;
    };
    const Case cases[] = {
        {"", "tr_TR.UTF-8", "de_DE.UTF-8", "tr"},  // set but empty counts as not set
        {"ru_RU.UTF-8", "tr_TR.UTF-8", "de_DE.UTF-8", "ru"},
        {nullptr, nullptr, "de_DE.UTF-8", "de"},
        {nullptr, nullptr, nullptr, "en"},
    };
    for (const Case& c : cases) {
        // Each case controls all three variables, because an LC_ALL from the machine running the
        // test would otherwise override the case's LANG.
        ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        EXPECT_EQ(LocalizationService::GetSystemLanguage(), c.code) << c.code;
    }
}

TEST_F(LocalizationServiceTest, StoryTitlesGoThroughTheLookupOnlyWhileInstalled) {
    LocalizationService::AddSheet("Key\ten\nГлава первая\tChapter one\n", "currentEpisode");
    // The sheet is loaded, yet story code returns the text unchanged until a lookup is installed.
    EXPECT_EQ(StoryRuntime::GetText("Глава первая"), "Глава первая");
    {
        // The installation lasts as long as this object, so the closing brace ends it and the last
        // check sees the plain text again.
        StoryRuntime::TextLookupInstallation installed(LocalizationService::StoryTextLookup());
        EXPECT_EQ(StoryRuntime::GetText("Глава первая"), "Chapter one");
        // The title is translated while the macro is being created, so it must be created inside
        // this block. The cast gives null for another macro type, hence the assertion before text
        // is read.
        auto title = std::dynamic_pointer_cast<TitleMacros>(Macros::Create({"TITR", "sea", "Глава первая"}));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text, "Chapter one");
    }
    EXPECT_EQ(StoryRuntime::GetText("Глава первая"), "Глава первая");
}

}  // namespace
}  // namespace lumen
