// Every file the demo's frames, wardrobe and profile ask for is in the generated folder, in the
// sizes the loader asks for, and decodes as what it is loaded as.
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/asset_request_builder.h"
#include "demo_fixture.h"
#include "platform/ui/sprite_set.h"
#include "state/game_state_model.h"
#include "story/macros.h"
#include "story/text_utils.h"

namespace lumen::demo_test {
namespace {

namespace fs = std::filesystem;

// Derives the file requests the game would make from the demo's scripts, wardrobe and profile, and
// passes them to ExpectServed along with the folder they belong to. Episode and wardrobe requests
// come from AssetRequestBuilder, so they follow the loader's own naming, while profile pictures
// are named here from the JSON. The fixture loads the character list first because the builder
// works with the game state. A last test looks at the pixels of the stat icons.
class DemoAssets : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can count on
        // a loaded list.
        ASSERT_TRUE(state_.LoadCharacterList(ReadFileIfAny(StoryDir() / "heroes.json").value_or("")));
    }
    GameStateModel state_;
};

TEST_F(DemoAssets, EveryFileTheFramesNameIsServedAndDecodes) {
    std::set<AssetType> kinds;
    for (const std::string& tag : EpisodeTags()) {
        SCOPED_TRACE(tag);
        FrameList frames = BuildEpisode(EpisodeScript(tag));
        auto requests = AssetRequestBuilder::BuildRequestsFromFrames(frames, 0, &state_, false);
        // What episode loading asks for besides the frames' assets.
        requests.emplace_back("heroes.json", AssetType::Text);
        requests.emplace_back("Text/" + tag + ".ink", AssetType::Text);
        requests.emplace_back("Text/" + tag + ".tsv", AssetType::Text);
        // Guards against a script that yields hardly any frames, which would let the loop below
        // pass with little to check. The three texts added above are included.
        EXPECT_GT(requests.size(), 25u);
        for (const AssetRequest& request : requests) {
            // A frame without a sound of its own keeps the "nothing said" value, and the
            // builder still asks for it; the server's 404 makes it play nothing.
            if (request.Path == "sound/none.wav") continue;
            // Collected over all episodes, so a single episode need not use every kind. The
            // skipped placeholder sound does not count.
            kinds.insert(request.Type);
            ExpectServed(StoryDir(), request);
        }
    }
    EXPECT_EQ(kinds.size(), 4u) << "pictures, sounds, videos and texts";
}

TEST_F(DemoAssets, EveryLookTheWardrobeCanShowIsServed) {
    // The wardrobe offers what the scripts unlock with "O" tags, on the player's character.
    clothingCharData unlocked;
    for (const std::string& tag : EpisodeTags()) {
        for (const auto& frame : BuildEpisode(EpisodeScript(tag))) {
            for (const auto& macro : frame->macroses) {
                // The cast gives null for other macros, which are passed over.
                if (auto* open = dynamic_cast<OpenClothesMacros*>(macro.get())) {
                    clothingItemData item;
                    item.showName = open->showName;
                    item.path = open->clothing;
                    // All episodes fill the same wardrobe, so the requests below cover everything
                    // a player could have unlocked by the end.
                    EXPECT_TRUE(unlocked.AddDataToLayer(open->layer, item)) << open->layer;
                }
            }
        }
    }
    Character* main = state_.GetCharacterByPath("Main");
    ASSERT_NE(main, nullptr);
    auto requests = AssetRequestBuilder::BuildRequestsFromMainClothes(*main, unlocked);
    EXPECT_GE(requests.size(), 7u);
    for (const AssetRequest& request : requests) ExpectServed(StoryDir(), request);
    // Requested separately, as it is a text and not a look the builder derives from the clothes.
    ExpectServed(StoryDir(), AssetRequest("Text/wardrobe.tsv", AssetType::Text));
}

TEST(DemoProfileAssets, EveryElementAndBadgePictureIsServed) {
    Json profile = ReadJson(GlobalDir() / "profile" / "profile.json");
    int pictures = 0;
    // Pairs the JSON list with its folder: an element of "Icons" with path "a" becomes
    // "profile/icons/a.png".
    for (const auto& [list, folder] :
         {std::pair{"Icons", "icons"}, std::pair{"Borders", "borders"}, std::pair{"Tickets", "tickets"}}) {
        for (const Json& element : profile.value(list, Json::array())) {
            ExpectServed(GlobalDir(),
                         AssetRequest(std::string("profile/") + folder + "/" + element.value("path", "") + ".png",
                                      AssetType::Texture));
            ++pictures;
        }
    }
    for (const Json& category : profile.value("UserAchievements", Json::array())) {
        for (const Json& a : category.value("Achievements", Json::array())) {
            ExpectServed(GlobalDir(),
                         AssetRequest("profile/achievements/" + a.value("IconPath", "") + ".png", AssetType::Texture));
            ++pictures;
        }
    }
    // Missing lists read as empty arrays and would pass unnoticed, so the total over both loops
    // has to reach a minimum.
    EXPECT_GE(pictures, 15);
}

TEST(DemoSprites, EveryStatHasAnInlineIcon) {
    auto set = SpriteSet::Load((StoryDir() / "sprites" / "stats.json").string());
    ASSERT_TRUE(set) << set.error();
    Json menu = ReadJson(GlobalDir() / "menu.json");
    int stats = 0;
    for (const Json& story : menu.value("StoryData", Json::array())) {
        for (const Json& stat : story.value("StoryStats", Json::array())) {
            // Sprites are looked up by the stat's variable name, so the sheet and menu.json must
            // spell it alike.
            SpritePtr sprite = (*set)->Find(stat.value("variableName", ""));
            ASSERT_NE(sprite, nullptr) << stat.value("variableName", "");
            // Not an empty cell of the sheet.
            int opaque = 0;
            for (int y = sprite->y; y < sprite->y + sprite->height; ++y) {
                for (int x = sprite->x; x < sprite->x + sprite->width; ++x) {
                    // Adds 1 when the pixel's alpha, its fourth byte, is above 128. Rows are as
                    // wide as the whole sheet, not the sprite: in a sheet 64 wide, x = 2 and y = 1
                    // lead to byte (64 + 2) * 4 + 3 = 267.
                    opaque +=
                        sprite->image->pixels[(size_t(y) * size_t(sprite->image->width) + size_t(x)) * 4 + 3] > 128;
                }
            }
            // More than an eighth of the cell must be opaque: over 128 pixels for a 32 by 32
            // sprite.
            EXPECT_GT(opaque, sprite->width * sprite->height / 8);
            ++stats;
        }
    }
    // Also fails when the story or stat lists are missing and the loops never ran.
    EXPECT_EQ(stats, 3);
}

}  // namespace
}  // namespace lumen::demo_test
