// Typed access: decoding once per path, the candidate chains, single pictures.
#include <gtest/gtest.h>

#include "content/asset_service.h"
#include "content/mjpeg_holder.h"
#include "loading_fixture.h"
#include "platform/codec/jpeg_codec.h"
#include "platform/codec/png_codec.h"
#include "platform/debug_log.h"

namespace lumen {
namespace {

// Each test puts files on the fixture's server, preloads them through Load and then asks
// AssetService or the loader for typed assets. Pictures are stored on the server under their
// "_d1024" names, while requests and look-ups use the plain path; the loader adds the size.
class AssetServiceTest : public test::LoadingFixture {
protected:
    void SetUp() override {
        LoadingFixture::SetUp();
        loader = MakeLoader();
    }
    // Tests choose a different size for each picture, so the width alone tells which file a
    // look-up found.
    std::string Png(int w, int h) { return test::AsString(*PngCodec::Encode(test::MakePicture(w, h))); }
    void Load(std::vector<AssetRequest> requests) {
        bool done = false;
        // The subscription comes before the start, so that the completion cannot be missed.
        auto id = loader->OnPreloadComplete.Subscribe([&] { done = true; });
        // The count is taken before the vector is moved: inside the call it could be read after
        // the move and give zero.
        int n = int(requests.size());
        loader->InitializeAssetRequests(std::move(requests), n);
        loader->StartPreload();
        ASSERT_TRUE(Pump([&] { return done; }));
        // The handler refers to a local variable, so it must be gone before this function returns,
        // or the next preload would write to a dead one.
        loader->OnPreloadComplete.Unsubscribe(id);
    }
};

TEST_F(AssetServiceTest, FaceFoundThroughAFallbackAtItsSecondAndThirdCandidate) {
    // There is no make-up picture for either face. The file of width 2 can only reach the caller
    // through the first request's fallback, and that of width 3 through the second's.
    server.Put(Story("characters/main/face/a/smile_d1024.png"), Png(2, 2));
    server.Put(Story("characters/main/face/wink_d1024.png"), Png(3, 3));
    // As the request builder asks for them: make-up face, then plain face, each with a fallback.
    Load({{"characters/main/face/a/m/smile.png", AssetType::Texture, {}, "characters/main/face/a/smile.png"},
          {"characters/main/face/a/wink.png", AssetType::Texture, {}, "characters/main/face/wink.png"}});
    AssetService assets;
    auto smile = assets.GetCharacterFace("Main", "Smile", "A", "M");
    ASSERT_TRUE(smile);
    EXPECT_EQ(smile->width, 2);
    auto wink = assets.GetCharacterFace("MAIN", "wink", "a", "m");
    ASSERT_TRUE(wink);
    EXPECT_EQ(wink->width, 3);
    EXPECT_FALSE(assets.GetCharacterFace("main", "cry", "a", "m"));
    // Decoded once: every caller shares the picture.
    EXPECT_EQ(assets.GetCharacterFace("main", "smile", "a", "m"), smile);
}

// A decoded picture that nothing holds any more leaves the decoded cache when another is
// decoded; one still held stays shared, and one asked for again is decoded again, the same.
TEST_F(AssetServiceTest, APictureNothingHoldsIsReleasedWhenAnotherIsDecoded) {
    for (const char* name : {"one", "two", "three"})
        server.Put(Story(std::string("background/") + name + "_d1024.png"), Png(3, 2));
    Load({{"background/one.png", AssetType::Texture},
          {"background/two.png", AssetType::Texture},
          {"background/three.png", AssetType::Texture}});
    auto texture = [&](const char* path) { return std::get<ImagePtr>(loader->GetAsset(path, AssetType::Texture)); };
    ImagePtr held = texture("background/one.png");
    // The pixels are copied because the picture itself is let go at the end of this line; the copy
    // is compared with the second decoding below.
    std::vector<uint8_t> pixels = texture("background/two.png")->pixels;  // shown once, let go
    // Letting go does not remove a picture at once: "two" is still counted next to "one" until the
    // next decoding.
    EXPECT_EQ(loader->assetCompiledCache().size(), 2u);
    // Decoding "three" triggers the clean-up. It removes "two", which nobody holds, and keeps
    // "one", which is held above.
    ImagePtr third = texture("background/three.png");
    EXPECT_EQ(loader->assetCompiledCache().count("background/two.png"), 0u);
    EXPECT_EQ(texture("background/one.png"), held);
    ImagePtr again = texture("background/two.png");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixels, pixels);
    // All three pictures are held by variables now, so the last decoding had nothing to remove.
    EXPECT_EQ(loader->assetCompiledCache().size(), 3u);
}

TEST_F(AssetServiceTest, EachLookUpBuildsItsPaths) {
    const char* files[] = {"characters/hero/body/slim/sit",
                           "characters/hero/hair/long",
                           "characters/hero/trinkets/ring",
                           "characters/hero/clothes/coat",
                           "characters/hero/scar/cheek",
                           "background/forest",
                           "items/key"};
    std::vector<AssetRequest> requests;
    for (const char* f : files) {
        server.Put(Story(std::string(f) + "_d1024.png"), Png(4, 2));
        requests.emplace_back(std::string(f) + ".png", AssetType::Texture);
    }
    Load(requests);
    AssetService assets;
    EXPECT_TRUE(assets.GetCharacterBody("Hero", "Slim", "Sit"));
    EXPECT_FALSE(assets.GetCharacterBody("Hero", "Slim", "Stand"));
    // Only the plain "hair/long" was loaded. The getter goes on to it when the more specific
    // picture is missing, whereas the check in the next line answers for that specific one alone,
    // so the two may disagree.
    EXPECT_TRUE(assets.GetCharacterHair("hero", "Long", "Curly"));   // second candidate
    EXPECT_FALSE(assets.HasCharacterHair("hero", "Long", "Curly"));  // first only
    EXPECT_TRUE(assets.GetCharacterTrinkets("hero", "RING"));
    EXPECT_TRUE(assets.GetCharacterClothing("hero", "coat"));
    EXPECT_TRUE(assets.GetCharacterScars("hero", "cheek"));
    EXPECT_TRUE(assets.GetGameItem("Key"));
    auto sprite = assets.GetBackgroundSprite("Forest");
    ASSERT_TRUE(sprite);
    // The sprite takes its size from the picture, while the pivot and the scale are fixed values.
    EXPECT_EQ(sprite->width, 4);
    EXPECT_EQ(sprite->height, 2);
    EXPECT_FLOAT_EQ(sprite->pivotX, 0.5f);
    EXPECT_FLOAT_EQ(sprite->pixelsPerUnit, 100.0f);
}

TEST_F(AssetServiceTest, AudioIsLookedForInSoundMusicThenVideo) {
    test::WavSpec shape;
    shape.samples = {100, -50};
    auto wav = test::AsString(test::MakeWav(shape));
    server.Put(Story("video/intro.wav"), wav);
    // The clip exists under music and video but not under sound. The video one is requested first,
    // so finding the music one shows that the folder order decides and not the order of loading.
    server.Put(Story("music/intro.wav"), wav);
    server.Put(Story("video/only.wav"), wav);
    Load({{"video/intro.wav", AssetType::Audio},
          {"music/intro.wav", AssetType::Audio},
          {"video/only.wav", AssetType::Audio}});
    AssetService assets;
    auto intro = assets.GetAudioClip("Intro");
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->name, "music/intro.wav");
    // The sample 100 comes back as 1.0, because the loudest sample of the clip is brought up to
    // full scale.
    EXPECT_FLOAT_EQ(intro->samples[0], 1.0f);
    EXPECT_EQ(assets.GetAudioClip("only")->name, "video/only.wav");
    EXPECT_FALSE(assets.GetAudioClip("none"));
}

