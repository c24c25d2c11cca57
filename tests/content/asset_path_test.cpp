// Path rules: bounds, picture-size names, lower case, and where a request's two sources are.
#include <gtest/gtest.h>

#include "content/asset_cache_service.h"
#include "content/asset_path.h"
#include "content/asset_request.h"
#include "content/content_settings.h"

namespace lumen {
namespace {

// Each row pairs an input with its normal form, or with nullopt when it has none. A ".." may
// cancel a folder before it, so "a/b/../../c" gives "c", but it may not climb above the start. A
// path that cancels out to nothing, such as "a/..", is refused like an empty one. Only a segment
// that is exactly ".." climbs, so "..x" is an ordinary name.
TEST(AssetPath, NormalizeKeepsPathsInsideTheirRoot) {
    struct Case {
        std::string in;
        std::optional<std::string> out;
    } cases[] = {
        {"background/forest.png", "background/forest.png"},
        {"a/./b//c.png", "a/b/c.png"},
        {"story/../profile/icons/x.png", "profile/icons/x.png"},
        {"a/b/../../c", "c"},
        {"../x.png", std::nullopt},
        {"a/../../x.png", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"a\\..\\..\\x", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"", std::nullopt},
        {"a/..", std::nullopt},
        {"..", std::nullopt},
        {"..x/y", "..x/y"},
        // As a server that decodes the URL path would read them.
        {"%2e%2e/x", std::nullopt},
        {"a/%2E%2e/b", "b"},
        {"a/%2e/b", "a/b"},
        {"..%2f..%2fetc", std::nullopt},
        {"a%5cb", std::nullopt},
        {"a%00b", std::nullopt},
        {"100%/x%", "100%/x%"},
    };
    // The row with a zero byte gives its length, 3, because without it the string would end at "a"
    // and test nothing. A percent sign that starts no valid escape stays as it is, as in
    // "100%/x%".
    for (const auto& c : cases) EXPECT_EQ(AssetPath::Normalize(c.in), c.out) << c.in;
}

// The limit applies to the joined path, not to the part inside the story folder. One ".." cancels
// "Nightchime" and lands in the global root or in another story; a second one has nothing left to
// cancel.
TEST(AssetPath, StoryFilesMayClimbToTheGlobalRootButNoFurther) {
    EXPECT_EQ(AssetPath::StoryRelative("Nightchime", "background/a.png"), "Nightchime/background/a.png");
    EXPECT_EQ(AssetPath::StoryRelative("Nightchime", "../profile/achievements/7.png"), "profile/achievements/7.png");
    EXPECT_EQ(AssetPath::StoryRelative("Nightchime", "../Other/background/k.png"), "Other/background/k.png");
    EXPECT_EQ(AssetPath::StoryRelative("Nightchime", "../../x"), std::nullopt);
    // The story name goes through the same check, so a bad name is refused even with a harmless
    // file.
    EXPECT_EQ(AssetPath::StoryRelative("..", "x.png"), std::nullopt);
    EXPECT_EQ(AssetPath::StoryRelative("Nightchime", "/x.png"), std::nullopt);
    // An empty story name means the global root, and no leading slash may appear.
    EXPECT_EQ(AssetPath::StoryRelative("", "menu.json"), "menu.json");
}

TEST(AssetPath, PictureSizeNamesReplaceEveryPng) {
    EXPECT_EQ(AssetPath::WithPictureSize("background/forest.png", true), "background/forest_d1024.png");
    EXPECT_EQ(AssetPath::WithPictureSize("background/forest.png", false), "background/forest_d512.png");
    // The suffix goes in before every ".png", even one inside a folder name, so code that builds
    // names elsewhere must do the same.
    EXPECT_EQ(AssetPath::WithPictureSize("a.png/b.png", false), "a_d512.png/b_d512.png");
    EXPECT_EQ(AssetPath::WithPictureSize("music/x.wav", true), "music/x.wav");
}

TEST(AssetPath, RequestPathsAreLowerCasedFallbacksKeptAsGiven) {
    AssetRequest request("Characters/Main/Body/A.png", AssetType::Texture, {}, "Characters/Main/Body.png");
    EXPECT_EQ(request.Path, "characters/main/body/a.png");
    EXPECT_EQ(request.FallbackPath, "Characters/Main/Body.png");
    // Lower-casing has to handle letters outside ASCII, which a byte by byte conversion would
    // leave alone.
    EXPECT_EQ(AssetPath::Lower("Фон/ЛЕС.png"), "фон/лес.png");
}

TEST(AssetCacheService, StoryLocationLowerCasesTheUrlFolderOnly) {
    AssetCacheService cache("/data");
    auto story = cache.StoryLocation("http://h/assets/release/lumenhall/", "Nightchime", "background/a.png");
    ASSERT_TRUE(story);
    EXPECT_EQ(story->Url(), "http://h/assets/release/lumenhall/nightchime/background/a.png");
    EXPECT_EQ(story->LocalFile(), "/data/game_cache/Nightchime/background/a.png");
    // Sizing changes the URL and the local file together, so the two sizes never share a cached
    // file.
    auto sized = story->Sized(true);
    EXPECT_EQ(sized.Url(), "http://h/assets/release/lumenhall/nightchime/background/a_d1024.png");
    EXPECT_EQ(sized.LocalFile(), "/data/game_cache/Nightchime/background/a_d1024.png");

    auto global = cache.StoryLocation("http://h/r/", "Nightchime", "../profile/icons/i.png");
    ASSERT_TRUE(global);
    EXPECT_EQ(global->Url(), "http://h/r/profile/icons/i.png");
    EXPECT_EQ(global->LocalFile(), "/data/game_cache/profile/icons/i.png");

    auto menu = cache.GlobalLocation("http://h/r/", "menu.json");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->LocalFile(), "/data/game_cache/menu.json");
    EXPECT_FALSE(cache.StoryLocation("http://h/r/", "Nightchime", "../../secret"));
    EXPECT_FALSE(cache.GlobalLocation("http://h/r/", "../secret"));

    ContentSettings developer;
    developer.useLocalPath = true;
    developer.localPath = "/dev/assets";
    // The cache was made before these settings were installed and still answers by them, so it
    // looks them up at the call. The local root then replaces both "/data" and "game_cache".
    ContentSettings::Installation installed(developer);
    auto local = cache.StoryLocation("http://h/r/", "Nightchime", "text/s1e1.ink");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->LocalFile(), "/dev/assets/Nightchime/text/s1e1.ink");
}

}  // namespace
}  // namespace lumen
