/*
 * Keeps named outputs, each with one main voice and a list of one-shots, and sums them into an
 * interleaved float buffer. Play and PlayOneShot only set up a Voice; samples are read, resampled
 * and advanced later, when Mix passes each voice to MixVoice. The mixer and its outputs share the
 * mixer's one mutex, so a mix sees either all of a change or none of it. Mix also retires voices
 * that have ended, which is how IsPlaying turns false by itself.
 */
#include "platform/ui/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace lumen {

// --- [Outputs] ----------------------------------------------------------------------------

void AudioOutput::SetClip(AudioClipPtr clip) {
    std::lock_guard lock(mixer_.mutex_);
    // Changing the clip stops the old one, as a player swapping records would.
    if (clip != clip_) {
        playing_ = false;
        paused_ = false;
        main_ = {};
    }
    clip_ = std::move(clip);
}

AudioClipPtr AudioOutput::Clip() const {
    std::lock_guard lock(mixer_.mutex_);
    return clip_;
}

void AudioOutput::SetVolume(float volume) {
    std::lock_guard lock(mixer_.mutex_);
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

float AudioOutput::Volume() const {
    std::lock_guard lock(mixer_.mutex_);
    return volume_;
}

void AudioOutput::SetLoop(bool loop) {
    std::lock_guard lock(mixer_.mutex_);
    loop_ = loop;
    // The running voice has its own loop flag, so a clip already playing follows the change; pitch
    // has no such step.
    main_.loop = loop;
}

bool AudioOutput::Loop() const {
    std::lock_guard lock(mixer_.mutex_);
    return loop_;
}

void AudioOutput::SetPitch(float pitch) {
    std::lock_guard lock(mixer_.mutex_);
    pitch_ = pitch;
}

float AudioOutput::Pitch() const {
    std::lock_guard lock(mixer_.mutex_);
    return pitch_;
}

void AudioOutput::Play() {
    std::lock_guard lock(mixer_.mutex_);
    if (!clip_) return;
    // Clip, loop and pitch are copied into the voice, but volume is not: Mix reads volume_ on each
    // call, so a volume change is heard while the clip plays.
    main_ = Voice{clip_, 0.0, 1.0f, loop_, pitch_};
    playing_ = true;
    paused_ = false;
    mixer_.Record(*this, clip_, volume_, false);
}

void AudioOutput::Stop() {
    std::lock_guard lock(mixer_.mutex_);
    playing_ = false;
    paused_ = false;
    main_ = {};
    oneShots_.clear();
}

void AudioOutput::Pause() {
    std::lock_guard lock(mixer_.mutex_);
    // Pausing an idle output does nothing.
    if (playing_) paused_ = true;
}

void AudioOutput::UnPause() {
    std::lock_guard lock(mixer_.mutex_);
    paused_ = false;
}

bool AudioOutput::IsPlaying() const {
    std::lock_guard lock(mixer_.mutex_);
    return playing_ && !paused_;
}

double AudioOutput::Time() const {
    std::lock_guard lock(mixer_.mutex_);
    // A clip that ran out keeps its voice and position, so the time stays near its end until Stop,
    // Play or a new clip resets it.
    if (!main_.clip || main_.clip->frequency <= 0) return 0.0;
    return main_.position / main_.clip->frequency;
}

void AudioOutput::PlayOneShot(AudioClipPtr clip, float volumeScale) {
    if (!clip) return;
    std::lock_guard lock(mixer_.mutex_);
    // A burst of sounds must not pile up without end: the oldest makes room.
    if (oneShots_.size() >= AudioMixer::kMaxOneShots) oneShots_.erase(oneShots_.begin());
    oneShots_.push_back(Voice{clip, 0.0, std::max(0.0f, volumeScale), false, pitch_});
    mixer_.Record(*this, clip, volume_ * volumeScale, true);
}

size_t AudioOutput::OneShotCount() const {
    std::lock_guard lock(mixer_.mutex_);
    return oneShots_.size();
}

// --- [Mixer] ------------------------------------------------------------------------------

AudioMixer::AudioMixer(int deviceRate, int deviceChannels)
    : rate_(std::max(1, deviceRate)), channels_(std::clamp(deviceChannels, 1, 8)) {
    Output("music");
    Output("sound");
    Output("video");
}

AudioOutput& AudioMixer::Output(const std::string& name) {
    std::lock_guard lock(mutex_);
    for (auto& o : outputs_) {
        if (o->name_ == name) return *o;
    }
    // Each output has its own allocation, so references handed out earlier survive the vector
    // growing. The constructor is private, which rules out make_unique.
    outputs_.push_back(std::unique_ptr<AudioOutput>(new AudioOutput(*this, name)));
    return *outputs_.back();
}

void AudioMixer::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::MasterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}

