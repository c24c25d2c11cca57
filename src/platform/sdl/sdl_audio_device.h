// The SDL audio device: float stereo at 48 kHz, filled by the mixer from SDL's callback.
// Without a device (SDL_AUDIODRIVER=dummy refusing, no sound card) the program goes on
// silently: Pump mixes the elapsed time into a scratch buffer so clips still end on time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/audio_mixer.h"

namespace lumen {

class SdlAudioDevice {
public:
    explicit SdlAudioDevice(AudioMixer& mixer);
    ~SdlAudioDevice();
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    /// Opens the device; false (and a log line) when there is none.
    bool Open();
    bool IsOpen() const { return device_ != 0; }
    /// Holds the sound while the program is in the background.
    void SetPaused(bool paused);
    /// Main thread, once per frame: advances the mixer by real time when no device plays.
    void Pump(double seconds);

private:
    static void Callback(void* self, uint8_t* stream, int bytes);

    AudioMixer& mixer_;
    uint32_t device_ = 0;
    double debt_ = 0.0;
    bool paused_ = false;
    std::vector<float> scratch_;
};

}  // namespace lumen
