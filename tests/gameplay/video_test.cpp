// Motion-JPEG playback: frames cut out of the stream and named, broken frames skipped, the
// display every 1/18 s with the decoder one stream frame per displayed frame, the bound of the
// queue, turning off, looping backgrounds, and story videos and animated backgrounds in the
// story scene with the real loader.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "content/content_settings.h"
#include "content/mjpeg_holder.h"
#include "gameplay/views/background_view.h"
#include "gameplay/views/video_view.h"
#include "platform/codec/jpeg_codec.h"
#include "platform/debug_log.h"
#include "platform/scheduler.h"
#include "platform/ui/scene.h"
#include "story_harness.h"

namespace lumen::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Jpeg(uint8_t red, int width = 32, int height = 24) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * size_t(height) * 4, 255);
    for (size_t i = 0; i < image.pixels.size(); i += 4) image.pixels[i] = red;
    return *JpegCodec::Encode(image, 90);
}

// A grainy 1280 x 720 frame: large, as a real video frame is.
Bytes Jpeg720() {
    Image image;
    image.width = 1280;
    image.height = 720;
    image.pixels.resize(size_t(1280) * 720 * 4);
    std::mt19937 rng(3);
    for (uint8_t& byte : image.pixels) byte = uint8_t(rng());
    return *JpegCodec::Encode(image, 95);
}

// A comment segment right after the start marker whose text holds the end marker.
Bytes WithEndMarkerInComment(const Bytes& jpeg) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    const Bytes comment = {0xFF, 0xFE, 0x00, 0x06, 'a', 0xFF, 0xD9, 'b'};
    out.insert(out.end(), comment.begin(), comment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The frame header claims width x height.
Bytes Claiming(Bytes jpeg, uint16_t width, uint16_t height) {
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            break;
        }
    }
    return jpeg;
}

// The picture data cut short, the end marker kept.
Bytes Truncated(const Bytes& jpeg) {
    Bytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() * 2 / 3));
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<std::string> Names(const Bytes& stream) {
    VideoFrameStream frames = VideoView::StreamFrames(std::make_shared<Bytes>(stream), "playback");
    std::vector<std::string> names;
    while (auto picture = frames.Next()) names.push_back(picture->name);
    return names;
}

struct CutCase {
    const char* what;
    Bytes stream;
    std::vector<std::string> names;
    std::vector<std::string> warnings;
};

TEST(VideoStream, CutsNamesAndSkipsWhatIsNotAWholeGoodFrame) {
    const Bytes a = Jpeg(10), b = Jpeg(120), c = Jpeg(240);
    const Bytes junk = {0x00, 0xFF, 0x00, 0x12, 0xD9, 0xFF};
    const std::vector<CutCase> cases = {
        {"three good frames", Join({a, b, c}), {"playback_frame_0", "playback_frame_1", "playback_frame_2"}, {}},
        {"bytes between frames and a last frame without its end",
         Join({junk, a, junk, b, Bytes(c.begin(), c.end() - 2)}),
         {"playback_frame_0", "playback_frame_1"},
         {}},
        {"an end marker inside a frame cuts it there; the rest up to the next start is skipped",
         Join({WithEndMarkerInComment(a), b}),
         {"playback_frame_0"},
         {"Failed to load JPEG frame 0."}},
        {"a frame that claims 60000 x 60000 pixels",
         Join({a, Claiming(b, 60000, 60000), c}),
         {"playback_frame_0", "playback_frame_1"},
         {"Failed to load JPEG frame 1."}},
        {"a frame cut short", Join({Truncated(Jpeg720()), a}), {"playback_frame_0"}, {"Failed to load JPEG frame 0."}},
        {"no complete frame", Join({junk, Bytes(a.begin(), a.end() - 2)}), {}, {}},
    };
    for (const CutCase& test : cases) {
        SCOPED_TRACE(test.what);
        LogCapture log;
        EXPECT_EQ(Names(test.stream), test.names);
        std::vector<std::string> warnings;
        for (const auto& line : log.Lines()) {
            if (line.level == LogLevel::Warning) warnings.push_back(line.text);
        }
        EXPECT_EQ(warnings, test.warnings);
    }
}

