// The demo's music and sounds, synthesized: chord loops with a pad, a bass and a plucked
// arpeggio; a knock on a door; bell chimes. Everything is a function of its parameters, so
// every run gives the same samples.
#pragma once

#include <vector>

namespace lumen::demo {

struct LoopSpec {
    /// MIDI note numbers of each chord, one chord per bar.
    std::vector<std::vector<int>> chords;
    float barSeconds = 1.5f;
    /// Arpeggio notes per bar (0: none).
    int arpeggioSteps = 6;
    float padLevel = 0.5f;
    float arpeggioLevel = 0.35f;
    float bassLevel = 0.4f;
};

class Synth {
public:
    static constexpr int kRate = 44100;

    /// Interleaved stereo; the bars wrap around so the end flows into the start.
    static std::vector<float> MusicLoop(const LoopSpec& loop);
    /// Mono: three knocks on a wooden door.
    static std::vector<float> Knock();
    /// Mono: two bell strikes.
    static std::vector<float> Chime();
    /// Interleaved stereo: three bells falling in pitch, `seconds` long.
    static std::vector<float> BellTrack(float seconds);
};

}  // namespace lumen::demo
