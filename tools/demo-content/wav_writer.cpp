/*
 * Builds a complete WAV file in memory: a 44-byte header, then the samples as 16-bit values, low
 * byte first.
 */
#include "demo-content/wav_writer.h"

#include <algorithm>
#include <cmath>

namespace lumen::demo {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

}  // namespace

std::vector<uint8_t> WavWriter::Encode(const std::vector<float>& samples, int channels, int sampleRate) {
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // This size counts what follows the field itself: 44 - 8 bytes of header plus the data.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, uint32_t(channels));
    Put32(out, uint32_t(sampleRate));
    Put32(out, uint32_t(sampleRate * channels * 2));
    Put16(out, uint32_t(channels * 2));
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (float s : samples) {
        // Clamping first keeps the int16_t cast from wrapping on loud samples: 1.5 gives 32767,
        // and -1 gives -32767, stored as bytes 01 80.
        long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        Put16(out, uint32_t(uint16_t(int16_t(v))));
    }
    return out;
}

}  // namespace lumen::demo
