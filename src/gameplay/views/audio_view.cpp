/*
 * Plays one-shot sounds and changes the music through a fade down and up again. PlayMusic keeps
 * the wanted clip in switchClip and restarts FadeMusic, which brings the music player to silence,
 * swaps the clip there and raises the volume. The sound setting is read when a sound is played,
 * the music setting at the swap.
 */
#include "gameplay/views/audio_view.h"

#include "content/asset_service.h"
#include "platform/debug_log.h"

namespace lumen {
namespace {
// Volumes step by a hundredth; the comparisons allow for the float sums not landing exactly.
constexpr float kVolumeAllowance = 1e-4f;
}  // namespace

AudioView::AudioView(const ViewContext& context, AudioOutput& soundOutput, AudioOutput& musicOutput)
    : soundPlayer(&soundOutput), musicPlayer(&musicOutput), context_(context) {
    musicPlayer->SetLoop(true);
    musicPlayer->SetVolume(MaxVolume);
}

void AudioView::TryPlaySound(const std::string& sound) {
    AudioClipPtr clip = context_.assets ? context_.assets->GetAudioClip(sound) : nullptr;
    if (!clip) {
        DebugLog::Warning("Sound " + sound + " not found in the dictionary.");
        return;
    }
    PlaySound(clip);
}

void AudioView::PlaySound(const AudioClipPtr& audioClip) {
    if (context_.SoundOn()) soundPlayer->PlayOneShot(audioClip);
}

void AudioView::TryPlayMusic(const std::string& music) {
    // A null clip is passed on as well: the present music then fades out and nothing follows it.
    PlayMusic(context_.assets ? context_.assets->GetAudioClip(music) : nullptr);
}

void AudioView::PlayMusic(AudioClipPtr audioClip) {
    switchClip = std::move(audioClip);
    isFadingDown = true;
    isFadingUp = false;
    // One fade at a time: a newer switch carries on from the volume the older one reached.
    fade_.Stop();
    if (context_.scheduler) fade_ = context_.scheduler->Start(FadeMusic());
}

Routine AudioView::FadeMusic() {
    while (musicPlayer->Volume() > kVolumeAllowance) {
        // One step a frame, not a second: from 0.8 in steps of 0.01 the way down takes about 80
        // frames and the way up as many.
        musicPlayer->SetVolume(std::max(0.0f, musicPlayer->Volume() - FadeSpeed));
        co_await WaitNextFrame();
    }
    isFadingDown = false;
    isFadingUp = true;
    musicPlayer->Stop();
    musicPlayer->SetClip(switchClip);
    musicPlayer->SetVolume(0.0f);
    // With no clip, or with music off, the volume still climbs back to MaxVolume without anything
    // being started.
    if (switchClip && context_.MusicOn()) musicPlayer->Play();
    while (musicPlayer->Volume() < MaxVolume - kVolumeAllowance) {
        musicPlayer->SetVolume(std::min(MaxVolume, musicPlayer->Volume() + FadeSpeed));
        co_await WaitNextFrame();
    }
    isFadingUp = false;
    musicPlayer->SetVolume(MaxVolume);
}

}  // namespace lumen
