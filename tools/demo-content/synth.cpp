/*
 * Synthesizes a chord loop, a knock and bell sounds as float samples, from sines, exponential
 * decays and a seeded noise sequence. The public methods add their voices into a zeroed buffer
 * without minding the peak, and Normalize then brings the sum to a set level. The one-shot sounds
 * also go through FadeOut; MusicLoop does not, since a fade would break the seam that its wrapped
 * tails close.
 */
#include "demo-content/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumen::demo {
namespace {

constexpr double kTwoPi = 6.283185307179586;

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

/// Scales so that the loudest sample reaches `peak`.
void Normalize(std::vector<float>& samples, float peak) {
    float top = 0;
    for (float s : samples) top = std::max(top, std::abs(s));
    // Silence and an empty buffer stop here, before a division by zero.
    if (top <= 0) return;
    for (float& s : samples) s *= peak / top;
}

// Works back from the end: the gain is 0 on the last frame and rises towards 1 at the start of the
// fade, the same for the channels of a frame. Capping the fade at the frame count keeps the index
// from going below zero in short buffers.
void FadeOut(std::vector<float>& samples, int channels, float seconds) {
    size_t frames = samples.size() / size_t(channels);
    size_t fade = std::min(frames, size_t(seconds * Synth::kRate));
    for (size_t i = 0; i < fade; ++i) {
        float g = float(i) / float(fade);
        for (int c = 0; c < channels; ++c) samples[(frames - 1 - i) * size_t(channels) + size_t(c)] *= g;
    }
}

/// A struck bell: inharmonic partials, each dying away at its own rate.
double Bell(double f0, double t) {
    static constexpr double ratio[] = {0.5, 1.0, 1.183, 1.506, 2.0, 2.514, 2.662, 3.011};
    static constexpr double amp[] = {0.35, 1.0, 0.6, 0.4, 0.45, 0.25, 0.2, 0.15};
    // Time constants in seconds: the partial at half the pitch rings longest, and the higher ones
    // die away sooner.
    static constexpr double decay[] = {2.5, 1.6, 1.2, 1.0, 0.8, 0.5, 0.45, 0.35};
    double attack = std::min(1.0, t / 0.003);
    double v = 0;
    for (int i = 0; i < 8; ++i) v += amp[i] * std::exp(-t / decay[i]) * std::sin(kTwoPi * f0 * ratio[i] * t);
    return v * attack;
}

}  // namespace

std::vector<float> Synth::MusicLoop(const LoopSpec& loop) {
    const size_t bar = size_t(loop.barSeconds * kRate);
    const size_t frames = bar * loop.chords.size();
    std::vector<float> out(frames * 2, 0.0f);
    // Also keeps a zero divisor out of the modulo in add.
    if (frames == 0) return out;
    // Adds a sample at a frame index that wraps around the loop.
    auto add = [&](size_t frame, float left, float right) {
        size_t i = (frame % frames) * 2;
        out[i] += left;
        out[i + 1] += right;
    };

    for (size_t c = 0; c < loop.chords.size(); ++c) {
        const auto& chord = loop.chords[c];
        const size_t start = c * bar;
        // Pad: slightly detuned pairs of sines, a slow attack and a release into the next bar.
        const double release = 0.6;
        // With the default bar of 1.5 s a note lasts 66150 + 26460 frames, so its release sounds
        // under the next chord's 0.25 s attack, and the last chord's release lands in the first
        // bar.
        const size_t length = bar + size_t(release * kRate);
        for (size_t k = 0; k < chord.size(); ++k) {
            double f = NoteHz(chord[k]);
            for (size_t n = 0; n < length; ++n) {
                double t = double(n) / kRate;
                double env = std::min(1.0, t / 0.25);
                double tail = t - loop.barSeconds;
                if (tail > 0) env *= std::max(0.0, 1.0 - tail / release);
                // At 440 Hz the second sine is 441.76 on the left and 438.24 on the right, which
                // gives a slow beat and a wide sound.
                double l = std::sin(kTwoPi * f * t) + 0.6 * std::sin(kTwoPi * f * 1.004 * t) +
                           0.2 * std::sin(kTwoPi * 2 * f * t);
                double r = std::sin(kTwoPi * f * t) + 0.6 * std::sin(kTwoPi * f * 0.996 * t) +
                           0.2 * std::sin(kTwoPi * 2 * f * t);
                float g = float(env * loop.padLevel / double(chord.size()));
                add(start + n, float(l) * g, float(r) * g);
            }
        }
        // Bass: the chord's root an octave down, on the bar.
        if (!chord.empty() && loop.bassLevel > 0) {
            double f = NoteHz(chord[0] - 12);
            for (size_t n = 0; n < bar; ++n) {
                double t = double(n) / kRate;
                // The last factor falls to about zero over the final 50 ms, as the bass has no
                // release into the next bar.
                double env = std::min(1.0, t / 0.02) * std::exp(-t / 1.2) * std::min(1.0, (loop.barSeconds - t) / 0.05);
                float v = float(std::sin(kTwoPi * f * t) * env * loop.bassLevel);
                add(start + n, v, v);
            }
        }
        // Arpeggio: plucked notes walking up the chord, alternating left and right.
        for (int step = 0; step < loop.arpeggioSteps && !chord.empty(); ++step) {
            // With the chord 60, 64, 67 and six steps this gives 60, 64, 67, 72, 76, 79, and
            // NoteHz then gets them an octave higher. A seventh step would start again at 60.
            int note = chord[size_t(step) % chord.size()] + 12 * (step / int(chord.size()) % 2);
            double f = NoteHz(note + 12);
            // Multiplying before dividing keeps rounding from adding up over the bar.
            size_t at = start + size_t(step) * bar / size_t(loop.arpeggioSteps);
            float pan = step % 2 == 0 ? 0.35f : 0.65f;
            for (size_t n = 0; n < size_t(1.2 * kRate); ++n) {
                double t = double(n) / kRate;
                double v = (std::sin(kTwoPi * f * t) * std::exp(-t / 0.35) +
                            0.3 * std::sin(kTwoPi * 2 * f * t) * std::exp(-t / 0.12)) *
                           std::min(1.0, t / 0.004);
                float s = float(v * loop.arpeggioLevel);
                add(at + n, s * (1 - pan) * 2, s * pan * 2);
            }
        }
    }
    // The levels in LoopSpec therefore set the balance between the voices, not the final loudness.
    Normalize(out, 0.8f);
    return out;
}

