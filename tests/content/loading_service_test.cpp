// The loader end to end: counting and events, one download per path, the cache with its
// markers and picture sizes, fallbacks, the fatal network error and refused paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "content/asset_service.h"
#include "loading_fixture.h"
#include "platform/codec/png_codec.h"
#include "platform/debug_log.h"

namespace lumen {
namespace {

using namespace std::chrono_literals;

// Counts the loader's events. The handlers belong to one loader, so a test that makes a new one
// has to subscribe again, while the counters keep adding up across loaders.
class LoadingServiceTest : public test::LoadingFixture {
protected:
    void SetUp() override {
        LoadingFixture::SetUp();
        loader = MakeLoader();
        loader->OnPreloadComplete.Subscribe([this] { ++preloadEvents; });
        loader->OnAllAssetsLoaded.Subscribe([this] { ++allEvents; });
        loader->OnFatalNetworkError.Subscribe([this] { ++fatalEvents; });
    }
    /// Runs one set, all preloaded, and waits for the preload to complete.
    void RunSet(std::vector<AssetRequest> requests) {
        // The count from before the run lets a test call this repeatedly, each call waiting for a
        // completion of its own. A fatal error ends the wait too, as no preload event may follow
        // it.
        int before = preloadEvents;
        // Taken before the move below, after which the vector's size can no longer be relied on.
        int count = int(requests.size());
        loader->InitializeAssetRequests(std::move(requests), count);
        loader->StartPreload();
        ASSERT_TRUE(Pump([&] { return preloadEvents > before || fatalEvents > 0; }));
    }

