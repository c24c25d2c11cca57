// Any bytes: a clip or a failure, never a crash; a clip's samples fit its length.
#include <cstdint>
#include <cstdlib>

#include "content/wav_reader.h"
#include "platform/debug_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (lumen::DebugLog::SetStderrEnabled(false), true);
    (void)quiet;
    auto clip = lumen::WavReader::Read({data, size}, "fuzz");
    if (clip && clip->samples.size() != size_t(clip->lengthSamples) * size_t(clip->channels)) std::abort();
    return 0;
}