std::vector<float> Synth::Knock() {
    std::vector<float> out(size_t(1.0 * kRate), 0.0f);
    uint32_t noise = 12345;
    for (double at : {0.05, 0.32, 0.56}) {
        double low = 0;
        size_t begin = size_t(at * kRate);
        for (size_t n = 0; n < size_t(0.15 * kRate) && begin + n < out.size(); ++n) {
            double t = double(n) / kRate;
            noise = noise * 1664525u + 1013904223u;
            // The upper 24 bits become a value from -1 to just under 1. The sequence runs on from
            // knock to knock, so their clicks differ.
            double white = double(noise >> 8) / 8388608.0 - 1.0;
            low += (white - low) * 0.25;  // a soft click, not a hiss
            double body = std::sin(kTwoPi * 95 * t) * std::exp(-t / 0.03) +
                          0.6 * std::sin(kTwoPi * 210 * t) * std::exp(-t / 0.018);
            out[begin + n] += float(body + 0.8 * low * std::exp(-t / 0.006));
        }
    }
    Normalize(out, 0.9f);
    FadeOut(out, 1, 0.05f);
    return out;
}

std::vector<float> Synth::Chime() {
    std::vector<float> out(size_t(3.0 * kRate), 0.0f);
    const struct { double at, hz, level; } strikes[] = {{0.0, 659.25, 1.0}, {0.45, 493.88, 0.8}};
    for (const auto& s : strikes) {
        size_t begin = size_t(s.at * kRate);
        for (size_t n = 0; begin + n < out.size(); ++n)
            out[begin + n] += float(Bell(s.hz, double(n) / kRate) * s.level);
    }
    Normalize(out, 0.85f);
    FadeOut(out, 1, 0.1f);
    return out;
}

std::vector<float> Synth::BellTrack(float seconds) {
    const size_t frames = size_t(seconds * kRate);
    std::vector<float> out(frames * 2, 0.0f);
    const struct {
        double at, hz;
        float pan;
    } strikes[] = {{0.0, 392.0, 0.3f}, {0.7, 329.63, 0.7f}, {1.4, 261.63, 0.5f}};
    for (const auto& s : strikes) {
        size_t begin = size_t(s.at * kRate);
        // In a track of 1.4 s or less, strikes that would begin at or past the end add nothing.
        for (size_t n = 0; begin + n < frames; ++n) {
            float v = float(Bell(s.hz, double(n) / kRate));
            out[(begin + n) * 2] += v * (1 - s.pan) * 2;
            out[(begin + n) * 2 + 1] += v * s.pan * 2;
        }
    }
    Normalize(out, 0.85f);
    FadeOut(out, 2, 0.2f);
    return out;
}

}  // namespace lumen::demo