    int preloadEvents = 0, allEvents = 0, fatalEvents = 0;
};

// The server has none of these files and answers 404. A missing file still counts as loaded,
// otherwise the preload would never complete, but it leaves nothing in the memory cache.
TEST_F(LoadingServiceTest, PreloadOfMissingFilesCompletesOnceAfterTheLast) {
    std::vector<AssetRequest> set = {
        {"sound/a.wav", AssetType::Audio}, {"sound/b.wav", AssetType::Audio}, {"music/c.wav", AssetType::Audio}};
    loader->InitializeAssetRequests(set, 3);
    loader->StartPreload();
    // All three are on their way before the queue has run even once.
    EXPECT_EQ(loader->downloadingSet().size(), 3u);
    ASSERT_TRUE(Pump([&] { return preloadEvents == 1; }));
    // One more turn of the queue would bring out a second, unwanted completion event.
    queue.RunPending();
    EXPECT_EQ(preloadEvents, 1);
    EXPECT_EQ(allEvents, 1);
    EXPECT_EQ(loader->assetsLoaded(), 3);
    EXPECT_FLOAT_EQ(loader->GetLoadingProgress(), 1.0f);
    EXPECT_TRUE(loader->downloadingSet().empty());
    EXPECT_TRUE(loader->assetCache().empty());
}

TEST_F(LoadingServiceTest, OnePathIsDownloadedOnceAndCountedForEveryRequest) {
    server.Put(Story("sound/door.wav"), "WAVEDATA");
    int callbacks = 0;
    auto count = [&](const LoadedAsset& a) { callbacks += a.IsBytes(); };
    // The two spellings differ only in case and come down to one lower-case path. Both requests
    // count towards progress, so assetsLoaded is 2, but there is one download and one callback.
    RunSet({{"Sound/Door.wav", AssetType::Audio, count}, {"sound/door.wav", AssetType::Audio, count}});
    EXPECT_EQ(server.Hits(Story("sound/door.wav")), 1);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(loader->assetsLoaded(), 2);
    ASSERT_TRUE(loader->GetAsset("sound/door.wav").Bytes());

    // Loaded before in this scene: counted at once, no callback, no download.
    RunSet({{"sound/door.wav", AssetType::Audio, count}});
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(server.Hits(Story("sound/door.wav")), 1);
    EXPECT_EQ(preloadEvents, 2);
}

TEST_F(LoadingServiceTest, PicturesUseTheNameOfTheGraphicsSetting) {
    bool high = true;
    ContentSettings settings;
    // The lambda reads the local by reference, so changing it later changes the setting without
    // installing it again.
    settings.textureSetting = [&] { return high; };
    ContentSettings::Installation installed(settings);
    server.Put(Story("background/forest_d1024.png"), "BIG-PICTURE");
    server.Put(Story("background/forest_d512.png"), "SMALL-PICTURE");
    RunSet({{"background/forest.png", AssetType::Texture}});
    EXPECT_EQ(server.Hits(Story("background/forest_d1024.png")), 1);
    EXPECT_EQ(test::AsString(testing::ReadBytes(Cached("Nightchime/background/forest_d1024.png"))), "BIG-PICTURE");
    // The size suffix is part of the name at the server and on disk only; in memory the picture is
    // found under the path that was requested.
    EXPECT_EQ(test::AsString(*loader->GetAsset("background/forest.png").Bytes()), "BIG-PICTURE");

    high = false;
    // A fresh loader has no picture in memory and must look again, now for the d512 name. The
    // d1024 file in the same data folder must not be taken for it.
    loader = MakeLoader();
    loader->OnPreloadComplete.Subscribe([this] { ++preloadEvents; });
    RunSet({{"background/forest.png", AssetType::Texture}});
    EXPECT_EQ(server.Hits(Story("background/forest_d512.png")), 1);
    EXPECT_EQ(test::AsString(*loader->GetAsset("background/forest.png").Bytes()), "SMALL-PICTURE");
}

TEST_F(LoadingServiceTest, MissingFileLeavesAMarkerThatLaterRunsTrustBeforeTheFallback) {
    server.Put(Story("characters/main/body/a_d1024.png"), "FALLBACK-BODY");
    std::string loaded;
    auto request = [&] {
        return AssetRequest(
            "characters/main/body/a/x.png", AssetType::Texture,
            [&](const LoadedAsset& a) { loaded = test::AsString(*a.Bytes()); }, "Characters/Main/Body/A.png");
    };
    // The primary is not at the server, so the loader turns to the fallback, whose path is put in
    // lower case and given the size suffix: Characters/Main/Body/A.png is fetched as a_d1024.png.
    RunSet({request()});
    EXPECT_EQ(loaded, "FALLBACK-BODY");
    // The bytes are kept under the path they came from, so asking for the primary still finds
    // nothing.
    EXPECT_TRUE(loader->GetAsset("characters/main/body/a.png").Bytes());
    EXPECT_FALSE(loader->GetAsset("characters/main/body/a/x.png"));
    auto marker = testing::ReadBytes(Cached("Nightchime/characters/main/body/a/x_d1024.png"));
    // The marker is a file of a single zero byte in the place where the primary would have been
    // cached.
    EXPECT_EQ(marker, std::vector<uint8_t>{0});

    // A later run: the marker answers for the primary, the cached fallback for the rest.
    server.ResetCounters();
    // Cleared so that the check below cannot pass on the text left by the first run.
    loaded.clear();
    loader = MakeLoader();
    loader->OnPreloadComplete.Subscribe([this] { ++preloadEvents; });
    RunSet({request()});
    EXPECT_EQ(loaded, "FALLBACK-BODY");
    // No request at all: neither the primary nor the fallback is asked for again, since the data
    // folder outlives the loader.
    EXPECT_EQ(server.TotalHits(), 0);
}

TEST_F(LoadingServiceTest, ForceOnlineIgnoresTheCachedCopyTextBecomesATextAsset) {
    server.Put(Story("heroes.json"), R"({"version":1})");
    std::string text;
    auto heroes = [&] {
        return AssetRequest(
            "heroes.json", AssetType::Text, [&](const LoadedAsset& a) { text = a.IsText() ? a.Text()->text : "?"; }, "",
            true);
    };
    RunSet({heroes()});
    EXPECT_EQ(text, R"({"version":1})");
    server.Put(Story("heroes.json"), R"({"version":2})");
    // The new loader has nothing in memory, so version 1 could only come from the copy on disk.
    // Two hits and version 2 show that the server was asked in spite of it.
    loader = MakeLoader();
    loader->OnPreloadComplete.Subscribe([this] { ++preloadEvents; });
    RunSet({heroes()});
    EXPECT_EQ(text, R"({"version":2})");
    EXPECT_EQ(server.Hits(Story("heroes.json")), 2);
}

// Four bytes are too few to be taken as content. The callback is not run, and the cache gets the
// same one-byte marker as for a missing file, which keeps the second loader from asking the server
// again.
TEST_F(LoadingServiceTest, ShortFilesYieldNothingAndAreNotDownloadedAgain) {
    server.Put(Story("text/s1e1.tsv"), "abcd");
    bool called = false;
    auto request = [&] {
        return AssetRequest("text/s1e1.tsv", AssetType::Text, [&](const LoadedAsset&) { called = true; });
    };
    RunSet({request()});
    EXPECT_FALSE(called);
    EXPECT_EQ(testing::ReadBytes(Cached("Nightchime/text/s1e1.tsv")), std::vector<uint8_t>{0});
    loader = MakeLoader();
    loader->OnPreloadComplete.Subscribe([this] { ++preloadEvents; });
    RunSet({request()});
    EXPECT_FALSE(called);
    EXPECT_EQ(server.Hits(Story("text/s1e1.tsv")), 1);
}

TEST_F(LoadingServiceTest, UnreachableServerStopsTheLoaderOnceForAllFetches) {
    LogCapture log;
    for (const char* p : {"sound/a.wav", "sound/b.wav", "sound/c.wav"}) server.SetFault(Story(p), {.status = 500});
    server.Put(Story("sound/ok.wav"), "fine-bytes");
    bool called = false;
    auto flag = [&](const LoadedAsset&) { called = true; };
    // The count of 3 leaves late.wav outside the preload, waiting in the queue, so the test can
    // see that a fatal error empties the queue.
    loader->InitializeAssetRequests({{"sound/a.wav", AssetType::Audio, flag},
                                     {"sound/b.wav", AssetType::Audio, flag},
                                     {"sound/c.wav", AssetType::Audio, flag},
                                     {"sound/late.wav", AssetType::Audio, flag}},
                                    3);
    loader->StartPreload();
    ASSERT_TRUE(Pump([&] { return fatalEvents > 0; }));
    // The other downloads may still be running when the event comes. Waiting for them and then
    // running the queue delivers their results, which must neither raise a second event nor count
    // as loaded.
    ASSERT_TRUE(Pump([&] { return AssetDownloaderService::InFlight() == 0; }));
    queue.RunPending();
    EXPECT_EQ(fatalEvents, 1);
    EXPECT_TRUE(loader->fatalNetworkError());
    EXPECT_EQ(preloadEvents, 0);
    EXPECT_EQ(loader->assetsLoaded(), 0);
    EXPECT_TRUE(loader->loadQueue().empty());
    // The download that stopped the loader was tried four times; the others were cut short.
    int most = 0;
    for (const char* p : {"sound/a.wav", "sound/b.wav", "sound/c.wav"}) {
        EXPECT_LE(server.Hits(Story(p)), 4);
        most = std::max(most, server.Hits(Story(p)));
    }
    // At least one download has to use up its four attempts, since that is what stops the loader;
    // which of the three it is depends on timing.
    EXPECT_EQ(most, 4);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Server can not be reached more than 5 times, when downloading ("));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Primary asset load failed ("));

