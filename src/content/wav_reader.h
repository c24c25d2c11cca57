// The WAV reader: 16- and 24-bit PCM to float samples, peak-normalized to full scale.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/audio_clip.h"
#include "platform/result.h"

namespace lumen {

class WavReader {
public:
    /// Rates above this cannot be played; such clips keep their samples and play at it.
    static constexpr uint32_t kMaxRate = 48000;

    /// Fails with "Invalid WAV file: missing 'RIFF'", "... missing 'WAVE'", "... missing
    /// 'fmt ' chunk", "... missing 'data' chunk", "Unsupported bit depth: N", or
    /// "Invalid WAV file: unexpected end of file" when the bytes stop inside a field or the
    /// samples.
    static Result<AudioClip> Read(std::span<const uint8_t> wav, const std::string& clipName);
};

}  // namespace lumen
