// 16-bit PCM WAV files from float samples.
#pragma once

#include <cstdint>
#include <vector>

namespace lumen::demo {

class WavWriter {
public:
    /// `samples` are interleaved frames of `channels` values in -1..1 (clipped beyond).
    static std::vector<uint8_t> Encode(const std::vector<float>& samples, int channels, int sampleRate);
};

}  // namespace lumen::demo
