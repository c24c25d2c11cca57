// A whole engine without a window, made in one line for tests:
//
//   HeadlessApp app;                        // 1080 x 1920, software renderer, silent audio
//   app.LoadScene("ui-demo");               // built at once
//   app.Step(0.1);                          // exactly one frame of 0.1 s (the manual clock)
//   app.Tap({540, 960});                    // canvas units: a press and a release, two frames
//   app.Frame();                            // the pixels of the last frame (drawn on demand)
//
// Audio goes nowhere: every start of a clip is recorded (clip, output, volume, game time) and
// the mixed samples of every frame are kept for inspection.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/engine.h"
#include "platform/ui/software_renderer.h"

namespace lumen {

struct HeadlessOptions {
    int32_t width = 1080;
    int32_t height = 1920;
    bool keepAudioOutput = true;  // keep every mixed sample
    double frameSeconds = 1.0 / 60.0;
};

class HeadlessApp {
public:
    explicit HeadlessApp(HeadlessOptions options = {});
    ~HeadlessApp();

    Engine& GetEngine() { return engine_; }
    SceneManager& Scenes() { return engine_.Scenes(); }
    InputSystem& Input() { return engine_.Input(); }
    AudioMixer& Audio() { return engine_.Audio(); }

    /// Loads a registered scene in place of the current ones, at once.
    Scene* LoadScene(const std::string& name, SceneParameters parameters = {});
    Scene* LoadScene(SceneFactory factory, const std::string& name, SceneParameters parameters = {});
    Scene* ActiveScene() { return engine_.Scenes().Active(); }

    /// One frame of dt seconds (the default frame time when negative).
    void Step(double dt = -1.0);
    void StepFrames(int count, double dt = -1.0);
    /// Frames of dt until `seconds` have passed.
    void StepSeconds(double seconds, double dt = -1.0);

    // Scripted input in canvas units; each event is delivered in the next frame's input step.
    void PressAt(Vec2 canvas, int pointerId = InputSystem::kMousePointer);
    void MoveTo(Vec2 canvas, int pointerId = InputSystem::kMousePointer);
    void ReleaseAt(Vec2 canvas, int pointerId = InputSystem::kMousePointer);
    /// Press in one frame, release in the next.
    void Tap(Vec2 canvas, int pointerId = InputSystem::kMousePointer);
    /// Press, `frames` moves evenly from `from` to `to` one per frame, release.
    void Drag(Vec2 from, Vec2 to, int frames, double dt = -1.0, int pointerId = InputSystem::kMousePointer);
    /// Typed text and keys (for the focused element and the key subscribers), in the next
    /// frame. PressKey presses and releases in that frame; KeyDown holds the key (a repeat is
    /// what the system sends while it is held) until KeyUp.
    void TypeText(std::string utf8);
    void PressKey(Key key);
    void KeyDown(Key key, bool repeat = false);
    void KeyUp(Key key);
    Vec2 CanvasToScreen(Vec2 canvas) const;

    /// The last frame's pixels. Frames are rasterized only when asked for, so stepping many
    /// frames costs no drawing.
    const Image& Frame() const;
    Status SaveScreenshot(const std::string& path) const;

    const std::vector<AudioPlayRecord>& AudioPlays() const { return plays_; }
    /// Every sample mixed so far (interleaved at the device's rate and channels).
    const std::vector<float>& AudioOutput() const { return audioOut_; }
    void ClearAudio() {
        plays_.clear();
        audioOut_.clear();
    }

private:
    struct ScriptEvent {
        enum class Kind { Down, Move, Up, Text, KeyDown, KeyRepeat, KeyUp } kind;
        int pointerId = 0;
        Vec2 screen;
        std::string text;
        Key key = Key::Other;
    };
    void DeliverScript();
    void MixAudio(double seconds);

    HeadlessOptions options_;
    Engine engine_;
    mutable SoftwareRenderer renderer_;
    mutable uint64_t renderedFrame_ = ~uint64_t(0);
    std::deque<std::vector<ScriptEvent>> script_;  // one batch per coming frame
    std::vector<AudioPlayRecord> plays_;
    std::vector<float> audioOut_;
    double audioDebt_ = 0.0;
};

}  // namespace lumen
