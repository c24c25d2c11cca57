#include "platform/sdl/sdl_application.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include <SDL.h>

#include "platform/debug_log.h"
#include "platform/sdl/desktop_services.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_software_presenter.h"
#include "platform/ui/screenshot.h"

namespace lumen {

SdlApplication::SdlApplication(SdlAppOptions options) : options_(std::move(options)) {}

SdlApplication::~SdlApplication() {
    if (engine_) engine_->Queue().SetWakeUp(nullptr);
    if (engine_) engine_->Scenes().UnloadAll();
    audio_.reset();
    renderer_.reset();
    engine_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_Quit();
}

Status SdlApplication::Init() {
    // Touches come as touches; SDL must not copy them into mouse events as well.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return Failure{std::string("sdl: ") + SDL_GetError()};
    sdlStarted_ = true;

    int w = options_.windowWidth, h = options_.windowHeight;
    if (w <= 0 || h <= 0) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            if (mode.h > mode.w) {
                // A portrait screen (a phone, a portrait test display): all of it.
                w = mode.w;
                h = mode.h;
            } else {
                h = int(mode.h * 0.9);
                w = h * 9 / 16;
            }
        } else {
            w = 540;
            h = 960;
        }
    }
    // Hidden until the first frame has been drawn: the first picture the player sees is the
    // program's own (the loading screen), not an empty window.
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!window_) return Failure{std::string("sdl: cannot open a window: ") + SDL_GetError()};
    // Frames drawn on the CPU only need copying to the window: SDL's own software renderer does
    // that without loading a GL driver (on a machine without a GPU, Mesa's JIT compiler alone
    // keeps some 60 MB resident).
    if (options_.renderer == "software") {
        // The window's own pixels, not a GL texture standing in for them.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdlRenderer_)
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdlRenderer_) return Failure{std::string("sdl: cannot make a renderer: ") + SDL_GetError()};
    int pw = w, ph = h;
    SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph);

    EngineConfig config;
    config.screenWidth = pw;
    config.screenHeight = ph;
    engine_ = std::make_unique<Engine>(config);
    if (options_.renderer == "software") {
        renderer_ = std::make_unique<SdlSoftwarePresenter>(sdlRenderer_);
    } else {
        renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_);
    }
    engine_->SetRenderer(renderer_.get());
    engine_->SetInputPoller([this] {
        if (!holdInput_) PollEvents();
    });
    // Work posted from another thread (an HTTP answer) wakes a loop that waits for input.
    engine_->Queue().SetWakeUp([] {
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        SDL_PushEvent(&wake);
    });
    engine_->SetClipboard(std::make_unique<SdlClipboard>());
    engine_->SetLinks(std::make_unique<DesktopLinkOpener>());
    engine_->SetNotifications(MakeDesktopNotifications());
    engine_->Screen().Changed.Subscribe([this] { ApplyScreenSettings(); });
    // The system's text entry (and an on-screen keyboard where there is one) only while a
    // field has the focus.
    SDL_StopTextInput();
    engine_->Input().TextEntryWanted.Subscribe([](bool on) {
        if (on)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    });
    ApplyScreenSettings();

    audio_ = std::make_unique<SdlAudioDevice>(engine_->Audio());
    audio_->Open();
    engine_->PauseChanged.Subscribe([this](bool paused) { audio_->SetPaused(paused); });

    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdlRenderer_, &info);
    DebugLog::Info("window: " + std::to_string(pw) + "x" + std::to_string(ph) + ", renderer " + renderer_->Name() +
                   " (" + (info.name ? info.name : "?") + ")");
    if (!options_.scene.empty()) engine_->Scenes().LoadScene(options_.scene, options_.sceneParameters);
    return Ok{};
}

void SdlApplication::ApplyScreenSettings() {
    if (engine_->Screen().NeverSleep())
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

Vec2 SdlApplication::WindowToPixels(float x, float y) const {
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph);
    return {x * float(pw) / float(std::max(ww, 1)), y * float(ph) / float(std::max(wh, 1))};
}

int SdlApplication::PointerIdFor(int64_t fingerId) {
    auto it = std::find(fingers_.begin(), fingers_.end(), fingerId);
    if (it != fingers_.end()) return int(it - fingers_.begin());
    // A new finger takes the first free slot, so pointer ids stay small.
    it = std::find(fingers_.begin(), fingers_.end(), kFreeFinger);
    if (it != fingers_.end()) {
        *it = fingerId;
        return int(it - fingers_.begin());
    }
    fingers_.push_back(fingerId);
    return int(fingers_.size()) - 1;
}

void SdlApplication::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
}

