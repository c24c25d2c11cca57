// The story's stat icons: its sprite sheet is fetched beside the episode, the stat notice draws
// its icons, a story without one keeps the default set, a picture outside the story folder is
// refused, and no scene's sprites outlive it as the default.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "gameplay/story_sprite_sheet.h"
#include "gameplay/views/add_info_view.h"
#include "platform/debug_log.h"
#include "platform/json_record.h"
#include "story_harness.h"

namespace lumen::test {
namespace {

constexpr const char* kScript = "VAR Strength = 1\nAlex: One.\nAlex: Two.\nAlex: Three.\n";

// The fixture's icons are pure green (Strength) and pure magenta (Heart).
bool IsGreen(const uint8_t* p) { return p[0] < 30 && p[1] > 225 && p[2] < 30; }
bool IsMagenta(const uint8_t* p) { return p[0] > 225 && p[1] < 30 && p[2] > 225; }

const uint8_t* SpritePixel(const SpritePtr& sprite) {
    const Image& image = *sprite->image;
    return &image.pixels[size_t((sprite->y + sprite->height / 2) * image.width + sprite->x + sprite->width / 2) * 4];
}

int GreenPixels(const Image& frame) {
    int count = 0;
    for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4) count += IsGreen(&frame.pixels[i]);
    return count;
}

TextElement& StatNotice(StoryHarness& h) { return *h.scene().addInfoView->_statInfoWindow._text; }

// The declaration's change shows once the first line is left; then the notice slides in.
bool ShowNotice(StoryHarness& h) {
    h.Advance();
    if (!h.StepUntil([&] { return !StatNotice(h).Text().empty(); }, 3.0)) return false;
    h.StepSeconds(1.2);
    return true;
}

void WriteSheet(StoryHarness& h, const Json& sheet) { h.WriteFile("sprites/stats.json", sheet.dump()); }

Json FixtureSheet() {
    std::ifstream in(std::filesystem::path(LUMEN_TEST_DATA_DIR) / "sprites" / "stats.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return *ParseJson(text);
}

TEST(StorySprites, TheStatNoticeDrawsTheStorysIconOverTheDefaultSet) {
    const SpriteSetPtr before = SpriteSet::Default();
    StoryHarness h;
    h.settings.textTyping = false;
    h.WriteDefaultHeroes();
    h.WriteStatSprites();
    h.WriteScript("S1E1", kScript);
    LogCapture log;
    ASSERT_TRUE(h.Load());
    ASSERT_TRUE(ShowNotice(h));

    const SpriteSetPtr installed = h.scene().spriteSheet->installed();
    ASSERT_TRUE(installed);
    EXPECT_EQ(SpriteSet::Default(), installed);
    const TextLayoutResult& layout = StatNotice(h).Layout();
    EXPECT_EQ(StatNotice(h).Text(), "<sprite name=Strength> +1 Strength");
    EXPECT_TRUE(layout.missingSprites.empty());
    ASSERT_EQ(layout.sprites.size(), 1u);
    EXPECT_TRUE(IsGreen(SpritePixel(layout.sprites[0].sprite)));
    EXPECT_GT(GreenPixels(h.app.Frame()), 100);
    for (const LogLine& line : log.Lines()) EXPECT_EQ(line.text.find("no sprite"), std::string::npos) << line.text;

    // The default sprites stay; the story's win a clash of names, whatever the case.
    ASSERT_TRUE(installed->Find("coins"));
    EXPECT_EQ(installed->Find("coins"), before->Find("coins"));
    ASSERT_TRUE(installed->Find("heart"));
    EXPECT_TRUE(IsMagenta(SpritePixel(installed->Find("heart"))));

    // The next scene, of a story without icons, starts from the set before.
    std::filesystem::remove_all(h.StoryDir() / "sprites");
    h.scene().LoadScene("Story");
    h.StepUntilReady();
    EXPECT_EQ(SpriteSet::Default(), before);
    EXPECT_FALSE(SpriteSet::Default()->Find("Strength"));
    h.app.Scenes().UnloadAll();
    EXPECT_EQ(SpriteSet::Default(), before);
}

TEST(StorySprites, WithoutASheetTheDefaultSetServesAndOneInfoLineSaysSo) {
    const SpriteSetPtr before = SpriteSet::Default();
    StoryHarness h;
    h.settings.textTyping = false;
    h.WriteDefaultHeroes();
    h.WriteScript("S1E1", kScript);
    LogCapture log;
    ASSERT_TRUE(h.Load());
    ASSERT_TRUE(ShowNotice(h));

    EXPECT_TRUE(h.scene().spriteSheet->finished());
    EXPECT_FALSE(h.scene().spriteSheet->installed());
    EXPECT_EQ(SpriteSet::Default(), before);
    int sheetLines = 0;
    for (const LogLine& line : log.Lines()) {
        if (line.text.rfind("story sprites: ", 0) != 0) continue;
        ++sheetLines;
        EXPECT_EQ(line.level, LogLevel::Info) << line.text;
        EXPECT_NE(line.text.find("sprites/stats.json"), std::string::npos) << line.text;
    }
    EXPECT_EQ(sheetLines, 1);
    EXPECT_EQ(StatNotice(h).Layout().missingSprites, std::vector<std::string>{"Strength"});
    EXPECT_EQ(GreenPixels(h.app.Frame()), 0);
    h.Advance();
    EXPECT_EQ(h.ShownLine(), "Three.");
}

TEST(StorySprites, APictureOutsideTheStoryFolderIsRefused) {
    struct Case {
        const char* image;
        bool accepted;
    };
    const Case cases[] = {
        {"stats.png", true},
        {"../Sprites/STATS.png", true},  // inside the story folder; asset paths are lower case
        {"../../escape.png", false},
        {"../../Tale/sprites/stats.png", false},  // out and back in is still a way out
        {"%2e%2e/%2e%2e/escape.png", false},
        {"/escape.png", false},
        {"..\\..\\escape.png", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const SpriteSetPtr before = SpriteSet::Default();
        StoryHarness h;
        h.settings.textTyping = false;
        h.WriteDefaultHeroes();
        h.WriteStatSprites();
        // A picture where a climb out of the story folder would land.
        std::filesystem::copy_file(h.StoryDir() / "sprites" / "stats.png", h.StoryDir().parent_path() / "escape.png");
        Json sheet = FixtureSheet();
        sheet["image"] = c.image;
        WriteSheet(h, sheet);
        h.WriteScript("S1E1", kScript);
        LogCapture log;
        ASSERT_TRUE(h.Load());
        ASSERT_TRUE(ShowNotice(h));
        EXPECT_TRUE(h.scene().spriteSheet->finished());
        EXPECT_EQ(bool(h.scene().spriteSheet->installed()), c.accepted);
        EXPECT_EQ(SpriteSet::Default() == before, !c.accepted);
        EXPECT_EQ(log.Contains(LogLevel::Warning, "refused picture"), !c.accepted);
        EXPECT_EQ(StatNotice(h).Layout().missingSprites.empty(), c.accepted);
    }
}

TEST(StorySprites, IconsThatArriveAfterTheEpisodeStartedFillTheGapUntilTheyGo) {
    const SpriteSetPtr before = SpriteSet::Default();
    StoryHarness h;
    h.settings.textTyping = false;
    h.WriteDefaultHeroes();
    h.WriteScript("S1E1", kScript);
    ASSERT_TRUE(h.Load());
    ASSERT_TRUE(ShowNotice(h));
    ASSERT_EQ(StatNotice(h).Layout().missingSprites, std::vector<std::string>{"Strength"});
    EXPECT_EQ(GreenPixels(h.app.Frame()), 0);

    h.WriteStatSprites();
    {
        StorySpriteSheet late(*h.scene().loader);
        late.Load();
        ASSERT_TRUE(late.installed());
        h.Step();
        // The same text, not set again, lays out with the icon.
        EXPECT_TRUE(StatNotice(h).Layout().missingSprites.empty());
        EXPECT_GT(GreenPixels(h.app.Frame()), 100);
    }
    EXPECT_EQ(SpriteSet::Default(), before);
    h.Step();
    EXPECT_EQ(StatNotice(h).Layout().missingSprites, std::vector<std::string>{"Strength"});
    EXPECT_EQ(GreenPixels(h.app.Frame()), 0);
}

TEST(StorySprites, TwoLiveSheetsNeitherLeavesItsSpritesBehind) {
    enum class Order { NewestFirst, OldestFirst };
    for (Order order : {Order::NewestFirst, Order::OldestFirst}) {
        SCOPED_TRACE(order == Order::NewestFirst ? "newest first" : "oldest first");
        const SpriteSetPtr before = SpriteSet::Default();
        StoryHarness h;
        h.WriteDefaultHeroes();
        h.WriteScript("S1E1", kScript);
        ASSERT_TRUE(h.Load());
        LoadingService& loader = *h.scene().loader;

        h.WriteStatSprites();
        auto first = std::make_unique<StorySpriteSheet>(loader);
        first->Load();
        Json charm = FixtureSheet();
        charm["sprites"] = Json::object({{"Charm", charm["sprites"]["Heart"]}});
        WriteSheet(h, charm);
        auto second = std::make_unique<StorySpriteSheet>(loader);
        second->Load();
        ASSERT_TRUE(first->installed());
        ASSERT_TRUE(second->installed());
        // The second is laid over the set under the first, not over the first's sprites.
        EXPECT_EQ(SpriteSet::Default(), second->installed());
        EXPECT_TRUE(second->installed()->Find("Charm"));
        EXPECT_TRUE(second->installed()->Find("coins"));
        EXPECT_FALSE(second->installed()->Find("Strength"));

        const SpriteSetPtr secondSet = second->installed();
        if (order == Order::NewestFirst) {
            second.reset();
            EXPECT_EQ(SpriteSet::Default(), first->installed());  // the first still lives
            first.reset();
        } else {
            first.reset();
            EXPECT_EQ(SpriteSet::Default(), secondSet);
            second.reset();
        }
        EXPECT_EQ(SpriteSet::Default(), before);
    }
}

}  // namespace
}  // namespace lumen::test
