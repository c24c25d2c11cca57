// The WAV reader: layouts, bit depths, the rate limit and peak normalization.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/asset_request.h"
#include "content/wav_reader.h"
#include "platform/debug_log.h"
#include "test_support.h"

namespace lumen {
namespace {

// Feeds WAV bytes built by MakeWav to the reader, once through AssetRequest::ToAudioClip and
// otherwise directly, and checks either the clip or the exact error text. Expected sample values
// are those after normalization, where the loudest sample ends at 1 or -1. Peak measures that by
// absolute value, so a negative sample can be the loudest.
float Peak(const AudioClip& clip) {
    float peak = 0;
    for (float s : clip.samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

TEST(WavReader, StereoAtHalfScaleIsNormalizedToFullScale) {
    test::WavSpec shape;
    shape.channels = 2;
    shape.samples = {16384, -8192, 0, 4096, -16384, 100};
    auto wav = test::MakeWav(shape);
    auto clip = AssetRequest::ToAudioClip(wav, "music/theme.wav");
    ASSERT_TRUE(clip) << clip.error();
    EXPECT_EQ(clip->name, "music/theme.wav");
    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->frequency, 44100);
    // The length counts samples per channel, so six interleaved stereo values give 3, while the
    // samples vector keeps all 6.
    EXPECT_EQ(clip->lengthSamples, 12 / 4);  // data size / (2 bytes * 2 channels)
    ASSERT_EQ(clip->samples.size(), 6u);
    EXPECT_FLOAT_EQ(Peak(*clip), 1.0f);
    // The largest magnitude is 16384, so each sample is divided by it in effect: -8192 / 16384 =
    // -0.5.
    EXPECT_FLOAT_EQ(clip->samples[0], 1.0f);
    EXPECT_FLOAT_EQ(clip->samples[1], -0.5f);
    EXPECT_FLOAT_EQ(clip->samples[4], -1.0f);
}

TEST(WavReader, TwentyFourBitSamplesCarryTheirSignInTheThirdByte) {
    test::WavSpec shape;
    shape.bits = 24;
    // The peak is 0x400000, which doubles each value. Its negative is stored as 00 00 C0; without
    // sign extension it would read as the positive 0xC00000.
    shape.samples = {0x200000, -0x400000, 0x100000};  // 0.25, -0.5, 0.125 of full scale
    auto clip = WavReader::Read(test::MakeWav(shape), "x");
    ASSERT_TRUE(clip) << clip.error();
    ASSERT_EQ(clip->samples.size(), 3u);
    EXPECT_FLOAT_EQ(clip->samples[0], 0.5f);
    EXPECT_FLOAT_EQ(clip->samples[1], -1.0f);
    EXPECT_FLOAT_EQ(clip->samples[2], 0.25f);
}

TEST(WavReader, RateAbove48000IsLoggedAndPlayedAt48000) {
    LogCapture log;
    test::WavSpec shape;
    shape.rate = 96000;
    shape.samples = {1, 2, 3, 4};
    auto clip = WavReader::Read(test::MakeWav(shape), "sound/bell.wav");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frequency, 48000);
    // Only the reported frequency is capped: the four samples are neither dropped nor resampled.
    EXPECT_EQ(clip->lengthSamples, 4);
    // The message names the file and its original rate, not the capped one.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "У вас звук sound/bell.wav закодирован с частотой 96000"));
}

TEST(WavReader, OtherChunksAreSkippedOnlyAfterTheFormatChunk) {
    test::WavSpec between;
    between.between = {"LIST", "fact"};
    // Makes the format chunk 18 bytes long, so the reader has to go by the declared size to find
    // the next chunk.
    between.fmtExtra = 2;
    between.samples = {1000, -2000};
    auto ok = WavReader::Read(test::MakeWav(between), "a");
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ(ok->samples.size(), 2u);
    EXPECT_FLOAT_EQ(ok->samples[1], -1.0f);

    // Copied from the layout that just passed, so the chunk's position is what makes this one
    // fail.
    test::WavSpec before = between;
    before.between.clear();
    before.before = {"LIST"};
    auto bad = WavReader::Read(test::MakeWav(before), "a");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "Invalid WAV file: missing 'fmt ' chunk");
}

TEST(WavReader, SilenceStaysSilent) {
    test::WavSpec shape;
    shape.samples = {0, 0, 0};
    auto clip = WavReader::Read(test::MakeWav(shape), "quiet");
    ASSERT_TRUE(clip);
    // The peak is 0 here. Dividing by it would give NaN, which compares unequal to 0 and would
    // fail this check.
    for (float s : clip->samples) EXPECT_EQ(s, 0.0f);
}

TEST(WavReader, MalformedFilesFailWithTheirMessages) {
    // Starts from a valid two-sample mono file and applies one edit, so each case has a single
    // cause of failure.
    auto wav = [](auto edit) {
        test::WavSpec shape;
        shape.samples = {1, 2};
        edit(shape);
        return test::MakeWav(shape);
    };
    auto bits8 = wav([](test::WavSpec& s) { s.bits = 8; });
    auto bits32 = wav([](test::WavSpec& s) { s.bits = 32; });
    auto noData = wav([](test::WavSpec& s) {
        s.withData = false;
        // Gives the reader a chunk to step over before it runs out of file.
        s.between = {"LIST"};
    });
    auto good = wav([](test::WavSpec&) {});
    auto notRiff = good;
    notRiff[0] = 'X';
    auto notWave = good;
    // "WAVE" starts at byte 8, after "RIFF" and its four-byte size.
    notWave[8] = 'X';
    // The data chunk still declares 4 bytes, but only 3 are left.
    auto truncated = std::vector<uint8_t>(good.begin(), good.end() - 1);
    // 12 bytes of file header and 8 of chunk header: the format chunk is announced but its 16
    // bytes are absent.
    auto shortHeader = std::vector<uint8_t>(good.begin(), good.begin() + 20);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"8-bit", bits8, "Unsupported bit depth: 8"},
        {"32-bit float", bits32, "Unsupported bit depth: 32"},
        {"no data chunk", noData, "Invalid WAV file: missing 'data' chunk"},
        {"not RIFF", notRiff, "Invalid WAV file: missing 'RIFF'"},
        {"not WAVE", notWave, "Invalid WAV file: missing 'WAVE'"},
        {"data cut short", truncated, "Invalid WAV file: unexpected end of file"},
        {"format cut short", shortHeader, "Invalid WAV file: unexpected end of file"},
        {"empty", {}, "Invalid WAV file: missing 'RIFF'"},
    };
    for (const auto& c : cases) {
        auto clip = WavReader::Read(c.bytes, "x");
        ASSERT_FALSE(clip) << c.name;
        EXPECT_EQ(clip.error(), c.message) << c.name;
    }
}

TEST(WavReader, UnsupportedDepthWithoutSamplesGivesAnEmptyClip) {
    // No samples are set, so the data chunk is empty and the depth that fails above with two
    // samples is accepted. Zero channels also make the frame size 0, which must not end up as a
    // divisor.
    test::WavSpec shape;
    shape.bits = 8;
    shape.channels = 0;
    auto clip = WavReader::Read(test::MakeWav(shape), "x");
    ASSERT_TRUE(clip) << clip.error();
    EXPECT_EQ(clip->lengthSamples, 0);
    EXPECT_TRUE(clip->samples.empty());
}

}  // namespace
}  // namespace lumen