// A VideoView in a headless scene whose loader holds the streams the test writes.
class VideoViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.WriteDefaultHeroes();
        h.WriteDefaultArt();
        h.settings.textTyping = false;
    }

    void WriteVideo(const std::string& name, const Bytes& stream) {
        std::filesystem::create_directories(h.StoryDir() / "video");
        std::ofstream(h.StoryDir() / "video" / (name + ".mjpeg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    }

    /// Loads a story whose single line plays over `background`, with the video streams already
    /// on disk, and makes a view of its own on the scene's context.
    VideoView& Load(std::vector<std::string> videos) {
        h.WriteScript("S1E1", "#F, room\nAlex: Hello.\n");
        StoryScene* scene = h.Load();
        EXPECT_NE(scene, nullptr);
        std::vector<AssetRequest> wanted;
        for (const std::string& video : videos)
            wanted.emplace_back("video/" + video + ".mjpeg", AssetType::FrameSequence);
        const auto count = int32_t(wanted.size());
        bool done = false;
        auto subscription = scene->loader->OnPreloadComplete.Subscribe([&] { done = true; });
        scene->loader->InitializeAssetRequests(std::move(wanted), count);
        scene->loader->StartPreload();
        EXPECT_TRUE(h.StepUntil([&] { return done; }));
        scene->loader->OnPreloadComplete.Unsubscribe(subscription);
        view = std::make_unique<VideoView>(scene->viewContext, h.app.ActiveScene()->Root(), &h.app.Audio().VideoSound(),
                                           VideoView::Backdrop::Black);
        return *view;
    }

    StoryHarness h;
    std::unique_ptr<VideoView> view;
};

TEST_F(VideoViewTest, ShowsOnePicturePerEighteenthOfASecondAndEndsWhenTheStreamRunsOut) {
    WriteVideo("three", Join({Jpeg(10), Jpeg(120), Jpeg(240)}));
    VideoView& video = Load({"three"});
    ASSERT_TRUE(video.PlayVideo("three", false));
    EXPECT_TRUE(video.root->Visible());
    // The first picture goes up at once; the decoder has taken one stream frame per frame.
    EXPECT_EQ(video.ShownName(), "playback_frame_0");
    std::vector<std::string> shown = {video.ShownName()};
    bool released = false;
    h.app.ActiveScene()->Routines().Start([&]() -> Routine {
        co_await video.AwaitVideoEnded();
        released = true;
    });
    const double dt = 1.0 / 60.0;
    for (int frame = 0; frame < 30 && !released; ++frame) {
        h.Step(dt);
        if (!video.ShownName().empty() && video.ShownName() != shown.back()) shown.push_back(video.ShownName());
    }
    EXPECT_TRUE(released);
    EXPECT_TRUE(video.ended());
    // Three frames decoded in three displayed frames: the display got to show the first only,
    // then the stream was out and the video counted as ended with pictures still queued.
    EXPECT_EQ(video.framesTaken, 3);
    EXPECT_EQ(shown, std::vector<std::string>{"playback_frame_0"});
    EXPECT_EQ(video.ShownName(), "playback_frame_0") << "the last picture stays on the element";
}

TEST_F(VideoViewTest, ADisplayFasterThanTheStreamShowsEveryFrameInTurn) {
    WriteVideo("three", Join({Jpeg(10), Jpeg(120), Jpeg(240)}));
    VideoView& video = Load({"three"});
    // Frames longer than the display interval: every displayed frame shows the next picture.
    ASSERT_TRUE(video.PlayVideo("three", false));
    std::vector<std::string> shown = {video.ShownName()};
    for (int frame = 0; frame < 4; ++frame) {
        h.Step(0.06);
        if (video.ShownName() != shown.back()) shown.push_back(video.ShownName());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"playback_frame_0", "playback_frame_1", "playback_frame_2"}));
    EXPECT_TRUE(video.ended());
}

