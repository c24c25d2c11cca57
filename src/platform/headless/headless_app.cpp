/*
 * Drives a whole engine from code, one frame at a time, with scripted input and with audio mixed
 * into memory. Input calls only queue batches; the poller installed in the constructor hands over
 * one batch per call, so nothing reaches the input system until frames are stepped. Each step runs
 * the engine's frame and then mixes the audio for the same span of time. Pixels are drawn only on
 * request and reused until the frame count changes.
 */
#include "platform/headless/headless_app.h"

#include <cmath>

#include "platform/ui/screenshot.h"

namespace lumen {

namespace {
EngineConfig ConfigFor(const HeadlessOptions& o) {
    EngineConfig c;
    c.screenWidth = o.width;
    c.screenHeight = o.height;
    return c;
}
}  // namespace

HeadlessApp::HeadlessApp(HeadlessOptions options) : options_(options), engine_(ConfigFor(options)) {
    engine_.SetInputPoller([this] { DeliverScript(); });
    engine_.Audio().SetPlayObserver([this](const AudioPlayRecord& r) { plays_.push_back(r); });
}

// Unloads while every member is still alive: plays_ is declared after engine_ and so is destroyed
// before it, yet the play observer appends to it.
HeadlessApp::~HeadlessApp() { engine_.Scenes().UnloadAll(); }

Scene* HeadlessApp::LoadScene(const std::string& name, SceneParameters parameters) {
    engine_.Scenes().LoadScene(name, std::move(parameters));
    engine_.Scenes().ApplyPending();
    return engine_.Scenes().Active();
}

Scene* HeadlessApp::LoadScene(SceneFactory factory, const std::string& name, SceneParameters parameters) {
    engine_.Scenes().LoadScene(std::move(factory), name, std::move(parameters));
    engine_.Scenes().ApplyPending();
    return engine_.Scenes().Active();
}

void HeadlessApp::Step(double dt) {
    // Zero is kept here and runs a frame that covers no time; StepSeconds replaces zero as well,
    // because it divides by dt.
    if (dt < 0) dt = options_.frameSeconds;
    engine_.Frame(dt);
    MixAudio(dt);
}

void HeadlessApp::StepFrames(int count, double dt) {
    for (int i = 0; i < count; ++i) Step(dt);
}

void HeadlessApp::StepSeconds(double seconds, double dt) {
    if (dt <= 0) dt = options_.frameSeconds;
    // Rounds up, so 0.25 s in steps of 0.1 s takes 3 frames. The 1e-9 absorbs rounding error: a
    // quotient of 6.0000000001 gives 6 frames, not 7.
    const int frames = int(std::ceil(seconds / dt - 1e-9));
    StepFrames(frames, dt);
}

Vec2 HeadlessApp::CanvasToScreen(Vec2 canvas) const {
    // Positions are converted when the event is queued, so a later change of screen size does not
    // move events already waiting.
    Canvas probe("probe", engine_.ReferenceSize(), engine_.Fit());
    probe.SetScreenSize(engine_.ScreenWidth(), engine_.ScreenHeight());
    return probe.CanvasToScreen(canvas);
}

void HeadlessApp::PressAt(Vec2 canvas, int id) {
    script_.push_back({{ScriptEvent::Kind::Down, id, CanvasToScreen(canvas), {}, Key::Other}});
}

void HeadlessApp::MoveTo(Vec2 canvas, int id) {
    script_.push_back({{ScriptEvent::Kind::Move, id, CanvasToScreen(canvas), {}, Key::Other}});
}

void HeadlessApp::ReleaseAt(Vec2 canvas, int id) {
    script_.push_back({{ScriptEvent::Kind::Up, id, CanvasToScreen(canvas), {}, Key::Other}});
}

void HeadlessApp::TypeText(std::string utf8) {
    ScriptEvent e{ScriptEvent::Kind::Text};
    e.text = std::move(utf8);
    script_.push_back({std::move(e)});
}

void HeadlessApp::PressKey(Key key) {
    ScriptEvent down{ScriptEvent::Kind::KeyDown};
    down.key = key;
    ScriptEvent up{ScriptEvent::Kind::KeyUp};
    up.key = key;
    script_.push_back({down, up});
}

void HeadlessApp::KeyDown(Key key, bool repeat) {
    ScriptEvent e{repeat ? ScriptEvent::Kind::KeyRepeat : ScriptEvent::Kind::KeyDown};
    e.key = key;
    script_.push_back({std::move(e)});
}

void HeadlessApp::KeyUp(Key key) {
    ScriptEvent e{ScriptEvent::Kind::KeyUp};
    e.key = key;
    script_.push_back({std::move(e)});
}

void HeadlessApp::Tap(Vec2 canvas, int id) {
    PressAt(canvas, id);
    ReleaseAt(canvas, id);
    // Two batches need two frames. Batches queued earlier go first, and then part of the tap is
    // still waiting on return.
    StepFrames(2);
}

void HeadlessApp::Drag(Vec2 from, Vec2 to, int frames, double dt, int id) {
    frames = std::max(1, frames);
    PressAt(from, id);
    // Starts at 1 because the press is already at `from`; with 4 frames the moves fall at 0.25,
    // 0.5, 0.75 and exactly `to`.
    for (int i = 1; i <= frames; ++i) MoveTo(Vec2::Lerp(from, to, float(i) / float(frames)), id);
    ReleaseAt(to, id);
    StepFrames(frames + 2, dt);
}

void HeadlessApp::DeliverScript() {
    if (script_.empty()) return;
    // Taken off the queue before delivery, so input queued by a handler meanwhile cannot disturb
    // the batch being walked.
    const std::vector<ScriptEvent> batch = std::move(script_.front());
    script_.pop_front();
    InputSystem& in = engine_.Input();
    for (const ScriptEvent& e : batch) {
        switch (e.kind) {
            case ScriptEvent::Kind::Down: in.PointerDown(e.pointerId, e.screen); break;
            case ScriptEvent::Kind::Move: in.PointerMove(e.pointerId, e.screen); break;
            case ScriptEvent::Kind::Up: in.PointerUp(e.pointerId, e.screen); break;
            case ScriptEvent::Kind::Text: in.TextInput(e.text); break;
            case ScriptEvent::Kind::KeyDown: in.KeyDown(e.key); break;
            case ScriptEvent::Kind::KeyRepeat: in.KeyDown(e.key, true); break;
            case ScriptEvent::Kind::KeyUp: in.KeyUp(e.key); break;
        }
    }
}

void HeadlessApp::MixAudio(double seconds) {
    AudioMixer& mixer = engine_.Audio();
    // Carries the fraction of a sample frame over to the next step: 44.1 frames due means 44 mixed
    // now and 0.1 kept.
    audioDebt_ += seconds * mixer.DeviceRate();
    const size_t frames = size_t(audioDebt_);
    audioDebt_ -= double(frames);
    if (frames == 0) return;
    std::vector<float> buffer(frames * size_t(mixer.DeviceChannels()));
    mixer.Mix(buffer.data(), frames);
    if (options_.keepAudioOutput) audioOut_.insert(audioOut_.end(), buffer.begin(), buffer.end());
}

const Image& HeadlessApp::Frame() const {
    const uint64_t frame = engine_.Clock().frameCount();
    // The initial value is the largest uint64_t, so the first call renders even at frame count 0.
    if (renderedFrame_ != frame) {
        renderer_.Render(engine_.LastDrawList());
        renderedFrame_ = frame;
    }
    return renderer_.Target();
}

Status HeadlessApp::SaveScreenshot(const std::string& path) const { return Screenshot::SavePng(Frame(), path); }

}  // namespace lumen
