/*
 * Gets sound out of the mixer through SDL, or keeps the mixer's time moving without it. Once Open
 * succeeds, SDL calls Callback on its own audio thread whenever it wants a buffer filled. With no
 * device, Pump mixes the seconds passed into a scratch buffer instead.
 */
#include "platform/sdl/sdl_audio_device.h"

#include <SDL.h>

#include "platform/debug_log.h"

namespace lumen {

SdlAudioDevice::SdlAudioDevice(AudioMixer& mixer) : mixer_(mixer) {}

SdlAudioDevice::~SdlAudioDevice() {
    if (device_) SDL_CloseAudioDevice(device_);
}

bool SdlAudioDevice::Open() {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        DebugLog::Info(std::string("audio: no audio (") + SDL_GetError() + "); running silently");
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = mixer_.DeviceRate();
    want.format = AUDIO_F32SYS;
    want.channels = uint8_t(mixer_.DeviceChannels());
    want.samples = 1024;
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Allowing no changes (the last 0) makes SDL convert for the hardware, so the callback keeps
    // the mixer's rate and channels.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        DebugLog::Info(std::string("audio: cannot open a device (") + SDL_GetError() + "); running silently");
        return false;
    }
    // SDL opens devices paused, so no callback comes before this.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int bytes) {
    auto* dev = static_cast<SdlAudioDevice*>(self);
    const size_t frames = size_t(bytes) / (sizeof(float) * size_t(dev->mixer_.DeviceChannels()));
    dev->mixer_.Mix(reinterpret_cast<float*>(stream), frames);
}

void SdlAudioDevice::SetPaused(bool paused) {
    paused_ = paused;
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SdlAudioDevice::Pump(double seconds) {
    if (device_ || paused_) return;
    debt_ += seconds * mixer_.DeviceRate();
    const size_t frames = size_t(debt_);
    // The part of a frame left over is carried on: 802.08 frames mix 802 and keep 0.08.
    debt_ -= double(frames);
    if (frames == 0) return;
    scratch_.resize(frames * size_t(mixer_.DeviceChannels()));
    mixer_.Mix(scratch_.data(), frames);
}

}  // namespace lumen