TEST_F(VideoViewTest, TurningOffReleasesTheWaiterAndLeavesNothingOnTheElement) {
    Bytes stream;
    for (int i = 0; i < 40; ++i) stream = Join({stream, Jpeg(uint8_t(i * 6))});
    WriteVideo("long", stream);
    VideoView& video = Load({"long"});
    ASSERT_TRUE(video.PlayVideo("long", false));
    bool released = false;
    h.app.ActiveScene()->Routines().Start([&]() -> Routine {
        co_await video.AwaitVideoEnded();
        released = true;
    });
    h.StepSeconds(0.2, 1.0 / 60.0);
    EXPECT_FALSE(released);
    EXPECT_FALSE(video.frameQueue.empty());
    video.TurnOffVideo();
    h.Step(1.0 / 60.0);
    EXPECT_TRUE(released);
    EXPECT_FALSE(video.root->Visible());
    EXPECT_FALSE(video.VideoPlayer->HasPicture());
    EXPECT_TRUE(video.frameQueue.empty());
    EXPECT_EQ(VideoPictureCount::Alive(), 0);
    const int32_t taken = video.framesTaken;
    h.StepSeconds(0.2, 1.0 / 60.0);
    EXPECT_EQ(video.framesTaken, taken) << "the decoder stopped";
}

TEST_F(VideoViewTest, AStreamWithoutACompleteFrameEndsAtOnceAndAMissingOneDoesNotStart) {
    const Bytes frame = Jpeg(5);
    WriteVideo("broken", Join({Bytes{0x01, 0x02}, Bytes(frame.begin(), frame.end() - 2)}));
    VideoView& video = Load({"broken"});
    ASSERT_TRUE(video.PlayVideo("broken", false));
    EXPECT_TRUE(video.ended()) << "on the display routine's first cycle";
    EXPECT_FALSE(video.VideoPlayer->HasPicture());
    LogCapture log;
    EXPECT_FALSE(video.PlayVideo("nowhere", false));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "Video nowhere not found"));
    EXPECT_FALSE(video.root->Visible());
}

TEST_F(VideoViewTest, ALargeStreamUnderASlowDisplayHoldsAtMostFivePictures) {
    // About 50 MB of 720p frames, played at 60 displayed frames a second: the decoder takes
    // three or four frames for every picture the display shows, so most find the queue full.
    const Bytes frame = Jpeg720();
    Bytes stream;
    const int frames = int(50'000'000 / frame.size()) + 1;
    stream.reserve(frame.size() * size_t(frames));
    for (int i = 0; i < frames; ++i) stream.insert(stream.end(), frame.begin(), frame.end());
    WriteVideo("big", stream);
    VideoView& video = Load({"big"});
    ASSERT_TRUE(video.PlayVideo("big", false));
    size_t longestQueue = 0;
    int32_t mostPictures = 0;
    for (int step = 0; step < frames + 10 && !video.ended(); ++step) {
        h.Step(1.0 / 60.0);
        longestQueue = std::max(longestQueue, video.frameQueue.size());
        mostPictures = std::max(mostPictures, VideoPictureCount::Alive());
    }
    EXPECT_TRUE(video.ended());
    EXPECT_EQ(video.framesTaken, frames);
    EXPECT_EQ(longestQueue, size_t(VideoView::kBufferSize));
    EXPECT_LE(mostPictures, VideoView::kBufferSize + 1);
    EXPECT_GT(video.framesDropped, frames / 2);
    EXPECT_EQ(video.framesShown + video.framesDropped + int32_t(video.frameQueue.size()), frames);
}

TEST_F(VideoViewTest, ALoopingVideoStartsAgainFromItsFirstFrame) {
    WriteVideo("loop", Join({Jpeg(10), Jpeg(120)}));
    WriteVideo("bad", Join({Truncated(Jpeg720()), Truncated(Jpeg720())}));
    VideoView& video = Load({"loop", "bad"});
    ASSERT_TRUE(video.PlayVideo("loop", true));
    std::vector<std::string> shown = {video.ShownName()};
    for (int frame = 0; frame < 5; ++frame) {
        h.Step(0.06);
        shown.push_back(video.ShownName());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"playback_frame_0", "playback_frame_1", "playback_frame_0",
                                               "playback_frame_1", "playback_frame_0", "playback_frame_1"}));
    EXPECT_FALSE(video.ended());
    EXPECT_EQ(video.loops, 2);
    video.TurnOffVideo();
    EXPECT_FALSE(video.m_loop);

    // A stream with no good frame does not go round for ever.
    ASSERT_TRUE(video.PlayVideo("bad", true));
    h.Step(0.06);
    EXPECT_TRUE(video.ended());
}

