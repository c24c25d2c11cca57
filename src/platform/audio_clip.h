// An audio clip made from float samples: what the WAV reader produces and the mixer plays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumen {

struct AudioClip {
    std::string name;
    int32_t lengthSamples = 0;  // sample frames per channel
    int32_t channels = 0;
    int32_t frequency = 0;       // sample frames per second
    std::vector<float> samples;  // channels interleaved, lengthSamples * channels values

    double LengthSeconds() const { return frequency > 0 ? double(lengthSamples) / frequency : 0.0; }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace lumen
