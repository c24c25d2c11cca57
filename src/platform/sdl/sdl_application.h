// The program's shell on SDL2: a resizable portrait window, the chosen renderer (SDL_Renderer
// or the software one), the audio device (or silence), input and window events delivered to
// the engine, and a loop paced to the screen settings' frame rate. It can also render a fixed
// number of frames, save the last as a PNG and stop (screenshots under Xvfb).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/ui/engine.h"
#include "platform/ui/scene.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace lumen {

class SdlAudioDevice;

struct SdlAppOptions {
    std::string title = "Lumen";
    int windowWidth = 0;  // 0: a 9:16 window fitted to the display
    int windowHeight = 0;
    std::string renderer = "sdl";  // "sdl" or "software"
    std::string scene;             // loaded first; nothing when empty
    SceneParameters sceneParameters;
    std::string screenshotPath;  // with frames > 0: saved after the last frame
    int frames = 0;              // 0: run until the window closes
    bool frameStats = false;     // print the median frame time at the end
    /// Runs after every frame has been drawn and shown (scripted runs, timed screenshots).
    std::function<void()> afterFrame;
};

struct FrameStats {
    size_t frames = 0;
    double medianMs = 0.0;
    double p90Ms = 0.0;
};

class SdlApplication {
public:
    explicit SdlApplication(SdlAppOptions options);
    ~SdlApplication();
    SdlApplication(const SdlApplication&) = delete;
    SdlApplication& operator=(const SdlApplication&) = delete;

    /// Starts SDL, opens the window, the renderer and (if it can) the audio device.
    Status Init();
    Engine& GetEngine() { return *engine_; }
    /// Runs until the window closes or the frame count is reached; the process exit code.
    int Run();
    /// Work time per frame (everything but waiting for the next frame).
    FrameStats Stats() const;

    /// Keeps the pixels of every frame drawn from now on, for ReadLastFrame (the SDL renderer
    /// reads them back only when asked, since it costs time; the software one always has them).
    void SetCaptureFrames(bool on);
    /// The pixels of the last frame drawn.
    Result<Image> ReadLastFrame();
    /// Puts a left mouse button press (or release) at a point of the screen (pixels, y down)
    /// into SDL's event queue: it reaches the engine in the next frame's poll, the way a click
    /// of the user does.
    void PushMouseButton(Vec2 screenPixels, bool down);
    /// A mouse move, the left button held while it is down (scripted drags).
    void PushMouseMove(Vec2 screenPixels);
    /// A key press or release through the window system's event queue (scripted runs).
    void PushKey(Key key, bool down);
    /// Typed text (UTF-8) as the system's text entry delivers it (scripted runs).
    void PushTextInput(const std::string& utf8);

private:
    void PollEvents();
    void HandleEvent(const SDL_Event& e);
    Vec2 WindowToPixels(float x, float y) const;
    int PointerIdFor(int64_t fingerId);
    void ApplyScreenSettings();
    /// Between frames: the display's pace while something moves; otherwise until input, work
    /// from another thread or the first timer due.
    /// Whether it waited for a still screen (longer than the display's pace, or until input).
    bool WaitForNextFrame(std::chrono::steady_clock::time_point frameStart);

    SdlAppOptions options_;
    bool holdInput_ = false;  // a frame that only lets waited time pass polls no events
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<SdlAudioDevice> audio_;
    std::vector<double> frameMs_;
    static constexpr int64_t kFreeFinger = INT64_MIN;
    std::vector<int64_t> fingers_;  // pointer id = index; SDL's finger id in each slot
    bool sdlStarted_ = false;
};

}  // namespace lumen
