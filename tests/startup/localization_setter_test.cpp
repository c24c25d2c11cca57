/*
 * Checks that text and picture setters follow the current language, using in-memory targets that
 * hold whatever was last written to them. The fixture loads one small sheet into the static
 * LocalizationService, and each test then builds setters over its fakes, switches language and
 * calls UpdateAll to bring them up to date. Because the sheets and the language are shared by the
 * whole program, they are set before each test and put back after it.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "startup/localization_image_setter.h"
#include "startup/localization_key_text_setter.h"
#include "startup/localization_service.h"

namespace lumen {
namespace {

struct FakeText : LocalizedTextTarget {
    std::string text;
    // Counts every SetText call, even one that repeats the same value, so a test can tell no write
    // from an unchanged text.
    int writes = 0;
    explicit FakeText(std::string initial) : text(std::move(initial)) {}
    std::string GetText() const override { return text; }
    void SetText(const std::string& value) override {
        text = value;
        ++writes;
    }
};

struct FakeImage : LocalizedImageTarget {
    SpritePtr shown;
    void SetSprite(SpritePtr sprite) override { shown = std::move(sprite); }
};

class LocalizationSetterTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationService::ClearSheets();
        // The Russian text is itself the key and there is no "ru" column, so under "ru" the
        // expected text is the key: "Играть" stays "Играть".
        LocalizationService::AddSheet("Key\ten\tde\nИграть\tPlay\tSpielen\nВыход\tExit\tAusgang\n", "menu");
        LocalizationService::SetCurrentLanguage("en");
    }
    void TearDown() override {
        LocalizationService::ClearSheets();
        LocalizationService::SetCurrentLanguage("ru");
    }
};

TEST_F(LocalizationSetterTest, TextSetterKeepsItsFirstKeyAcrossLanguageChanges) {
    FakeText play("Играть");
    FakeText exit("ignored");
    // Declared after the texts they point at, so the setters are destroyed first and never outlive
    // their targets.
    LocalizationKeyTextSetter playSetter(&play);
    LocalizationKeyTextSetter exitSetter(&exit, "Выход");
    EXPECT_EQ(play.text, "Play");  // updated when made
    EXPECT_EQ(exit.text, "Exit");

    LocalizationService::SetCurrentLanguage("de");
    LocalizationKeyTextSetter::UpdateAll();
    EXPECT_EQ(play.text, "Spielen");  // the key stays "Играть", not the shown "Play"
    EXPECT_EQ(exit.text, "Ausgang");
    LocalizationService::SetCurrentLanguage("ru");
    LocalizationKeyTextSetter::UpdateAll();
    EXPECT_EQ(play.text, "Играть");
    EXPECT_EQ(playSetter.Key(), "Играть");
}

TEST_F(LocalizationSetterTest, SettersWithoutTargetsOrAlreadyGoneAreSkipped) {
    LocalizationKeyTextSetter orphan(nullptr, "Играть");
    FakeText text("Выход");
    { auto temporary = std::make_unique<LocalizationKeyTextSetter>(&text); }
    // Drops the write made while the temporary setter was alive, leaving only those from UpdateAll
    // to be counted.
    text.writes = 0;
    LocalizationKeyTextSetter::UpdateAll();  // neither the orphan nor the destroyed setter writes
    EXPECT_EQ(text.writes, 0);
}

TEST_F(LocalizationSetterTest, PictureSetterPicksByExactLanguageWithFallbacks) {
    // Each call makes a separate object, so the pointer comparisons below tell the six pictures
    // apart.
    auto sprite = [] { return std::make_shared<const Sprite>(); };
    LocalizedPictures all{sprite(), sprite(), sprite(), sprite(), sprite(), sprite()};
    LocalizedPictures noPortuguese = all;
    noPortuguese.ptImage = nullptr;
    FakeImage image;
    LocalizationImageSetter setter(&image, all);
    EXPECT_EQ(image.shown, all.enImage);

    struct Case {
        const char* language;
        SpritePtr expected;
    };
    // "RU" and "fr" match no language exactly, case included, and so expect the English picture.
    const Case cases[] = {{"ru", all.ruImage}, {"de", all.deImage}, {"es", all.esImage}, {"tr", all.trImage},
                          {"pt", all.ptImage}, {"en", all.enImage}, {"RU", all.enImage}, {"fr", all.enImage}};
    for (const Case& c : cases) {
        LocalizationService::SetCurrentLanguage(c.language);
        LocalizationKeyTextSetter::UpdateAll();
        EXPECT_EQ(image.shown, c.expected) << c.language;
    }

    FakeImage spanishFallback;
    LocalizationService::SetCurrentLanguage("pt");
    LocalizationImageSetter fallback(&spanishFallback, noPortuguese);
    // With ptImage null, "pt" falls back to the Spanish picture, not the English one.
    EXPECT_EQ(spanishFallback.shown, all.esImage);
    LocalizationImageSetter nothing(nullptr, all);  // no picture: nothing to drive, no crash
    nothing.UpdateLanguage();
}

}  // namespace
}  // namespace lumen
