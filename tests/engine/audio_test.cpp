// The mixer through the headless app: two clips summed, volumes, resampling, records.
#include <algorithm>

#include <gtest/gtest.h>

#include "platform/headless/headless_app.h"

namespace lumen {
namespace {

// Feeds the mixer clips of known samples, so that expected output can be worked out by hand as
// sample value times volume. StepFrames moves game time on and collects the mixed sound in
// AudioOutput, while one test calls Mix directly on a buffer of its own. Output is interleaved
// stereo: frame n has its left sample at n * 2 and its right one at n * 2 + 1.
AudioClipPtr Constant(const std::string& name, float value, int frames, int rate, int channels = 1) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->lengthSamples = frames;
    c->channels = channels;
    c->frequency = rate;
    c->samples.assign(size_t(frames) * size_t(channels), value);
    return c;
}

TEST(AudioMixing, TwoClipsAddUpAndEndOnTime) {
    HeadlessApp app;
    AudioMixer& mixer = app.Audio();
    ASSERT_EQ(mixer.DeviceRate(), 48000);
    mixer.Music().SetClip(Constant("music", 0.25f, 4800, 48000));  // 0.1 s
    mixer.Music().SetVolume(1.0f);
    mixer.Music().Play();
    mixer.Sound().SetVolume(0.5f);
    // The output's volume and the shot's own multiply: 0.5 * 0.5 = 0.25, which turns the clip's
    // 0.8 into 0.2.
    mixer.Sound().PlayOneShot(Constant("door", 0.8f, 2400, 48000, 2), 0.5f);  // 0.05 s at 0.25
    app.StepFrames(12, 0.01);                                                 // 0.12 s
    const std::vector<float>& out = app.AudioOutput();
    // 0.12 s at 48000 frames a second is 5760 frames, each with two samples.
    ASSERT_EQ(out.size(), size_t(5760) * 2);
    EXPECT_NEAR(out[100 * 2], 0.25f + 0.2f, 1e-5f);      // both, left
    EXPECT_NEAR(out[100 * 2 + 1], 0.25f + 0.2f, 1e-5f);  // mono music reaches the right too
    EXPECT_NEAR(out[3000 * 2], 0.25f, 1e-5f);            // the sound has ended
    EXPECT_NEAR(out[5000 * 2], 0.0f, 1e-6f);             // so has the music
    EXPECT_FALSE(mixer.Music().IsPlaying());
    EXPECT_EQ(mixer.Sound().OneShotCount(), 0u);

    const auto& plays = app.AudioPlays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].clip, "music");
    EXPECT_EQ(plays[0].output, "music");
    EXPECT_FALSE(plays[0].oneShot);
    EXPECT_EQ(plays[1].clip, "door");
    EXPECT_EQ(plays[1].output, "sound");
    EXPECT_FLOAT_EQ(plays[1].volume, 0.25f);
    EXPECT_TRUE(plays[1].oneShot);
}

TEST(AudioMixing, AHigherPitchEndsAClipSooner) {
    HeadlessApp app;
    AudioOutput& dig = app.Audio().Output("dig");
    dig.SetClip(Constant("dig", 0.5f, 4800, 48000));  // 0.1 s as recorded
    dig.SetPitch(1.25f);
    dig.Play();
    app.StepFrames(9, 0.01);
    // 4800 frames at 1.25 times the speed last 3840 device frames, and nine steps mix 4320. Frames
    // 3800 and 3900 below lie on either side of that end.
    EXPECT_FALSE(dig.IsPlaying()) << "0.08 s at 1.25 times the speed";
    const std::vector<float>& out = app.AudioOutput();
    EXPECT_NEAR(out[3800 * 2], 0.5f, 1e-5f);
    EXPECT_NEAR(out[3900 * 2], 0.0f, 1e-6f);
}

TEST(AudioMixing, ResamplesLoopsAndClamps) {
    HeadlessApp app;
    AudioMixer& mixer = app.Audio();
    // 24 kHz ramp: twice as many device frames, midpoints interpolated.
    auto ramp = std::make_shared<AudioClip>();
    ramp->name = "ramp";
    ramp->channels = 1;
    ramp->frequency = 24000;
    ramp->lengthSamples = 4;
    ramp->samples = {0.0f, 0.2f, 0.4f, 0.6f};
    AudioOutput& out = mixer.Output("effects");
    out.SetClip(ramp);
    out.SetLoop(true);
    out.Play();
    std::vector<float> buf(20 * 2);
    // The ramp advances 24000 / 48000 = 0.5 samples per device frame, so device frame 1 (buf[2])
    // falls halfway between 0.0 and 0.2.
    mixer.Mix(buf.data(), 20);
    EXPECT_NEAR(buf[0], 0.0f, 1e-6f);
    EXPECT_NEAR(buf[2], 0.1f, 1e-6f);
    EXPECT_NEAR(buf[4], 0.2f, 1e-6f);
    EXPECT_NEAR(buf[16], 0.0f, 1e-6f);  // looped back to the start after 8 device frames
    EXPECT_TRUE(out.IsPlaying());
    out.Stop();
    mixer.Music().SetClip(Constant("loud", 0.9f, 100, 48000));
    mixer.Music().Play();
    mixer.Sound().PlayOneShot(Constant("louder", 0.9f, 100, 48000));
    // Two clips of 0.9 would add up to 1.8; the mix is held at 1.0.
    mixer.Mix(buf.data(), 10);
    EXPECT_FLOAT_EQ(buf[0], 1.0f);
}

TEST(AudioMixing, OneShotsArePlayedInTheRecordsGameTime) {
    HeadlessApp app;
    app.StepFrames(10, 0.1);
    app.Audio().Sound().PlayOneShot(Constant("click", 0.1f, 10, 48000));
    ASSERT_EQ(app.AudioPlays().size(), 1u);
    EXPECT_NEAR(app.AudioPlays()[0].time, 1.0, 1e-9);
    // A burst cannot pile up without end.
    for (int i = 0; i < 100; ++i) app.Audio().Sound().PlayOneShot(Constant("tick", 0.1f, 48000, 48000));
    // Each tick lasts a full second and no step is run in between, so none can end by itself: only
    // the cap keeps the count down.
    EXPECT_EQ(app.Audio().Sound().OneShotCount(), AudioMixer::kMaxOneShots);
}

}  // namespace
}  // namespace lumen