    // From now on nothing is fetched or counted.
    loader->InitializeAssetRequests({{"sound/ok.wav", AssetType::Audio, flag}}, 1);
    loader->StartPreload();
    loader->StartBackgroundLoading();
    // Gives a request that was wrongly started the time to show itself before the checks.
    queue.WaitAndRun(50);
    EXPECT_FALSE(called);
    EXPECT_EQ(server.Hits(Story("sound/ok.wav")), 0);
    EXPECT_EQ(loader->assetsLoaded(), 0);
    EXPECT_EQ(fatalEvents, 1);
}

TEST_F(LoadingServiceTest, PathsLeavingTheCacheAreRefusedAndCountedClimbsToTheGlobalRootWork) {
    LogCapture log;
    server.Put(Global("profile/achievements/7_d1024.png"), "ICON-BYTES");
    int callbacks = 0;
    auto count = [&](const LoadedAsset&) { ++callbacks; };
    // The first four are refused: two climb too far, with slashes or backslashes, one is absolute
    // and one holds a null character, which needs the explicit length 7 to get into the string.
    // Each logs one error and still counts as loaded, so the preload completes with 5. The last
    // climbs a single level, from the story folder to the global root, and is the only one to
    // reach the server.
    RunSet({{"../../../etc/passwd", AssetType::Text, count},
            {"/etc/hosts", AssetType::Text, count},
            {"sound\\..\\..\\x.wav", AssetType::Audio, count},
            {std::string("a\0b.wav", 7), AssetType::Audio, count},
            {"../profile/achievements/7.png", AssetType::Texture, count}});
    EXPECT_EQ(loader->assetsLoaded(), 5);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 4u);
    EXPECT_EQ(server.TotalHits(), 1);
    EXPECT_TRUE(std::filesystem::exists(Cached("profile/achievements/7_d1024.png")));
    EXPECT_FALSE(std::filesystem::exists(data.path() / "etc"));
}

