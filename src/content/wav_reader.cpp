/*
 * Turns a WAV file in memory into a clip of float samples scaled to full peak. ByteReader walks
 * the header with bounds checks, Read then searches the chunks for the sample data, converts
 * 16-bit or 24-bit samples and trims the result to whole frames. Malformed input comes back as a
 * Failure.
 */
#include "content/wav_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/debug_log.h"

namespace lumen {

namespace {

constexpr const char* kEndOfFile = "Invalid WAV file: unexpected end of file";

// Little-endian reads that report running past the end instead of reading beyond it.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    size_t Position() const { return pos_; }
    // pos_ never passes the end, so this subtraction cannot wrap.
    size_t Remaining() const { return bytes_.size() - pos_; }

    // Moves on four bytes even when the tag differs, which the chunk search in Read relies on.
    bool Tag(const char (&expected)[5]) {
        if (Remaining() < 4) return false;
        bool same = std::memcmp(bytes_.data() + pos_, expected, 4) == 0;
        pos_ += 4;
        return same;
    }
    std::optional<uint16_t> U16() {
        if (Remaining() < 2) return std::nullopt;
        // The low byte comes first: 44 AC reads as 0xAC44, which is 44100.
        uint16_t v = uint16_t(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::optional<uint32_t> U32() {
        if (Remaining() < 4) return std::nullopt;
        // Each byte is widened before its shift, since a top byte of 0x80 or more would not fit a
        // signed int.
        uint32_t v = uint32_t(bytes_[pos_]) | (uint32_t(bytes_[pos_ + 1]) << 8) | (uint32_t(bytes_[pos_ + 2]) << 16) |
                     (uint32_t(bytes_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    /// Skips up to n bytes; false when fewer were left.
    bool Skip(uint64_t n) {
        // Compared before adding, so a huge chunk size cannot overflow the position.
        if (n > Remaining()) {
            pos_ = bytes_.size();
            return false;
        }
        pos_ += size_t(n);
        return true;
    }
    const uint8_t* Here() const { return bytes_.data() + pos_; }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

}  // namespace

Result<AudioClip> WavReader::Read(std::span<const uint8_t> wav, const std::string& clipName) {
    ByteReader in(wav);
    if (!in.Tag("RIFF")) return Failure{"Invalid WAV file: missing 'RIFF'"};
    if (!in.U32()) return Failure{kEndOfFile};
    if (!in.Tag("WAVE")) return Failure{"Invalid WAV file: missing 'WAVE'"};
    // The format chunk has to come first: files that put anything before it are refused.
    if (!in.Tag("fmt ")) return Failure{"Invalid WAV file: missing 'fmt ' chunk"};

    auto fmtSize = in.U32();
    auto formatTag = in.U16();
    auto channels = in.U16();
    auto rate = in.U32();
    auto byteRate = in.U32();
    auto blockAlign = in.U16();
    auto bits = in.U16();
    // One check covers all the reads: a read that runs short gives nothing and leaves the position
    // where it was.
    if (!fmtSize || !formatTag || !channels || !rate || !byteRate || !blockAlign || !bits) {
        return Failure{kEndOfFile};
    }
    // The fields read above after the size take 16 bytes; a chunk size of 18 leaves 2 to skip.
    if (*fmtSize > 16 && !in.Skip(*fmtSize - 16)) return Failure{kEndOfFile};

    uint32_t frequency = *rate;
    if (frequency > kMaxRate) {
        DebugLog::Error("У вас звук " + clipName + " закодирован с частотой " + std::to_string(frequency) +
                        ". Такую частоту нельзя воспроизвести, звук будет играть с частотой 48000");
        // Only the stated rate is lowered; the samples are not resampled.
        frequency = kMaxRate;
    }

    std::optional<uint32_t> dataSize;
    while (in.Remaining() > 0) {
        // A tail too short for a chunk header holds no data chunk.
        if (in.Remaining() < 8) break;
        bool isData = in.Tag("data");
        // Safe to dereference: 8 bytes were left, and Tag took 4 of them.
        uint32_t size = *in.U32();
        if (isData) {
            dataSize = size;
            break;
        }
        // A size past the end leaves nothing to read, so the loop ends and the data chunk is
        // reported missing.
        in.Skip(size);
    }
    if (!dataSize) return Failure{"Invalid WAV file: missing 'data' chunk"};

    const uint32_t bytesPerSample = *bits / 8;
    // Leftover bytes are dropped: 7 bytes at 16 bits give 3 samples. A depth below 8 bits gives
    // none.
    const uint64_t sampleCount = bytesPerSample == 0 ? 0 : *dataSize / bytesPerSample;
    if (sampleCount > 0 && *bits != 16 && *bits != 24) {
        return Failure{"Unsupported bit depth: " + std::to_string(*bits)};
    }
    // Must come before the conversion loops, which read through `p` without checks.
    if (sampleCount * bytesPerSample > in.Remaining()) return Failure{kEndOfFile};

    std::vector<float> samples(static_cast<size_t>(sampleCount));
    const uint8_t* p = in.Here();
    float peak = 0.0f;
    if (*bits == 16) {
        for (size_t i = 0; i < samples.size(); ++i, p += 2) {
            int16_t v = int16_t(uint16_t(p[0] | (p[1] << 8)));
            samples[i] = float(v) / 32768.0f;
            peak = std::max(peak, std::fabs(samples[i]));
        }
    } else if (*bits == 24) {
        for (size_t i = 0; i < samples.size(); ++i, p += 3) {
            // The top byte carries the sign: FF FF FF becomes 65535 | -65536, which is -1.
            int32_t v = int32_t(p[0]) | (int32_t(p[1]) << 8) | (int32_t(int8_t(p[2])) * 65536);
            samples[i] = float(v) / 8388608.0f;
            peak = std::max(peak, std::fabs(samples[i]));
        }
    }
    // Every clip peaks at full scale; a silent clip keeps its zeros.
    if (peak > 0.0f) {
        // A peak of 0.25 gives a gain of 4.
        const float gain = 1.0f / peak;
        for (float& s : samples) s *= gain;
    }

    AudioClip clip;
    clip.name = clipName;
    clip.channels = *channels;
    clip.frequency = int32_t(frequency);
    // Length counts frames, not single values: 7 samples in 2 channels give 3 frames, and 6
    // samples are kept. Zero channels give an empty clip instead of a division by zero.
    clip.lengthSamples = *channels == 0 ? 0 : int32_t(sampleCount / *channels);
    // A last partial frame (fewer samples than channels) has no place in the clip.
    samples.resize(size_t(clip.lengthSamples) * size_t(clip.channels));
    clip.samples = std::move(samples);
    return clip;
}

}  // namespace lumen
