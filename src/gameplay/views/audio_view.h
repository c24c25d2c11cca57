// The story's sound: one-shot sounds by name and music switched with a fade counted in
// displayed frames.
#pragma once

#include <string>

#include "gameplay/views/view_context.h"
#include "platform/audio_clip.h"
#include "platform/routine.h"
#include "platform/ui/audio_mixer.h"

namespace lumen {

class AudioView {
public:
    AudioView(const ViewContext& context, AudioOutput& soundOutput, AudioOutput& musicOutput);

    AudioOutput* soundPlayer = nullptr;
    AudioOutput* musicPlayer = nullptr;
    float FadeSpeed = 0.01f;
    float MaxVolume = 0.8f;
    AudioClipPtr switchClip;
    bool isFadingDown = false;
    bool isFadingUp = false;

    void TryPlaySound(const std::string& sound);
    void PlaySound(const AudioClipPtr& audioClip);
    void TryPlayMusic(const std::string& music);
    void PlayMusic(AudioClipPtr audioClip);
    Routine FadeMusic();

private:
    ViewContext context_;
    RoutineHandle fade_;
};

}  // namespace lumen