void SdlApplication::HandleEvent(const SDL_Event& e) {
    InputSystem& in = engine_->Input();
    auto button = [](uint8_t b) {
        return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1;
    };
    switch (e.type) {
        case SDL_QUIT: engine_->RequestQuit(); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const int b = button(e.button.button);
            if (b < 0) break;
            const Vec2 p = WindowToPixels(float(e.button.x), float(e.button.y));
            if (e.type == SDL_MOUSEBUTTONDOWN)
                in.PointerDown(InputSystem::kMousePointer, p, b);
            else
                in.PointerUp(InputSystem::kMousePointer, p, b);
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            in.PointerMove(InputSystem::kMousePointer, WindowToPixels(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            const float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            in.Scroll(WindowToPixels(float(mx), float(my)), {e.wheel.preciseX * dir, e.wheel.preciseY * dir});
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const Vec2 p{e.tfinger.x * float(engine_->ScreenWidth()), e.tfinger.y * float(engine_->ScreenHeight())};
            const int id = PointerIdFor(int64_t(e.tfinger.fingerId));
            if (e.type == SDL_FINGERDOWN)
                in.PointerDown(id, p);
            else if (e.type == SDL_FINGERMOTION)
                in.PointerMove(id, p);
            else {
                in.PointerUp(id, p);
                fingers_[size_t(id)] = kFreeFinger;  // the slot can be taken again
            }
            break;
        }
        case SDL_TEXTINPUT: in.TextInput(e.text.text); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            Key key = Key::Other;
            switch (e.key.keysym.sym) {
                case SDLK_BACKSPACE: key = Key::Backspace; break;
                case SDLK_DELETE: key = Key::Delete; break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER: key = Key::Enter; break;
                case SDLK_ESCAPE: key = Key::Escape; break;
                case SDLK_TAB: key = Key::Tab; break;
                case SDLK_LEFT: key = Key::Left; break;
                case SDLK_RIGHT: key = Key::Right; break;
                case SDLK_HOME: key = Key::Home; break;
                case SDLK_END: key = Key::End; break;
                case SDLK_UP: key = Key::Up; break;
                case SDLK_DOWN: key = Key::Down; break;
                case SDLK_SPACE: key = Key::Space; break;
                default: break;
            }
            if (e.type == SDL_KEYDOWN) {
                in.KeyDown(key, e.key.repeat != 0);
            } else {
                in.KeyUp(key);
            }
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    int pw = 0, ph = 0;
                    SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph);
                    engine_->SetScreenSize(pw, ph);
                    engine_->RedrawNextFrame();
                    break;
                }
                // The window system lost what was shown: the same picture is presented again.
                case SDL_WINDOWEVENT_EXPOSED: engine_->RedrawNextFrame(); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: engine_->FocusChanged.Raise(true); break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    in.CancelAll();
                    engine_->FocusChanged.Raise(false);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED: engine_->PauseChanged.Raise(true); break;
                case SDL_WINDOWEVENT_RESTORED: engine_->PauseChanged.Raise(false); break;
                default: break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND: engine_->PauseChanged.Raise(true); break;
        case SDL_APP_DIDENTERFOREGROUND: engine_->PauseChanged.Raise(false); break;
        default: break;
    }
}

int SdlApplication::Run() {
    using Clock = std::chrono::steady_clock;
    const bool fixedFrames = options_.frames > 0;
    auto* sdl = dynamic_cast<SdlRenderer*>(renderer_.get());
    auto last = Clock::now();
    int frame = 0;
    bool waited = false;  // the last pause was a still screen's wait, not the display's pace
    while (!engine_->QuitRequested()) {
        const auto start = Clock::now();
        // A fixed run steps exact sixtieths, so its pictures do not depend on the machine.
        double dt = fixedFrames ? 1.0 / 60.0 : std::chrono::duration<double>(start - last).count();
        dt = std::min(dt, FrameLoop::kMaxFrameDelta);
        last = start;
        const bool lastFrame = fixedFrames && frame + 1 >= options_.frames;
        if (lastFrame && !options_.screenshotPath.empty()) SetCaptureFrames(true);
        const int fps = engine_->Screen().TargetFrameRate();
        const double pace = fps > 0 ? 1.0 / double(fps) : 0.0;
        if (waited && pace > 0.0 && dt > 2.0 * pace) {
            // After a wait with nothing moving, the time waited passes in a frame of its own that
            // takes no input: what the next frame starts (a fade after a tap, a letter typed)
            // then takes its first step over one frame, as at the display's pace.
            holdInput_ = true;
            engine_->Frame(dt - pace);
            holdInput_ = false;
            audio_->Pump(dt - pace);
            dt = pace;
        }
        engine_->Frame(dt);
        if (frame == 0) {
            SDL_ShowWindow(window_);
            // Mapping the window may have lost what was presented to it: draw the frame again.
            renderer_->Render(engine_->LastDrawList());
        }
        audio_->Pump(dt);
        // Frame times are of the frames that drew; one that found nothing new to draw only
        // looked.
        const double workMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (engine_->LastFrameDrawn() || frame == 0) frameMs_.push_back(workMs);
        ++frame;
        if (options_.afterFrame) options_.afterFrame();
        if (lastFrame) {
            if (!options_.screenshotPath.empty()) {
                auto pixels = renderer_->ReadPixels();
                if (!pixels) {
                    DebugLog::Error(pixels.error());
                    return 1;
                }
                auto saved = Screenshot::SavePng(*pixels, options_.screenshotPath);
                if (!saved) {
                    DebugLog::Error(saved.error());
                    return 1;
                }
                DebugLog::Info("screenshot: " + options_.screenshotPath);
            }
            break;
        }
        waited = !fixedFrames && WaitForNextFrame(start);
    }
    (void)sdl;
    if (options_.frameStats) {
        const FrameStats s = Stats();
        std::printf(
            "frame time (%s renderer, %dx%d): median %.2f ms, 90th percentile %.2f ms over %zu frames drawn "
            "(%llu frames had nothing new to draw)\n",
            renderer_->Name().c_str(), engine_->ScreenWidth(), engine_->ScreenHeight(), s.medianMs, s.p90Ms, s.frames,
            static_cast<unsigned long long>(engine_->FramesNotDrawn()));
    }
    return 0;
}