// A second of silence in 16-bit mono PCM.
Bytes SilentWav(int rate = 8000) {
    const uint32_t data = uint32_t(rate) * 2;
    Bytes wav;
    auto put = [&](const char* text) {
        for (int i = 0; i < 4; ++i) wav.push_back(uint8_t(text[i]));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        wav.push_back(uint8_t(v));
        wav.push_back(uint8_t(v >> 8));
    };
    put("RIFF");
    u32(36 + data);
    put("WAVE");
    put("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(uint32_t(rate));
    u32(uint32_t(rate) * 2);
    u16(2);
    u16(16);
    put("data");
    u32(data);
    wav.resize(wav.size() + data, 0);
    return wav;
}

void WriteBytes(const std::filesystem::path& file, const Bytes& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(StoryVideo, TheStoryWaitsForItsVideoWhichPlaysItsSoundWhenSoundIsOn) {
    for (const bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "sound on" : "sound off");
        StoryHarness h;
        h.settings.textTyping = false;
        h.settings.sound = sound;
        h.WriteDefaultHeroes();
        h.WriteDefaultArt();
        Bytes stream;
        for (int i = 0; i < 30; ++i) stream = Join({stream, Jpeg(uint8_t(i * 8))});
        WriteBytes(h.StoryDir() / "video" / "clip.mjpeg", stream);
        WriteBytes(h.StoryDir() / "video" / "clip.wav", SilentWav());
        h.WriteScript("S1E1", "#F, room\nAlex: Before.\n#VID, clip\nAlex: After.\n");
        ASSERT_TRUE(h.Load());
        VideoView& video = *h.scene().videoView;
        h.controller().ProceedClick();
        ASSERT_TRUE(h.StepUntil([&] { return video.root->Visible() && video.VideoPlayer->HasPicture(); }, 10.0, 0.05));
        // One stream frame per displayed frame: the story goes on once the stream is out.
        int displayed = 0;
        while (!video.ended() && displayed < 100) {
            EXPECT_EQ(h.ShownLine(), "Before.");
            h.Step(0.05);
            ++displayed;
        }
        EXPECT_EQ(video.framesTaken, 30);
        EXPECT_NEAR(displayed, 30, 2);
        ASSERT_TRUE(h.StepUntilReady(10.0));
        EXPECT_EQ(h.ShownLine(), "After.");
        EXPECT_FALSE(video.root->Visible()) << "turned off behind the fade";
        bool played = false;
        for (const AudioPlayRecord& record : h.app.AudioPlays()) played |= record.output == "video";
        EXPECT_EQ(played, sound);
    }
}

TEST(StoryVideo, AnAnimatedBackgroundReplacesThePictureWithHighQualityGraphicsOn) {
    for (const bool texture : {true, false}) {
        SCOPED_TRACE(texture ? "high quality" : "low quality");
        StoryHarness h;
        h.settings.textTyping = false;
        h.settings.texture = texture;
        h.contentSettings->textureSetting = [texture] { return texture; };
        h.WriteDefaultHeroes();
        h.WriteDefaultArt();
        // The still pictures in the small size too, which low quality asks for (a picture that is
        // not there hides its layer).
        for (const char* name : {"room", "street"}) {
            art::WritePng(h.StoryDir() / "background" / (std::string(name) + "_d512.png"),
                          art::Gradient(360, 640, 0x6A4C93FF, 0x1B1B3AFF));
        }
        WriteBytes(h.StoryDir() / "video" / "room.mjpeg", Join({Jpeg(10, 36, 64), Jpeg(200, 36, 64)}));
        h.WriteScript("S1E1", "#F, room\nAlex: One.\n#F, street\nAlex: Two.\n");
        ASSERT_TRUE(h.Load());
        StoryScene& scene = h.scene();
        VideoView& background = *scene.backgroundVideoView;
        EXPECT_EQ(background.root->Visible(), texture);
        EXPECT_EQ(scene.backgroundView->backGround->Visible(), !texture);
        if (texture) {
            h.StepSeconds(1.0, 0.05);
            EXPECT_FALSE(background.ended()) << "it keeps looping";
            EXPECT_GE(background.loops, 5);
            // Sized like the still picture: as tall as the stage, with room to slide.
            EXPECT_GE(background.VideoPlayer->Size().y, scene.backgroundView->backgroundParent->Size().y);
        }
        h.Advance();  // a background without a video: the still picture again
        EXPECT_FALSE(background.root->Visible());
        EXPECT_TRUE(scene.backgroundView->backGround->Visible());
    }
}

}  // namespace
}  // namespace lumen::test
