// Decoding throughput: WAV to float samples (MB/s of file), 720p JPEG frames to RGBA
// (frames/s) through our codec and through libjpeg-turbo's own call in a tight loop.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <turbojpeg.h>

#include "content/mjpeg_holder.h"
#include "content/wav_reader.h"
#include "platform/codec/jpeg_codec.h"
#include "test_support.h"

namespace {

using namespace lumen;

// The fixed seed gives every run the same samples, so results from different runs time the same
// input.
std::vector<uint8_t> Wav(uint16_t bits) {
    test::WavSpec shape;
    shape.channels = 2;
    shape.bits = bits;
    std::mt19937 rng(3);
    // The limits stay inside the signed ranges, 32767 for 16 bits and 8388607 for 24. Any width
    // other than 16 takes the 24-bit limit, so a new narrower width needs its own.
    const int32_t range = bits == 16 ? 30000 : 8000000;
    std::uniform_int_distribution<int32_t> sample(-range, range);
    shape.samples.resize(44100 * 2 * 10);  // ten seconds of stereo
    for (auto& s : shape.samples) s = sample(rng);
    return test::MakeWav(shape);
}

void BM_WavDecode(benchmark::State& state) {
    const auto wav = Wav(uint16_t(state.range(0)));
    for (auto _ : state) {
        auto clip = WavReader::Read(wav, "bench");
        benchmark::DoNotOptimize(clip);
    }
    // The rate counts file bytes, so the same 882,000 samples weigh about 1.5 times as much at 24
    // bits as at 16.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(wav.size()));
}
BENCHMARK(BM_WavDecode)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);

// A 1280x720 frame with smooth shapes and some grain, as video frames have.
const std::vector<uint8_t>& Frame720() {
    // Built on the first call and then shared. Callers fetch it before their loops, so drawing and
    // encoding are never timed and all the JPEG benchmarks decode identical bytes.
    static const std::vector<uint8_t> jpeg = [] {
        Image image;
        image.width = 1280;
        image.height = 720;
        image.pixels.resize(size_t(1280) * 720 * 4);
        std::mt19937 rng(5);
        for (int y = 0; y < 720; ++y) {
            for (int x = 0; x < 1280; ++x) {
                uint8_t* p = &image.pixels[(size_t(y) * 1280 + x) * 4];
                int grain = int(rng() % 16);
                // The mask wraps rather than clamps: at x = 1279 the ramp is 255, and a grain of
                // 15 makes 270, stored as 14.
                p[0] = uint8_t((x / 5 + grain) & 0xFF);
                p[1] = uint8_t((y / 3 + (x * y) / 4000 + grain) & 0xFF);
                p[2] = uint8_t(((x + y) / 8 + grain) & 0xFF);
                p[3] = 255;
            }
        }
        return *JpegCodec::Encode(image, 85);
    }();
    return jpeg;
}

void BM_JpegDecode720pOurs(benchmark::State& state) {
    const auto& jpeg = Frame720();
    for (auto _ : state) {
        auto image = JpegCodec::Decode(jpeg);
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations());
    // kIsRate divides the count by the elapsed time, so the total number of frames is passed here,
    // not a rate.
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JpegDecode720pOurs)->Unit(benchmark::kMillisecond);

void BM_JpegDecode720pTurboLoop(benchmark::State& state) {
    const auto& jpeg = Frame720();
    // The handle and the output buffer are made once, outside the loop, leaving only the library
    // call to be timed.
    tjhandle h = tjInitDecompress();
    std::vector<uint8_t> out(size_t(1280) * 720 * 4);
    for (auto _ : state) {
        // A pitch of 0 means packed rows, 1280 * 4 = 5120 bytes each, which is the layout `out` is
        // sized for.
        int rc = tjDecompress2(h, const_cast<unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()),
                               out.data(), 1280, 0, 720, TJPF_RGBA, 0);
        benchmark::DoNotOptimize(rc);
        benchmark::ClobberMemory();
    }
    tjDestroy(h);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JpegDecode720pTurboLoop)->Unit(benchmark::kMillisecond);

// Cutting the frames of a 90-frame stream and decoding each, as the video view does.
void BM_MJPEGStream720p(benchmark::State& state) {
    const auto& jpeg = Frame720();
    auto stream = std::make_shared<std::vector<uint8_t>>();
    // The copies sit back to back with nothing between them. Joining them is untimed, while
    // Frames() runs inside the loop, so cutting is timed with decoding.
    for (int i = 0; i < 90; ++i) stream->insert(stream->end(), jpeg.begin(), jpeg.end());
    MJPEGHolder holder(stream);
    for (auto _ : state) {
        int frames = 0;
        for (auto frame : holder.Frames()) frames += JpegCodec::Decode(frame).ok();
        benchmark::DoNotOptimize(frames);
    }
    // Each pass handles 90 frames, so 10 passes count as 900 and the figure compares directly with
    // the single-frame benchmarks.
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * 90, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MJPEGStream720p)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