bool SdlApplication::WaitForNextFrame(std::chrono::steady_clock::time_point frameStart) {
    using Clock = std::chrono::steady_clock;
    const int fps = engine_->Screen().TargetFrameRate();
    const auto paced =
        fps > 0 ? frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps))
                : frameStart;
    const FrameDemand demand = engine_->NextFrameDemand();
    if (demand.now) {
        if (fps > 0) std::this_thread::sleep_until(paced);
        return false;
    }
    // Nothing on screen moves: wait for input, for work from another thread, or for the first
    // timer due, whichever comes first (the clock's time is that of the frame's start).
    const double wait = std::max(0.0, demand.wakeAt - engine_->Clock().unscaledTime());
    const auto until =
        std::max(paced, frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait)));
    while (true) {
        const auto now = Clock::now();
        if (now >= until) return true;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        if (SDL_WaitEventTimeout(nullptr, int(std::min<int64_t>(left, 1000))) == 1) {
            // An event: it is polled in the next frame, at the display's pace at the soonest.
            if (Clock::now() < paced) std::this_thread::sleep_until(paced);
            return true;
        }
    }
}

void SdlApplication::SetCaptureFrames(bool on) {
    if (auto* sdl = dynamic_cast<SdlRenderer*>(renderer_.get())) sdl->SetCaptureFrames(on);
    // The frame captured is the next one drawn, even when it shows nothing new.
    if (on && engine_) {
        engine_->RedrawNextFrame();
        engine_->RequestFrame();
    }
}

Result<Image> SdlApplication::ReadLastFrame() {
    if (!renderer_) return Failure{"sdl: no renderer"};
    return renderer_->ReadPixels();
}

void SdlApplication::PushMouseMove(Vec2 screenPixels) {
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(window_);
    motion.motion.x = int(std::lround(screenPixels.x * float(ww) / float(std::max(pw, 1))));
    motion.motion.y = int(std::lround(screenPixels.y * float(wh) / float(std::max(ph, 1))));
    SDL_PushEvent(&motion);
}

void SdlApplication::PushMouseButton(Vec2 screenPixels, bool down) {
    // The inverse of WindowToPixels: the event carries window coordinates, as SDL's own do.
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph);
    const int x = int(std::lround(screenPixels.x * float(ww) / float(std::max(pw, 1))));
    const int y = int(std::lround(screenPixels.y * float(wh) / float(std::max(ph, 1))));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(window_);
    motion.motion.x = x;
    motion.motion.y = y;
    SDL_PushEvent(&motion);
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(window_);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void SdlApplication::PushKey(Key key, bool down) {
    SDL_Keycode code = SDLK_UNKNOWN;
    switch (key) {
        case Key::Left: code = SDLK_LEFT; break;
        case Key::Right: code = SDLK_RIGHT; break;
        case Key::Up: code = SDLK_UP; break;
        case Key::Down: code = SDLK_DOWN; break;
        case Key::Space: code = SDLK_SPACE; break;
        case Key::Escape: code = SDLK_ESCAPE; break;
        case Key::Enter: code = SDLK_RETURN; break;
        case Key::Backspace: code = SDLK_BACKSPACE; break;
        default: break;
    }
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(window_);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = code;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
    SDL_PushEvent(&e);
}

void SdlApplication::PushTextInput(const std::string& utf8) {
    // An event holds at most 31 bytes: longer texts go in pieces cut between characters.
    size_t at = 0;
    while (at < utf8.size()) {
        size_t end = std::min(utf8.size(), at + 31);
        while (end > at && end < utf8.size() && (uint8_t(utf8[end]) & 0xC0) == 0x80) --end;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(window_);
        std::memcpy(e.text.text, utf8.data() + at, end - at);
        SDL_PushEvent(&e);
        at = end;
    }
}

FrameStats SdlApplication::Stats() const {
    FrameStats s;
    // The first frames load the scene and fill caches; they say little about steady drawing.
    std::vector<double> v(frameMs_.begin() + ptrdiff_t(std::min<size_t>(frameMs_.size() / 10, 10)), frameMs_.end());
    s.frames = v.size();
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.medianMs = v[v.size() / 2];
    s.p90Ms = v[std::min(v.size() - 1, v.size() * 9 / 10)];
    return s;
}

}  // namespace lumen
