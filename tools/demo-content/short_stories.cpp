/*
 * Gathers the content of two short stories and the menu for the generator. Add puts picture specs
 * into the caller's list at once, but only queues the music and file copies as jobs, so no sound
 * is made until the caller runs them. The loop functions are called inside those jobs and describe
 * chords, tempo and levels for Synth.
 */
#include "demo-content/short_stories.h"

#include "demo-content/character_painter.h"
#include "demo-content/demo_content_generator.h"
#include "demo-content/story_art_painter.h"
#include "demo-content/synth.h"
#include "demo-content/wav_writer.h"

namespace lumen::demo {
namespace {

LoopSpec ForestLoop() {
    // F - C - Dm - Bb, a bright walk in the snow.
    LoopSpec loop;
    // The chords read as MIDI note numbers, where 60 is middle C: 65, 69, 72 is F, A, C.
    loop.chords = {{65, 69, 72}, {60, 64, 67, 72}, {62, 65, 69}, {58, 62, 65, 70}};
    loop.barSeconds = 1.4f;
    loop.arpeggioSteps = 8;
    loop.arpeggioLevel = 0.3f;
    return loop;
}

LoopSpec SeaLoop() {
    // Dm - Bb - F - C, slow like the tide.
    LoopSpec loop;
    // The lower register gives the sea its weight: 50, 57, 62, 65 is D, A, D, F, starting more
    // than an octave below the forest's first chord.
    loop.chords = {{50, 57, 62, 65}, {46, 53, 58, 62}, {53, 57, 60, 65}, {48, 55, 60, 64}};
    loop.barSeconds = 2.2f;
    loop.arpeggioSteps = 3;
    loop.padLevel = 0.6f;
    return loop;
}

LoopSpec MenuLoop() {
    // C - G - Am - F, the menu's quiet theme.
    LoopSpec loop;
    loop.chords = {{60, 64, 67}, {55, 59, 62, 67}, {57, 60, 64}, {53, 57, 60, 65}};
    loop.barSeconds = 1.8f;
    loop.arpeggioSteps = 4;
    loop.padLevel = 0.45f;
    loop.arpeggioLevel = 0.25f;
    return loop;
}

}  // namespace

void ShortStories::Add(const GeneratorOptions& options, const std::string& assetRoot, ContentWriter& writer,
                       std::vector<PictureSpec>& pictures, std::vector<std::function<void()>>& jobs) {
    const std::string fox = assetRoot + "/" + kFoxtrail;
    const std::string sea = assetRoot + "/" + kLighthouse;
    const CharacterPalette liza{Hex(0xF4D6C0), Hex(0xDDA890), Hex(0xC4505C), Hex(0x4A7AB0),
                                Hex(0x8A3A1E), Hex(0xB8542A), Hex(0xE08A50)};
    const CharacterPalette ilya{Hex(0xDDB08E), Hex(0xBC8868), Hex(0xA0504C), Hex(0x3A5A7A),
                                Hex(0x3A3A3A), Hex(0x44403C), Hex(0x7A7068)};
    // The lists are temporaries that end with the loop, so their specs are copied into the
    // caller's vector.
    for (auto& list : {StoryArtPainter::Foxtrail(fox), StoryArtPainter::Lighthouse(sea),
                       StoryArtPainter::MenuArt(assetRoot, "nightchime"),
                       StoryArtPainter::MenuArt(assetRoot, kFoxtrail), StoryArtPainter::MenuArt(assetRoot, kLighthouse),
                       CharacterPainter::Guest(fox, "liza", liza, CharacterPainter::HairLongBraid, "long/braid",
                                               CharacterPainter::Coat, "coat"),
                       CharacterPainter::Guest(sea, "ilya", ilya, CharacterPainter::HairShort, "short",
                                               CharacterPainter::Jacket, "jacket")}) {
        pictures.insert(pictures.end(), list.begin(), list.end());
    }
    const int rate = Synth::kRate;
    // The folder and rate are captured by value because they are locals of Add and would be gone
    // when the job runs. The writer is captured by reference and shared by all the jobs, so it
    // must outlive them.
    jobs.emplace_back([fox, rate, &writer] {
        writer.Write(fox + "/music/forest_loop.wav", WavWriter::Encode(Synth::MusicLoop(ForestLoop()), 2, rate));
    });
    jobs.emplace_back([sea, rate, &writer] {
        writer.Write(sea + "/music/sea_loop.wav", WavWriter::Encode(Synth::MusicLoop(SeaLoop()), 2, rate));
    });
    jobs.emplace_back([assetRoot, rate, &writer] {
        writer.Write(assetRoot + "/music/menu_theme.wav", WavWriter::Encode(Synth::MusicLoop(MenuLoop()), 2, rate));
    });
    // The options are held by reference here too and read when the job runs, so the caller must
    // keep them alive and unchanged until then.
    jobs.emplace_back([&options, fox, &writer] { writer.CopyTree(options.source / kFoxtrail, fox, true); });
    jobs.emplace_back([&options, sea, &writer] { writer.CopyTree(options.source / kLighthouse, sea, true); });
}

}  // namespace lumen::demo
