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
#include "demo-content/short_stories.h"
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

LoopSpec WardrobeLoop() {
    // F - Dm - Bb - C, light and quick, for trying things on.
    LoopSpec loop;
    loop.chords = {{65, 69, 72}, {62, 65, 69}, {58, 62, 65, 70}, {60, 64, 67}};
    loop.barSeconds = 1.2f;
    loop.arpeggioSteps = 8;
    loop.padLevel = 0.4f;
    loop.arpeggioLevel = 0.35f;
    return loop;
}

// A motion-JPEG stream of the story: its frames drawn at `seconds` each and joined in order, and
// whether a WAV of the same length goes with it.
struct VideoSpec {
    std::string name;
    float seconds;
    int width, height;
    std::function<void(Canvas&, float seconds)> draw;
    bool sound;
};

const std::vector<VideoSpec>& Videos() {
    static const std::vector<VideoSpec> videos = {
        {"chimes", 2.5f, 288, 512, SceneryPainter::VideoFrame, true},
        {"bell_below", 2.5f, 288, 512, SceneryPainter::CellarFrame, true},
        // The tower's animated background: a loop of two seconds, the still picture's shape.
        {"tower", 2.0f, 384, 512, [](Canvas& c, float t) { SceneryPainter::TowerAt(c, t / 2.0f); }, false},
    };
    return videos;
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
    ShortStories::Add(options, kAssetRoot, writer, pictures, jobs);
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
        writer.Write(story + "/music/wardrobe.wav", WavWriter::Encode(Synth::MusicLoop(WardrobeLoop()), 2, rate));
    });
    jobs.emplace_back([&] {
        for (const auto& [path, samples] : MiniGamePainter::Sounds(kAssetRoot))
            writer.Write(path + ".wav", WavWriter::Encode(samples, 1, rate));
    });

    // Video frames are drawn and compressed one job each, then joined in order.
    struct Stream {
        std::vector<std::vector<uint8_t>> frames;
        std::vector<std::string> errors;
    };
    std::vector<Stream> streams(Videos().size());
    for (size_t v = 0; v < Videos().size(); ++v) {
        const VideoSpec& video = Videos()[v];
        const int count = int(video.seconds * float(kVideoRate));
        streams[v].frames.resize(size_t(count));
        streams[v].errors.resize(size_t(count));
        if (video.sound) {
            jobs.emplace_back([&writer, &video, story, rate] {
                writer.Write(story + "/video/" + video.name + ".wav",
                             WavWriter::Encode(Synth::BellTrack(video.seconds), 2, rate));
            });
        }
        for (int i = 0; i < count; ++i) {
            jobs.emplace_back([&video, &stream = streams[v], i] {
                Canvas canvas(video.width, video.height);
                video.draw(canvas, float(i) / float(kVideoRate));
                MjpegWriter jpeg;
                if (jpeg.AddFrame(canvas.ToRgba8(), canvas.Width(), canvas.Height())) {
                    stream.frames[size_t(i)] = jpeg.Bytes();
                } else {
                    stream.errors[size_t(i)] = jpeg.Error();
                }
            });
        }
    }

    // The text sources: the global files, the story's files, the game server's tables and
    // a copy of the program's cut-scene settings (the demo's moves are the program's own).
    jobs.emplace_back([&] { writer.CopyTree(options.source / "global", kAssetRoot, true); });
    jobs.emplace_back([&] { writer.CopyTree(options.source / "nightchime", story, true); });
    jobs.emplace_back([&] { writer.CopyTree(options.source / "server", "server", false); });
    jobs.emplace_back([&] { writer.CopyTree(options.resources / "Configs", "Configs", false); });

    RunAll(jobs, options.threads);

    for (size_t v = 0; v < Videos().size(); ++v) {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < streams[v].frames.size(); ++i) {
            if (!streams[v].errors[i].empty()) {
                error +=
                    "video " + Videos()[v].name + " frame " + std::to_string(i) + ": " + streams[v].errors[i] + "\n";
            }
            bytes.insert(bytes.end(), streams[v].frames[i].begin(), streams[v].frames[i].end());
        }
        writer.Write(story + "/video/" + Videos()[v].name + ".mjpeg", bytes);
    }

    bool ok = writer.Finish() && error.empty();
    for (const std::string& e : writer.Errors()) error += e + "\n";
    return ok;
}

}  // namespace lumen::demo