TEST_F(AssetServiceTest, BadBytesAreReportedAndGiveNothing) {
    LogCapture log;
    // The header starts correctly with "RIFF", and the check fails only at the next mark, where
    // "JUNK" stands in place of "WAVE".
    server.Put(Story("sound/broken.wav"), "RIFFxxxxJUNKJUNK");
    server.Put(Story("background/broken_d1024.png"), "not a picture at all");
    // Preloading completes even with these files, since it only fetches bytes. The failure shows
    // when a typed asset is asked for, and the log then names the requested path without the size
    // suffix.
    Load({{"sound/broken.wav", AssetType::Audio}, {"background/broken.png", AssetType::Texture}});
    AssetService assets;
    EXPECT_FALSE(assets.GetAudioClip("broken"));
    EXPECT_FALSE(assets.GetBackgroundSprite("broken"));
    EXPECT_TRUE(
        log.Has(LogLevel::Error, "Проблемы с файлом sound/broken.wav причина  - Invalid WAV file: missing 'WAVE'"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "Проблемы с файлом background/broken.png причина  - unknown picture format"));
}

TEST_F(AssetServiceTest, VideoStreamIsHeldOverTheLoadedBytes) {
    std::string stream;
    // The stream is simply three JPEG pictures one after another, with nothing between them;
    // Frames has to find where each one ends.
    for (int i = 0; i < 3; ++i) stream += test::AsString(*JpegCodec::Encode(test::SolidPicture(8, 8, 10, 10, 10)));
    server.Put(Story("video/intro.mjpeg"), stream);
    Load({{"video/intro.mjpeg", AssetType::FrameSequence}});
    AssetService assets;
    auto holder = assets.GetMJPEGSequence("Intro");
    ASSERT_TRUE(holder);
    // The holder must share the loaded bytes, not copy them, so the same pointer is expected.
    EXPECT_EQ(holder->mjpegFile, loader->GetAsset("video/intro.mjpeg").Bytes());
    int frames = 0;
    // Each piece is decoded as well as counted, so a cut in the wrong place would lower the total.
    for (auto frame : holder->Frames()) frames += JpegCodec::Decode(frame).ok();
    EXPECT_EQ(frames, 3);
    // Text assets and unknown paths give nothing typed.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(loader->GetAsset("video/intro.mjpeg", AssetType::Text)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(loader->GetAsset("video/none.mjpeg", AssetType::FrameSequence)));
}

