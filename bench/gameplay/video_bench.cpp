// A 720p motion-JPEG stream through the video view: how many frames a second the decoder
// makes on its own, and what one displayed frame of a playing video costs the main thread
// (the engine's whole step, no drawing) when the decoding runs on the view's thread and when
// it runs on the main thread. Frames are paced at 60 a second, as the program paces them, so
// the decoder's thread works while the main thread would wait for the next frame; only the
// steps themselves are timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "content/mjpeg_holder.h"
#include "gameplay/views/video_decoder.h"
#include "gameplay/views/video_view.h"
#include "platform/codec/jpeg_codec.h"
#include "platform/headless/headless_app.h"
#include "platform/ui/scene.h"

namespace lumen {
namespace {

// 60 frames of 1280 x 720 with smooth shapes that move and some grain, as video frames have.
MJPEGHolderPtr Stream720() {
    static const MJPEGHolderPtr stream = [] {
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        std::mt19937 rng(5);
        for (int frame = 0; frame < 60; ++frame) {
            Image image;
            image.width = 1280;
            image.height = 720;
            image.pixels.resize(size_t(1280) * 720 * 4);
            for (int y = 0; y < 720; ++y) {
                for (int x = 0; x < 1280; ++x) {
                    uint8_t* p = &image.pixels[(size_t(y) * 1280 + size_t(x)) * 4];
                    const int grain = int(rng() % 16);
                    p[0] = uint8_t((x / 5 + frame * 3 + grain) & 0xFF);
                    p[1] = uint8_t((y / 3 + (x * y) / 4000 + grain) & 0xFF);
                    p[2] = uint8_t(((x + y) / 8 + frame + grain) & 0xFF);
                    p[3] = 255;
                }
            }
            auto jpeg = JpegCodec::Encode(image, 85);
            bytes->insert(bytes->end(), jpeg->begin(), jpeg->end());
        }
        return std::make_shared<const MJPEGHolder>(bytes);
    }();
    return stream;
}

void DecoderThroughput720p(benchmark::State& state) {
    VideoDecoder decoder;
    decoder.Begin(Stream720(), "bench");
    int64_t frames = 0;
    for (auto _ : state) {
        decoder.Request(VideoDecoder::Mode::Keep);
        VideoDecoder::Frame frame = decoder.Take();
        if (frame.end) {
            decoder.Rewind();
            decoder.Request(VideoDecoder::Mode::Keep);
            frame = decoder.Take();
        }
        benchmark::DoNotOptimize(frame.picture);
        ++frames;
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(DecoderThroughput720p)->Unit(benchmark::kMillisecond)->UseRealTime();

void DisplayedFrame720p(benchmark::State& state) {
    const auto decoding = state.range(0) == 0 ? VideoDecoder::Thread::Own : VideoDecoder::Thread::Caller;
    HeadlessApp app;
    Scene* scene = app.LoadScene([](Scene&) {}, "video-bench");
    ViewContext context;
    context.scheduler = &scene->Routines();
    context.clock = &app.GetEngine().Clock();
    VideoView view(context, scene->Root(), nullptr, VideoView::Backdrop::Black, decoding);
    view.PlayStream("bench", Stream720(), true);
    using Clock = std::chrono::steady_clock;
    const auto frameTime = std::chrono::microseconds(16667);
    auto next = Clock::now();
    for (auto _ : state) {
        const auto start = Clock::now();
        app.Step(1.0 / 60.0);
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        next += frameTime;
        std::this_thread::sleep_until(std::max(next, end));
    }
    state.counters["shown/s of game time"] =
        benchmark::Counter(double(view.framesShown) / (double(state.iterations()) / 60.0));
    state.counters["taken"] = double(view.framesTaken);
}
BENCHMARK(DisplayedFrame720p)
    ->ArgName("decodeOnMainThread")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(240)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
}  // namespace lumen

BENCHMARK_MAIN();