TEST_F(LoadingServiceTest, BackgroundLoadingStartsOneRequestPerFrame) {
    std::vector<AssetRequest> set;
    for (int i = 0; i < 5; ++i) set.emplace_back("sound/s" + std::to_string(i) + ".wav", AssetType::Audio);
    // One of the five is preloaded, which leaves four in the queue for the background.
    loader->InitializeAssetRequests(set, 1);
    loader->StartPreload();
    ASSERT_TRUE(Pump([&] { return preloadEvents == 1; }));
    EXPECT_EQ(loader->loadQueue().size(), 4u);
    loader->StartBackgroundLoading();
    // The first background request starts inside the call itself, so the queue drops from 4 to 3
    // before any frame has passed.
    EXPECT_EQ(loader->loadQueue().size(), 3u);
    // Each turn of the main-thread queue is one frame.
    for (size_t left = 2;; --left) {
        queue.RunPending();
        EXPECT_EQ(loader->loadQueue().size(), left);
        if (left == 0) break;
    }
    ASSERT_TRUE(Pump([&] { return allEvents == 1; }));
    EXPECT_EQ(loader->assetsLoaded(), 5);
}

TEST_F(LoadingServiceTest, CacheThatCannotBeWrittenStillGivesTheBytes) {
    LogCapture log;
    // A file where the story folder should be.
    std::filesystem::create_directories(data.path() / "game_cache");
    // An ordinary file of that name keeps the folder from being created, so every write for this
    // story fails. The downloaded bytes must still reach the callback, and a cache failure must
    // not be treated as a network error.
    std::ofstream(data.path() / "game_cache" / "Nightchime") << "in the way";
    server.Put(Story("music/theme.wav"), "MUSIC-BYTES");
    std::string got;
    RunSet({{"music/theme.wav", AssetType::Audio, [&](const LoadedAsset& a) { got = test::AsString(*a.Bytes()); }}});
    EXPECT_EQ(got, "MUSIC-BYTES");
    EXPECT_EQ(fatalEvents, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cache: cannot"));
}

TEST_F(LoadingServiceTest, EmptySetCompletesAtOnce) {
    loader->InitializeAssetRequests({}, 0);
    loader->StartPreload();
    // Both events are raised inside StartPreload, without a turn of the queue. Progress with
    // nothing requested is 0, not the result of dividing zero by zero.
    EXPECT_EQ(preloadEvents, 1);
    EXPECT_EQ(allEvents, 1);
    EXPECT_FLOAT_EQ(loader->GetLoadingProgress(), 0.0f);
}

TEST_F(LoadingServiceTest, NewLoaderEmptiesTheCurrentOnesCache) {
    server.Put(Story("items/ring_d1024.png"), "RING-BYTES");
    RunSet({{"items/ring.png", AssetType::Texture}});
    EXPECT_EQ(LoadingService::singleton, loader.get());
    // Making a loader installs it as the singleton and empties the cache of the one before,
    // although that loader is still alive.
    auto second = MakeLoader();
    EXPECT_EQ(LoadingService::singleton, second.get());
    EXPECT_TRUE(loader->assetCache().empty());
    second.reset();
    // Destroying the current loader leaves no singleton; the older one does not step back in.
    EXPECT_EQ(LoadingService::singleton, nullptr);
}

}  // namespace
}  // namespace lumen
