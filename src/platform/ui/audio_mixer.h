// The audio mixer: named outputs (music, one-shot sounds, video sound, and any a scene adds)
// playing float clips, resampled to the device's rate and summed into the device's buffer.
// The device calls Mix from its own thread; everything else runs on the main thread. Without a
// device the back end calls Mix into a scratch buffer, so positions still advance.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_clip.h"

namespace lumen {

class AudioMixer;

/// What a headless device (or a test) learns about every start of a clip.
struct AudioPlayRecord {
    std::string clip;
    std::string output;
    float volume = 1.0f;  // the output's volume times the one-shot's scale, when it started
    double time = 0.0;    // the mixer's time source when it started (game time in the engine)
    bool oneShot = false;
};

/// One output: a clip with play, stop, pause, loop and volume, plus one-shot voices.
class AudioOutput {
public:
    const std::string& Name() const { return name_; }

    void SetClip(AudioClipPtr clip);
    AudioClipPtr Clip() const;
    void SetVolume(float volume);
    float Volume() const;
    void SetLoop(bool loop);
    bool Loop() const;
    /// Playback speed and pitch together (1 as recorded); the clip and one-shots started later.
    void SetPitch(float pitch);
    float Pitch() const;

    /// Plays the clip from its start (a playing clip restarts).
    void Play();
    /// Stops the clip and every one-shot of this output.
    void Stop();
    void Pause();
    void UnPause();
    /// The clip is playing (not paused, not ended).
    bool IsPlaying() const;
    /// Seconds into the clip.
    double Time() const;
    /// Plays a clip once over whatever plays, at volume x scale.
    void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f);
    /// One-shots still sounding.
    size_t OneShotCount() const;

private:
    friend class AudioMixer;
    AudioOutput(AudioMixer& mixer, std::string name) : mixer_(mixer), name_(std::move(name)) {}
    struct Voice {
        AudioClipPtr clip;
        double position = 0.0;  // source frames
        float scale = 1.0f;
        bool loop = false;
        float pitch = 1.0f;
    };
    AudioMixer& mixer_;
    std::string name_;
    AudioClipPtr clip_;
    float volume_ = 1.0f;
    bool loop_ = false;
    float pitch_ = 1.0f;
    bool playing_ = false;
    bool paused_ = false;
    Voice main_;
    std::vector<Voice> oneShots_;
};

class AudioMixer {
public:
    static constexpr size_t kMaxOneShots = 32;

    explicit AudioMixer(int deviceRate = 48000, int deviceChannels = 2);
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int DeviceRate() const { return rate_; }
    int DeviceChannels() const { return channels_; }

    /// The output of that name, made on first use. "music", "sound" and "video" exist from
    /// the start.
    AudioOutput& Output(const std::string& name);
    AudioOutput& Music() { return Output("music"); }
    AudioOutput& Sound() { return Output("sound"); }
    AudioOutput& VideoSound() { return Output("video"); }

    void SetMasterVolume(float volume);
    float MasterVolume() const;

    /// Fills `frames` interleaved frames (device channels) with the sum of every voice,
    /// clamped to -1..1. Safe from the device's thread.
    void Mix(float* out, size_t frames);

    /// Where play records go (headless device); called on the thread that started the clip.
    void SetPlayObserver(std::function<void(const AudioPlayRecord&)> observer);
    /// The time stamped on play records.
    void SetTimeSource(std::function<double()> source);

private:
    friend class AudioOutput;
    void Record(const AudioOutput& output, const AudioClipPtr& clip, float volume, bool oneShot);
    /// Adds one voice into out; returns false when the voice has ended.
    bool MixVoice(AudioOutput::Voice& voice, float gain, float* out, size_t frames);

    int rate_;
    int channels_;
    float master_ = 1.0f;
    mutable std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<AudioOutput>> outputs_;
    std::function<void(const AudioPlayRecord&)> observer_;
    std::function<double()> timeSource_;
};

}  // namespace lumen
