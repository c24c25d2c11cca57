#include "demo-content/demo_content_generator.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "demo-content/character_painter.h"
#include "demo-content/icon_painter.h"
#include "demo-content/minigame_painter.h"
#include "demo-content/mjpeg_writer.h"
#include "demo-content/scenery_painter.h"
#include "demo-content/synth.h"
#include "demo-content/wav_writer.h"

namespace lumen::demo {
namespace {

/// Runs the jobs on `threads` threads; each job writes its own files, so order does not matter.
void RunAll(const std::vector<std::function<void()>>& jobs, int threads) {
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) jobs[i]();
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < std::max(1, threads); ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
}

LoopSpec CalmLoop() {
    // C - Am - F - G, a warm evening at home.
    LoopSpec loop;
    loop.chords = {{60, 64, 67, 72}, {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}};
    loop.barSeconds = 1.5f;
    loop.arpeggioSteps = 6;
    return loop;
}

LoopSpec NightLoop() {
    // Am - F - C - E, slower and darker, for the streets at night.
    LoopSpec loop;
    loop.chords = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55, 60}, {52, 56, 59}};
    loop.barSeconds = 1.8f;
    loop.arpeggioSteps = 4;
    loop.padLevel = 0.6f;
    loop.arpeggioLevel = 0.3f;
    return loop;
}

}  // namespace

bool DemoContentGenerator::Run(const GeneratorOptions& options, ContentWriter& writer, std::string& error) {
    const std::string story = kStoryFolder;
    std::vector<PictureSpec> pictures = SceneryPainter::Pictures(story);
    for (auto& list : {CharacterPainter::Pictures(story), IconPainter::Items(story), IconPainter::Profile(kAssetRoot),
                       MiniGamePainter::Pictures(kAssetRoot)}) {
        pictures.insert(pictures.end(), list.begin(), list.end());
    }
    pictures.push_back(IconPainter::StatSheet(story));

    std::vector<std::function<void()>> jobs;
    // The big pictures first, so the threads finish together.
    std::stable_sort(pictures.begin(), pictures.end(), [](const PictureSpec& a, const PictureSpec& b) {
        return a.width * a.height > b.width * b.height;
    });
    for (const PictureSpec& loop : pictures) jobs.emplace_back([&writer, &loop] { writer.WritePicture(loop); });

    const int rate = Synth::kRate;
    jobs.emplace_back([&] {
        writer.Write(story + "/music/calm_loop.wav", WavWriter::Encode(Synth::MusicLoop(CalmLoop()), 2, rate));
    });
    jobs.emplace_back([&] {
        writer.Write(story + "/music/night_loop.wav", WavWriter::Encode(Synth::MusicLoop(NightLoop()), 2, rate));
    });
    jobs.emplace_back([&] { writer.Write(story + "/sound/knock.wav", WavWriter::Encode(Synth::Knock(), 1, rate)); });
    jobs.emplace_back([&] { writer.Write(story + "/sound/chime.wav", WavWriter::Encode(Synth::Chime(), 1, rate)); });
    jobs.emplace_back([&] {
        for (const auto& [path, samples] : MiniGamePainter::Sounds(kAssetRoot))
            writer.Write(path + ".wav", WavWriter::Encode(samples, 1, rate));
    });
    const float videoSeconds = float(kVideoFrames) / 18.0f;
    jobs.emplace_back(
        [&] { writer.Write(story + "/video/chimes.wav", WavWriter::Encode(Synth::BellTrack(videoSeconds), 2, rate)); });

    // Video frames are drawn and compressed one job each, then joined in order.
    std::vector<std::vector<uint8_t>> frames(kVideoFrames);
    std::vector<std::string> frameErrors(kVideoFrames);
    for (int i = 0; i < kVideoFrames; ++i) {
        jobs.emplace_back([&frames, &frameErrors, i] {
            Canvas canvas(kVideoWidth, kVideoHeight);
            SceneryPainter::VideoFrame(canvas, float(i) / 18.0f);
            MjpegWriter jpeg;
            if (jpeg.AddFrame(canvas.ToRgba8(), canvas.Width(), canvas.Height())) {
                frames[size_t(i)] = jpeg.Bytes();
            } else {
                frameErrors[size_t(i)] = jpeg.Error();
            }
        });
    }

    // The text sources: the global files, the story's files, the game server's tables and
    // the application's cut-scene settings.
    jobs.emplace_back([&] { writer.CopyTree(options.source / "global", kAssetRoot, true); });
    jobs.emplace_back([&] { writer.CopyTree(options.source / "nightchime", story, true); });
    jobs.emplace_back([&] { writer.CopyTree(options.source / "server", "server", false); });
    jobs.emplace_back([&] { writer.CopyTree(options.source / "Configs", "Configs", false); });

    RunAll(jobs, options.threads);

    std::vector<uint8_t> stream;
    for (int i = 0; i < kVideoFrames; ++i) {
        if (!frameErrors[size_t(i)].empty()) {
            error += "video frame " + std::to_string(i) + ": " + frameErrors[size_t(i)] + "\n";
        }
        stream.insert(stream.end(), frames[size_t(i)].begin(), frames[size_t(i)].end());
    }
    writer.Write(story + "/video/chimes.mjpeg", stream);

    bool ok = writer.Finish() && error.empty();
    for (const std::string& e : writer.Errors()) error += e + "\n";
    return ok;
}

}  // namespace lumen::demo