void AudioMixer::SetPlayObserver(std::function<void(const AudioPlayRecord&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void AudioMixer::SetTimeSource(std::function<double()> source) {
    std::lock_guard lock(mutex_);
    timeSource_ = std::move(source);
}

void AudioMixer::Record(const AudioOutput& output, const AudioClipPtr& clip, float volume, bool oneShot) {
    // Callers hold the mutex here, and the observer runs under it. The mutex is recursive, so an
    // observer may call back into the mixer on the same thread, but a mix on another thread waits
    // until it returns.
    if (!observer_) return;
    AudioPlayRecord r;
    r.clip = clip ? clip->name : std::string{};
    r.output = output.name_;
    r.volume = volume;
    r.time = timeSource_ ? timeSource_() : 0.0;
    r.oneShot = oneShot;
    observer_(r);
}

bool AudioMixer::MixVoice(AudioOutput::Voice& v, float gain, float* out, size_t frames) {
    const AudioClip* c = v.clip.get();
    if (!c || c->frequency <= 0 || c->channels <= 0 || c->lengthSamples <= 0) return false;
    // The shorter of the stated length and the samples held wins: 1000 stated frames with 1600
    // stereo floats give 800, so no read passes the data.
    const int64_t length = std::min<int64_t>(c->lengthSamples, int64_t(c->samples.size() / size_t(c->channels)));
    if (length <= 0) return false;
    // Source frames per device frame: a 44100 Hz clip on a 48000 Hz device at pitch 1 steps
    // 0.91875. The floor on pitch keeps the position moving forward, so a voice that doesn't loop
    // does end.
    const double step = double(c->frequency) / double(rate_) * double(std::max(v.pitch, 0.01f));
    const int cc = c->channels;
    for (size_t f = 0; f < frames; ++f) {
        if (v.position >= double(length)) {
            if (!v.loop) return false;
            // The overshoot is kept: position 100.4 in a clip of 100 frames goes on at 0.4, so the
            // loop keeps time.
            v.position = std::fmod(v.position, double(length));
        }
        const int64_t i0 = int64_t(v.position);
        int64_t i1 = i0 + 1;
        // The last frame blends towards the first when looping, otherwise with itself, which
        // avoids reading past the end.
        if (i1 >= length) i1 = v.loop ? 0 : i0;
        // Position 10.25 takes three quarters of frame 10 and one quarter of frame 11.
        const float t = float(v.position - double(i0));
        const float* s0 = c->samples.data() + size_t(i0) * size_t(cc);
        const float* s1 = c->samples.data() + size_t(i1) * size_t(cc);
        float* o = out + f * size_t(channels_);
        for (int ch = 0; ch < channels_; ++ch) {
            // Mono clips go to every channel; extra clip channels are dropped.
            const int src = cc == 1 ? 0 : std::min(ch, cc - 1);
            o[ch] += (s0[src] + (s1[src] - s0[src]) * t) * gain;
        }
        v.position += step;
    }
    // A voice that finishes exactly with the buffer is reported now, not one mix later.
    if (!v.loop && v.position >= double(length)) return false;
    return true;
}

void AudioMixer::Mix(float* out, size_t frames) {
    // Voices add to what is there, so the buffer must start at zero.
    std::fill(out, out + frames * size_t(channels_), 0.0f);
    std::lock_guard lock(mutex_);
    bool mixed = false;  // silence needs no clamping
    for (auto& op : outputs_) {
        AudioOutput& o = *op;
        const float gain = o.volume_ * master_;
        // Pause holds only the main voice; one-shots of a paused output play on.
        if (o.playing_ && !o.paused_) {
            mixed = true;
            if (!MixVoice(o.main_, gain, out, frames)) o.playing_ = false;
        }
        // Checked before the loop, which may erase a voice that has just added its last samples.
        mixed = mixed || !o.oneShots_.empty();
        for (auto it = o.oneShots_.begin(); it != o.oneShots_.end();) {
            if (MixVoice(*it, gain * it->scale, out, frames))
                ++it;
            else
                it = o.oneShots_.erase(it);
        }
    }
    if (!mixed) return;
    for (size_t i = 0; i < frames * size_t(channels_); ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace lumen