TEST_F(AssetServiceTest, SpecificTextureArrivesForEveryCallerEvenWhileItsPathIsLoading) {
    // The delay keeps the first download running while the second call is made.
    server.SetDelayForAll(std::chrono::milliseconds(30));
    server.Put(Global("profile/icons/star_d1024.png"), Png(5, 1));
    std::vector<ImagePtr> got;
    // The "../" leaves the story folder, which is why the file was put among the global ones.
    // "Star" and "star" become the same path, so the second call joins the first.
    loader->LoadSpecificTexture("../profile/icons/Star.png", [&](ImagePtr p) { got.push_back(p); });
    loader->LoadSpecificTexture("../profile/icons/star.png", [&](ImagePtr p) { got.push_back(p); });
    ASSERT_TRUE(Pump([&] { return got.size() == 2; }));
    EXPECT_NE(got[0], got[1]);  // each call decodes its own picture
    EXPECT_EQ(got[1]->width, 5);
    // One download serves both callers, although each gets a picture of its own.
    EXPECT_EQ(server.TotalHits(), 1);
    // Cached bytes: decoded and handed over at once.
    loader->LoadSpecificTexture("../profile/icons/star.png", [&](ImagePtr p) { got.push_back(p); });
    // Nothing is pumped between the call and this check, so the callback must have run before the
    // call returned.
    EXPECT_EQ(got.size(), 3u);
    // The third call found its bytes in the cache and does not add to the count.
    EXPECT_EQ(loader->assetsLoaded(), 2);
    // Pictures loaded this way belong to their callers and never enter the shared decoded cache.
    EXPECT_TRUE(loader->assetCompiledCache().empty());
}

}  // namespace
}  // namespace lumen
